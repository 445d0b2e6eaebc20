#pragma once

#include "core/base/Command.h"

#include <optional>

// When each of a browser window's commands is enabled, which mouse buttons
// run one, and the page zoom steps. Which commands a window carries, and by
// what names and keys, is the application's command table (core/app/Commands).
namespace corvala {

// What the enabling rules look at.
struct WindowCommandState {
    bool hasURL = false;
    bool canGoBack = false;
    bool canGoForward = false;
    bool hasHome = false;
    // The cover hides the page: there is nothing to search in.
    bool coverShown = false;
    // The cover tells of an address that failed to load while the page
    // before it is still there beneath, unharmed.
    bool failedLoadOverPage = false;
};

// Commands that are not the window's are always enabled here.
bool isEnabled(Command command, const WindowCommandState& state);

// What Back does. Over a failed load it returns to the page before, which
// the cover hides and the view still holds, even when that page is the
// first of the history; otherwise it goes back in the history.
enum class BackStep {
    History,
    UncoverPage,
};
BackStep backStep(const WindowCommandState& state);

// The command a mouse button runs in a window, by its X11 number: the side
// buttons 8 and 9 go back and forward; the others belong to the page.
std::optional<Command> commandForMouseButton(unsigned button);

namespace Zoom {

inline constexpr double step = 0.1;
inline constexpr double largest = 3.0;
inline constexpr double smallest = 0.5;
inline constexpr double actual = 1.0;

// Computed in double precision from the current value, so repeated steps
// accumulate rounding until a bound is reached.
double in(double current);
double out(double current);

} // namespace Zoom

} // namespace corvala
