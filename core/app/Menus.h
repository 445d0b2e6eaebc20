#pragma once

#include "core/base/Command.h"

#include <memory>
#include <string>
#include <vector>

namespace corvala {

struct Menu;

struct MenuItem {
    enum class Kind { Action, Separator, Submenu };

    Kind kind = Kind::Action;
    // With its access key after "_" ("_File", "Open _Logs Folder"), in the
    // user's language.
    std::string title;
    // What an action item runs; its name and keys are in the command table
    // (core/app/Commands).
    Command command = Command::About;
    std::shared_ptr<const Menu> submenu;

    static MenuItem separator() { return MenuItem { Kind::Separator }; }
};

struct Menu {
    // The windows menu ends in the list of open windows, which the display fills.
    enum class Role { None, Windows };

    std::string title;
    Role role = Role::None;
    std::vector<MenuItem> items;
};

namespace Menus {

// The whole main menu: an untitled menu whose items each carry one submenu.
// The local-only items exist only when local is true.
Menu build(bool local);

// The full screen item's title, which tells what choosing it does.
std::string fullScreenTitle(bool fullScreen);
// The maximize item's title, which reads Restore while the window is maximized.
std::string maximizeTitle(bool maximized);

// What the Keyboard Shortcuts window lists: each menu's commands that have
// keys, under the menu's title, with every key of each (the command table's),
// and the commands that only keys reach beside their menu's.
struct Shortcut {
    std::string title;
    std::vector<std::string> keys;
};
struct ShortcutGroup {
    std::string title;
    std::vector<Shortcut> shortcuts;
};
std::vector<ShortcutGroup> shortcutGroups(const Menu& menu);

} // namespace Menus

} // namespace corvala
