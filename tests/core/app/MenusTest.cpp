#include "core/app/Menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

using corvala::Menu;
using corvala::MenuItem;
namespace Menus = corvala::Menus;

namespace {

// One line per item: title, action, key and modifiers ("-" for a separator).
std::string describe(const Menu& menu)
{
    std::ostringstream out;
    for (const auto& item : menu.items) {
        if (item.kind == MenuItem::Kind::Separator) {
            out << "-\n";
            continue;
        }
        out << item.title << "|" << item.action << "|" << item.key << "|";
        if (item.modifiers & corvala::Shift)
            out << "S";
        if (item.modifiers & corvala::Control)
            out << "C";
        if (item.modifiers & corvala::Option)
            out << "O";
        if (item.modifiers & corvala::Command)
            out << "M";
        if (item.submenu)
            out << "|>" << item.submenu->title;
        out << "\n";
    }
    return out.str();
}

const Menu& submenu(const Menu& main, const std::string& title)
{
    for (const auto& item : main.items) {
        if (item.title == title && item.submenu)
            return *item.submenu;
    }
    throw std::runtime_error("no menu " + title);
}

struct MenuCase {
    bool offline;
    std::string title;
    std::string expected;
    friend void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.title << (row.offline ? " (local)" : " (hosted)"); }
};

class MenusByMode : public ::testing::TestWithParam<MenuCase> { };

TEST_P(MenusByMode, ListsTheItemsInOrder)
{
    const auto& row = GetParam();
    EXPECT_EQ(describe(submenu(Menus::build(row.offline), row.title)), row.expected);
}

// Hide, Hide Others and Show All are left out with their separator.
const std::string application = "About Corvala|showAbout||\n-\nSettings\u2026|showSettings|,|M\n-\nServices||||>Services\n-\n"
                                "Quit Corvala|terminate|q|M\n";
const std::string edit = "Undo|undo|z|M\nRedo|redo|z|SM\n-\nCut|cut|x|M\nCopy|copy|c|M\nPaste|paste|v|M\n"
                         "Paste and Match Style|pasteAsPlainText|v|SOM\nDelete|delete||\nSelect All|selectAll|a|M\n-\n"
                         "Find\u2026|find|f|M\nFind Next|findNext|g|M\nFind Previous|findPrevious|g|SM\n";
const std::string view = "Reload Page|reloadPage|r|M\n-\nActual Size|actualSize|0|M\nZoom In|zoomIn|+|M\nZoom Out|zoomOut|-|M\n-\n"
                         "Enter Full Screen|toggleFullScreen|f|CM\n";
const std::string go = "Back|goBack|[|M\nForward|goForward|]|M\nHome|goHome|h|SM\n";
const std::string window
    = "Minimize|performMiniaturize|m|M\nMaximize|performZoom||\n-\nDownloads|showDownloads|y|SM\n-\nBring All to Front|arrangeInFront||\n";

INSTANTIATE_TEST_SUITE_P(Menus, MenusByMode,
    ::testing::Values(
        MenuCase { false, "File",
            "New Window|newWindow|n|M\n-\nOpen in Browser|openInBrowser||\n-\nClose Window|performClose|w|M\nPrint\u2026|printPage|p|M\n" },
        MenuCase { true, "File",
            "New Window|newWindow|n|M\n-\nOpen in Browser|openInBrowser||\nCopy Network Address|copyNetworkAddress||\n-\n"
            "Open Backups Folder|showBackups||\nOpen Logs Folder|showLogs||\n-\nClose "
            "Window|performClose|w|M\nPrint\u2026|printPage|p|M\n" },
        MenuCase { false, "Help", "Corvala Documentation|openDocumentation||\n" },
        MenuCase { true, "Help", "Corvala Documentation|openDocumentation||\nOpen Data Folder|showDataFolder||\n" },
        MenuCase { false, "Corvala", application }, MenuCase { true, "Corvala", application }, MenuCase { false, "Edit", edit },
        MenuCase { true, "Edit", edit }, MenuCase { false, "View", view }, MenuCase { true, "View", view }, MenuCase { false, "Go", go },
        MenuCase { true, "Go", go }, MenuCase { false, "Window", window }, MenuCase { true, "Window", window }),
    [](const auto& testInfo) { return testInfo.param.title + (testInfo.param.offline ? "Local" : "Hosted"); });

TEST(Menus, TopLevelItemsCarryTheirMenusAndTheRoles)
{
    const Menu main = Menus::build(true);
    EXPECT_EQ(main.title, "");
    std::vector<std::string> titles;
    for (const auto& item : main.items) {
        EXPECT_EQ(item.kind, MenuItem::Kind::Submenu);
        EXPECT_EQ(item.action, "");
        EXPECT_EQ(item.key, "");
        ASSERT_TRUE(item.submenu);
        EXPECT_EQ(item.submenu->title, item.title);
        titles.push_back(item.title);
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "Corvala", "File", "Edit", "View", "Go", "Window", "Help" }));
    EXPECT_EQ(submenu(main, "Window").role, Menu::Role::Windows);
    EXPECT_EQ(submenu(main, "Help").role, Menu::Role::Help);
    EXPECT_EQ(submenu(submenu(main, "Corvala"), "Services").role, Menu::Role::Services);
    EXPECT_TRUE(submenu(submenu(main, "Corvala"), "Services").items.empty());
    EXPECT_EQ(submenu(main, "File").role, Menu::Role::None);
}

// Every action of the menu, local mode's included.
void collectActions(const Menu& menu, std::vector<std::string>& actions)
{
    for (const auto& item : menu.items) {
        if (item.kind == MenuItem::Kind::Action)
            actions.push_back(item.action);
        if (item.submenu)
            collectActions(*item.submenu, actions);
    }
}

TEST(Menus, OnlyHidingTheApplicationHasNoLinuxCounterpartAndIsLeftOut)
{
    const std::set<std::string> without { "hide", "hideOtherApplications", "unhideAllApplications" };
    for (const auto& action : without)
        EXPECT_FALSE(Menus::hasLinuxCounterpart(action)) << action;
    EXPECT_TRUE(Menus::hasLinuxCounterpart("somethingNew")) << "a command is there unless it is one of the three";
    for (bool offline : { false, true }) {
        std::vector<std::string> actions;
        collectActions(Menus::build(offline), actions);
        EXPECT_GT(actions.size(), 20u);
        for (const auto& action : actions)
            EXPECT_TRUE(Menus::hasLinuxCounterpart(action)) << action << " is in the menu";
    }
}

// No menu starts or ends with a separator or shows two in a row once items are left out.
void expectTidySeparators(const Menu& menu)
{
    for (std::size_t index = 0; index < menu.items.size(); ++index) {
        const bool separator = menu.items[index].kind == MenuItem::Kind::Separator;
        if (separator) {
            EXPECT_NE(index, 0u) << menu.title;
            EXPECT_NE(index + 1, menu.items.size()) << menu.title;
            EXPECT_NE(menu.items[index - 1].kind, MenuItem::Kind::Separator) << menu.title;
        }
        if (menu.items[index].submenu)
            expectTidySeparators(*menu.items[index].submenu);
    }
}

TEST(Menus, SeparatorsStayBetweenItems)
{
    expectTidySeparators(Menus::build(false));
    expectTidySeparators(Menus::build(true));
}

TEST(Menus, FullScreenItemTellsWhatItWillDo)
{
    struct Case {
        bool fullScreen;
        const char* title;
    };
    for (const Case& c : { Case { false, "Enter Full Screen" }, Case { true, "Exit Full Screen" } })
        EXPECT_EQ(Menus::fullScreenTitle(c.fullScreen), c.title);
}

} // namespace
