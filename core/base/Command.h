#pragma once

namespace corvala {

// Every command that the menus, the keys and the desktop reach, the
// application's and a window's alike. Where each goes and which keys run it
// is the application's table (core/app/Commands); the browser window's
// enabling rules (core/browser/WindowCommands) key on the same values, which
// is why the values live below both.
enum class Command {
    // The application menu.
    About,
    Preferences,
    Quit,
    // File.
    NewWindow,
    OpenInBrowser,
    CopyNetworkAddress,
    ShowBackups,
    ShowLogs,
    Print,
    CloseWindow,
    // Edit.
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    PasteWithoutFormatting,
    Delete,
    SelectAll,
    Find,
    FindNext,
    FindPrevious,
    // View.
    Reload,
    // Reloads without the cache; only keys reach it (Ctrl+F5, Shift+F5).
    ReloadFromOrigin,
    ResetZoom,
    ZoomIn,
    ZoomOut,
    FullScreen,
    // Go.
    GoBack,
    GoForward,
    GoHome,
    // Window.
    Minimize,
    Maximize,
    Downloads,
    // Help.
    Documentation,
    Shortcuts,
    ShowDataFolder,
};

} // namespace corvala
