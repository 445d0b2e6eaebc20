#pragma once

#include "core/base/Command.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where each command goes and which keys run it: one table for the menus, the
// keys and the Keyboard Shortcuts window.
namespace corvala {

// Who carries out a command.
enum class CommandTarget {
    // The focused window's controller, as "win.<name>".
    Window,
    // The application controller, as "app.<name>".
    Controller,
    // The focused widget of the active window (a page or a text field), as "app.<name>".
    Edit,
    // The application object itself, as "app.<name>".
    Application,
};

struct CommandEntry {
    Command command;
    // The action's name, GNOME's where it has one ("quit", "preferences",
    // "about", "new-window"). It is also what the desktop entry's actions and
    // other programs activate on the session bus, so it never changes with
    // the language.
    std::string_view name;
    CommandTarget target;
    // GTK accelerators ("<Primary>q", "<Alt>Left", "F11"): the first is the
    // one the menu shows, the others run the command too.
    std::vector<std::string_view> keys;
};

namespace Commands {

// Every command, in the order of the menus.
const std::vector<CommandEntry>& all();
const CommandEntry& entry(Command command);
std::optional<Command> named(std::string_view name);
// "win.go-back", "app.about", …
std::string detailedAction(Command command);
// The commands a browser window carries itself.
std::vector<Command> windowCommands();

} // namespace Commands

} // namespace corvala
