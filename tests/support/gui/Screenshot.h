#pragma once

#include <string>

namespace corvala::testing {

// When CORVALA_SCREENSHOTS names a folder, lets the display settle and keeps a
// picture of the whole X screen there as NAME.png, to look at what a test
// showed as a user would see it. Otherwise does nothing.
void screenshot(const std::string& name);

} // namespace corvala::testing
