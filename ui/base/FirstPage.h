#pragma once

#include <functional>

namespace corvala::ui::FirstPage {

// Start-up work that the first page must not wait for: the first page's web
// process needs this thread's answers while it starts, so what is neither
// drawn nor asked for before it (the windows' icon, libhandy's style manager
// where the desktop's look cannot be watched) runs once that page has loaded
// or failed, on an idle below the priority of drawing, so that the page's
// first frame comes first.

// Runs `work` then, or at once when the first page has already loaded.
void whenLoaded(std::function<void()> work);

// Whether the process's first page has loaded.
bool hasLoaded();

} // namespace corvala::ui::FirstPage
