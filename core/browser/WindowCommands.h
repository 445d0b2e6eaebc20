#pragma once

#include <array>
#include <optional>
#include <string_view>

// The commands of a browser window, the names the menu reaches them by, when
// each is enabled, and the page zoom steps.
namespace corvala {

enum class WindowCommand {
    ReloadPage,
    // Reloads without the cache; only keys reach it (Ctrl+F5, Shift+F5).
    ReloadFromOrigin,
    GoBack,
    GoForward,
    GoHome,
    ActualSize,
    ZoomIn,
    ZoomOut,
    PrintPage,
    OpenInBrowser,
    PerformClose,
    PerformMiniaturize,
    PerformZoom,
    ToggleFullScreen,
    Find,
    FindNext,
    FindPrevious,
};

inline constexpr std::array allWindowCommands {
    WindowCommand::ReloadPage,
    WindowCommand::ReloadFromOrigin,
    WindowCommand::GoBack,
    WindowCommand::GoForward,
    WindowCommand::GoHome,
    WindowCommand::ActualSize,
    WindowCommand::ZoomIn,
    WindowCommand::ZoomOut,
    WindowCommand::PrintPage,
    WindowCommand::OpenInBrowser,
    WindowCommand::PerformClose,
    WindowCommand::PerformMiniaturize,
    WindowCommand::PerformZoom,
    WindowCommand::ToggleFullScreen,
    WindowCommand::Find,
    WindowCommand::FindNext,
    WindowCommand::FindPrevious,
};

// The action name, as the menu names it ("reloadPage", "goBack", ...).
std::string_view actionName(WindowCommand command);
std::optional<WindowCommand> windowCommandNamed(std::string_view name);

// What the enabling rules look at.
struct WindowCommandState {
    bool hasURL = false;
    bool canGoBack = false;
    bool canGoForward = false;
    bool hasHome = false;
    // The cover hides the page: there is nothing to search in.
    bool coverShown = false;
};

bool isEnabled(WindowCommand command, const WindowCommandState& state);

// The command a mouse button runs in a window, by its X11 number: the side
// buttons 8 and 9 go back and forward; the others belong to the page.
std::optional<WindowCommand> commandForMouseButton(unsigned button);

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
