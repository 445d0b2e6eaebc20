#include "core/browser/WindowCommands.h"

#include <algorithm>

namespace corvala {

std::string_view actionName(WindowCommand command)
{
    switch (command) {
    case WindowCommand::ReloadPage:
        return "reloadPage";
    case WindowCommand::ReloadFromOrigin:
        return "reloadFromOrigin";
    case WindowCommand::GoBack:
        return "goBack";
    case WindowCommand::GoForward:
        return "goForward";
    case WindowCommand::GoHome:
        return "goHome";
    case WindowCommand::ActualSize:
        return "actualSize";
    case WindowCommand::ZoomIn:
        return "zoomIn";
    case WindowCommand::ZoomOut:
        return "zoomOut";
    case WindowCommand::PrintPage:
        return "printPage";
    case WindowCommand::OpenInBrowser:
        return "openInBrowser";
    case WindowCommand::PerformClose:
        return "performClose";
    case WindowCommand::PerformMiniaturize:
        return "performMiniaturize";
    case WindowCommand::PerformZoom:
        return "performZoom";
    case WindowCommand::ToggleFullScreen:
        return "toggleFullScreen";
    case WindowCommand::Find:
        return "find";
    case WindowCommand::FindNext:
        return "findNext";
    case WindowCommand::FindPrevious:
        return "findPrevious";
    }
    return {};
}

std::optional<WindowCommand> windowCommandNamed(std::string_view name)
{
    for (WindowCommand command : allWindowCommands) {
        if (actionName(command) == name)
            return command;
    }
    return std::nullopt;
}

bool isEnabled(WindowCommand command, const WindowCommandState& state)
{
    switch (command) {
    case WindowCommand::ReloadPage:
    case WindowCommand::ReloadFromOrigin:
    case WindowCommand::PrintPage:
    case WindowCommand::OpenInBrowser:
        return state.hasURL;
    case WindowCommand::GoBack:
        return state.canGoBack;
    case WindowCommand::GoForward:
        return state.canGoForward;
    case WindowCommand::GoHome:
        return state.hasHome;
    case WindowCommand::Find:
    case WindowCommand::FindNext:
    case WindowCommand::FindPrevious:
        return state.hasURL && !state.coverShown;
    default:
        return true;
    }
}

std::optional<WindowCommand> commandForMouseButton(unsigned button)
{
    switch (button) {
    case 8:
        return WindowCommand::GoBack;
    case 9:
        return WindowCommand::GoForward;
    default:
        return std::nullopt;
    }
}

namespace Zoom {

double in(double current)
{
    return std::min(largest, current + step);
}

double out(double current)
{
    return std::max(smallest, current - step);
}

} // namespace Zoom

} // namespace corvala
