/*
 * Keeps one fixed table that ties each listed command to its action name, its target and its
 * shortcut keys, and answers lookups over it. Lookups run both ways, from a command to its row and
 * from a name back to its command, by a linear scan. The action strings and the list of window
 * commands are derived from the same rows, so a changed name or target reaches them without a
 * second edit. The table is const and built during static initialisation, so initialisers in other
 * source files must not rely on it.
 */
#include "core/app/Commands.h"

#include <algorithm>
#include <stdexcept>

namespace corvala::Commands {

namespace {

using enum CommandTarget;

// Ctrl stands where the commands' first desktop had Command, Alt where it had
// Option; where Linux has a key of its own, that comes first and is the one
// the menu shows (Alt+Left for Back, F11 for full screen). The keys every
// Linux browser answers come after the menu's own.
const std::vector<CommandEntry> table {
    { Command::About, "about", Controller, {} },
    { Command::Preferences, "preferences", Controller, { "<Primary>comma" } },
    { Command::Quit, "quit", Application, { "<Primary>q" } },

    { Command::NewWindow, "new-window", Controller, { "<Primary>n" } },
    { Command::OpenInBrowser, "open-in-browser", Window, {} },
    { Command::CopyNetworkAddress, "copy-network-address", Controller, {} },
    { Command::ShowBackups, "show-backups", Controller, {} },
    { Command::ShowLogs, "show-logs", Controller, {} },
    { Command::Print, "print", Window, { "<Primary>p" } },
    { Command::CloseWindow, "close", Window, { "<Primary>w" } },

    { Command::Undo, "undo", Edit, { "<Primary>z" } },
    { Command::Redo, "redo", Edit, { "<Primary><Shift>z" } },
    { Command::Cut, "cut", Edit, { "<Primary>x" } },
    { Command::Copy, "copy", Edit, { "<Primary>c" } },
    { Command::Paste, "paste", Edit, { "<Primary>v" } },
    { Command::PasteWithoutFormatting, "paste-without-formatting", Edit, { "<Primary><Shift><Alt>v" } },
    { Command::Delete, "delete", Edit, {} },
    { Command::SelectAll, "select-all", Edit, { "<Primary>a" } },
    { Command::Find, "find", Window, { "<Primary>f" } },
    { Command::FindNext, "find-next", Window, { "<Primary>g" } },
    { Command::FindPrevious, "find-previous", Window, { "<Primary><Shift>g" } },

    { Command::Reload, "reload", Window, { "<Primary>r", "F5" } },
    { Command::ReloadFromOrigin, "reload-from-origin", Window, { "<Primary>F5", "<Shift>F5" } },
    // The keys for zoom sit on "=" and the keypad on most keyboards.
    { Command::ResetZoom, "zoom-reset", Window, { "<Primary>0", "<Primary>KP_0" } },
    { Command::ZoomIn, "zoom-in", Window, { "<Primary>plus", "<Primary>equal", "<Primary>KP_Add" } },
    { Command::ZoomOut, "zoom-out", Window, { "<Primary>minus", "<Primary>KP_Subtract" } },
    { Command::FullScreen, "fullscreen", Window, { "F11" } },

    { Command::GoBack, "go-back", Window, { "<Alt>Left", "<Primary>bracketleft", "Back" } },
    { Command::GoForward, "go-forward", Window, { "<Alt>Right", "<Primary>bracketright", "Forward" } },
    { Command::GoHome, "go-home", Window, { "<Primary><Shift>h", "<Alt>Home" } },

    { Command::Minimize, "minimize", Window, {} },
    { Command::Maximize, "maximize", Window, {} },
    { Command::Downloads, "downloads", Application, { "<Primary><Shift>y" } },

    { Command::Documentation, "help", Controller, { "F1" } },
    { Command::Shortcuts, "shortcuts", Application, { "<Primary>question" } },
    { Command::ShowDataFolder, "show-data-folder", Controller, {} },
};

} // namespace

// Hands out the table itself, not a copy, in row order; the reference stays good until static
// destruction at exit.
const std::vector<CommandEntry>& all()
{
    return table;
}

// The reference points into the table, so callers may keep it. If two rows had the same command,
// the first would win.
const CommandEntry& entry(Command command)
{
    const auto found = std::find_if(table.begin(), table.end(), [command](const CommandEntry& row) { return row.command == command; });
    // A missing row is a programming error, so it throws here rather than dereference end().
    if (found == table.end())
        throw std::logic_error("a command without a row in the command table");
    return *found;
}

// Matches the bare name exactly, including case: "close" gives CloseWindow, while "win.close" and
// "Close" give nothing.
std::optional<Command> named(std::string_view name)
{
    for (const auto& row : table) {
        if (row.name == name)
            return row.command;
    }
    // Unlike entry(), an unknown name is an ordinary result here, not an exception.
    return std::nullopt;
}

std::string detailedAction(Command command)
{
    const CommandEntry& row = entry(command);
    // The target picks the prefix: Reload becomes "win.reload", Quit becomes "app.quit". named()
    // does not take this prefixed form back.
    return (row.target == Window ? "win." : "app.") + std::string(row.name);
}

// Builds a new list on each call, in table order; a row added with the Window target joins it by
// itself.
std::vector<Command> windowCommands()
{
    std::vector<Command> commands;
    for (const auto& row : table) {
        if (row.target == Window)
            commands.push_back(row.command);
    }
    return commands;
}

} // namespace corvala::Commands
