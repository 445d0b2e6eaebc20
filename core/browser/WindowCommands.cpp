/*
 * Pure functions of their arguments: window state, a button number or a zoom factor goes in, the
 * answer comes out, and nothing is kept between calls.
 */
#include "core/browser/WindowCommands.h"

#include <algorithm>

namespace corvala {

bool isEnabled(Command command, const WindowCommandState& state)
{
    switch (command) {
    case Command::Reload:
    case Command::ReloadFromOrigin:
    case Command::Print:
    case Command::OpenInBrowser:
        return state.hasURL;
    case Command::GoBack:
        // The second half is the same test as in backStep(): with no history to go back in, Back
        // must still be enabled to uncover the page.
        return state.canGoBack || (state.coverShown && state.failedLoadOverPage);
    case Command::GoForward:
        return state.canGoForward;
    case Command::GoHome:
        return state.hasHome;
    case Command::Find:
    case Command::FindNext:
    case Command::FindPrevious:
        return state.hasURL && !state.coverShown;
    default:
        return true;
    }
}

BackStep backStep(const WindowCommandState& state)
{
    return state.coverShown && state.failedLoadOverPage ? BackStep::UncoverPage : BackStep::History;
}

std::optional<Command> commandForMouseButton(unsigned button)
{
    switch (button) {
    case 8:
        return Command::GoBack;
    case 9:
        return Command::GoForward;
    default:
        return std::nullopt;
    }
}

namespace Zoom {

double in(double current)
{
    // The bound cuts the last step short: from 2.95 the result is 3.0, not 3.05.
    return std::min(largest, current + step);
}

double out(double current)
{
    return std::max(smallest, current - step);
}

} // namespace Zoom

} // namespace corvala
