#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace corvala::ui {

// Both forms' "Site Permissions" section: a row for each decision the user
// asked to remember (the origin, what it may or may not do) with a Reset
// button that forgets it at once, so that the page is asked again. The
// section hides itself while there are none. buttons: given the Reset
// buttons in reading order, for the form's focus chain.
GtkWidget* permissionsSection(std::vector<GtkWidget*>& buttons);

} // namespace corvala::ui
