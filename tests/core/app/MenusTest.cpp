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

const std::string application = "About Corvala|showAbout||\n-\nSettings\u2026|showSettings|,|M\n-\nServices||||>Services\n-\n"
                                "Hide Corvala|hide|h|M\nHide Others|hideOtherApplications|h|OM\nShow All|unhideAllApplications||\n-\n"
                                "Quit Corvala|terminate|q|M\n";
const std::string edit = "Undo|undo|z|M\nRedo|redo|z|SM\n-\nCut|cut|x|M\nCopy|copy|c|M\nPaste|paste|v|M\n"
                         "Paste and Match Style|pasteAsPlainText|v|SOM\nDelete|delete||\nSelect All|selectAll|a|M\n-\n"
                         "Find\u2026|find|f|M\nFind Next|findNext|g|M\nFind Previous|findPrevious|g|SM\n";
const std::string view = "Reload Page|reloadPage|r|M\n-\nActual Size|actualSize|0|M\nZoom In|zoomIn|+|M\nZoom Out|zoomOut|-|M\n-\n"
                         "Enter Full Screen|toggleFullScreen|f|CM\n";
const std::string go = "Back|goBack|[|M\nForward|goForward|]|M\nHome|goHome|h|SM\n";
const std::string window
    = "Minimize|performMiniaturize|m|M\nZoom|performZoom||\n-\nDownloads|showDownloads|y|SM\n-\nBring All to Front|arrangeInFront||\n";

INSTANTIATE_TEST_SUITE_P(Menus, MenusByMode,
    ::testing::Values(
        MenuCase { false, "File",
            "New Window|newWindow|n|M\n-\nOpen in Browser|openInBrowser||\n-\nClose Window|performClose|w|M\nPrint\u2026|printPage|p|M\n" },
        MenuCase { true, "File",
            "New Window|newWindow|n|M\n-\nOpen in Browser|openInBrowser||\nCopy Network Address|copyNetworkAddress||\n-\n"
            "Show Backups in Finder|showBackups||\nShow Logs in Finder|showLogs||\n-\nClose "
            "Window|performClose|w|M\nPrint\u2026|printPage|p|M\n" },
        MenuCase { false, "Help", "Corvala Documentation|openDocumentation||\n" },
        MenuCase { true, "Help", "Corvala Documentation|openDocumentation||\nShow Data Folder in Finder|showDataFolder||\n" },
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

TEST(Menus, OnlyHidingTheApplicationHasNoLinuxCounterpart)
{
    const std::set<std::string> without { "hide", "hideOtherApplications", "unhideAllApplications" };
    std::vector<std::string> actions;
    collectActions(Menus::build(true), actions);
    for (const auto& action : without)
        EXPECT_NE(std::find(actions.begin(), actions.end(), action), actions.end()) << action << " is in the menu";
    for (const auto& action : actions)
        EXPECT_EQ(Menus::hasLinuxCounterpart(action), !without.count(action)) << action;
    EXPECT_TRUE(Menus::hasLinuxCounterpart("somethingNew")) << "a command is there unless it is one of the three";
}

} // namespace
