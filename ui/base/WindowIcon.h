#pragma once

namespace corvala::ui::WindowIcon {

// Gives the windows Corvala's icon (from the icon themes, by the application
// ID), the ones shown already among them; later calls do nothing. Looking it
// up takes a few milliseconds of this thread, so it waits until the first
// page has loaded (see FirstPage), an alert is shown, or ten seconds have
// passed without a page.
void give();

// Arranges for give() at the first of those moments.
void giveWhenDue();

} // namespace corvala::ui::WindowIcon
