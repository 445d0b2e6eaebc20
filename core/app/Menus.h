#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvala {

// Modifier flags of a menu item's key equivalent, as the menu describes them.
// The display layer maps Command to Ctrl and Option to Alt.
enum Modifier : std::uint8_t {
    Shift = 1 << 0,
    Control = 1 << 1,
    Option = 1 << 2,
    Command = 1 << 3,
};

struct Menu;

struct MenuItem {
    enum class Kind { Action, Separator, Submenu };

    Kind kind = Kind::Action;
    std::string title;
    // The command's name without the platform's prefix ("goHome"); empty for
    // separators and submenu items.
    std::string action;
    // One character, or empty for none.
    std::string key;
    std::uint8_t modifiers = 0;
    std::shared_ptr<const Menu> submenu;

    static MenuItem separator() { return MenuItem { Kind::Separator }; }
};

struct Menu {
    // Which submenus the desktop fills or searches itself.
    enum class Role { None, Services, Windows, Help };

    std::string title;
    Role role = Role::None;
    std::vector<MenuItem> items;
};

namespace Menus {

// The whole main menu: an untitled menu whose items each carry one submenu.
// The local-only items exist only when offline is true; the commands without
// a Linux counterpart are left out.
Menu build(bool offline);

// The full screen item's title, which tells what choosing it does.
std::string fullScreenTitle(bool fullScreen);

// Whether a Linux desktop has the command at all. Hiding the application
// (Hide, Hide Others, Show All) has no counterpart there.
bool hasLinuxCounterpart(std::string_view action);

} // namespace Menus

} // namespace corvala
