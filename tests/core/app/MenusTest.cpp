/*
 * Checks the menu tree that Menus::build makes for hosted mode (false) and local mode (true): its
 * items, their order, separators and access keys, and the shortcut groups derived from it. For the
 * item lists, submenu picks a menu by its title and describe turns it into text, which is compared
 * with a written list. The other rules are checked by helpers that walk the tree recursively.
 * Titles are translated while the menu is built, so the German test changes the locale only around
 * those calls.
 */
#include "core/app/Menus.h"
#include "core/app/Commands.h"
#include "core/base/AccessKeys.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <libintl.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

using corvala::Menu;
using corvala::MenuItem;
namespace Menus = corvala::Menus;

namespace {

// One line per item: title, action and the key the menu shows ("-" for a separator).
std::string describe(const Menu& menu)
{
    std::ostringstream out;
    for (const auto& item : menu.items) {
        // Separators and submenus are dealt with first, because the lookup below needs an item
        // that carries a command.
        if (item.kind == MenuItem::Kind::Separator) {
            out << "-\n";
            continue;
        }
        if (item.submenu) {
            out << item.title << "|>" << item.submenu->title << "\n";
            continue;
        }
        const auto& entry = corvala::Commands::entry(item.command);
        // Only the first key is printed: reload has <Primary>r and F5 and gives "_Reload
        // Page|reload|<Primary>r". A command without keys ends in a bare bar, as in "_About
        // Corvala|about|".
        out << item.title << "|" << entry.name << "|" << (entry.keys.empty() ? "" : entry.keys.front()) << "\n";
    }
    return out.str();
}

// The title is matched with its underscore and in the language the menu was built in. The result
// refers into main, so main has to outlive its use.
const Menu& submenu(const Menu& main, const std::string& title)
{
    for (const auto& item : main.items) {
        if (item.title == title && item.submenu)
            return *item.submenu;
    }
    // There is no menu to refer to here, and the exception fails the test with the title that was
    // sought.
    throw std::runtime_error("no menu " + title);
}

struct MenuCase {
    bool offline;
    std::string title;
    std::string expected;
    // GoogleTest finds this function through the argument's type and uses it to describe the row
    // in a failure, where it would otherwise show the bytes of the struct.
    friend void PrintTo(const MenuCase& row, std::ostream* out) { *out << row.title << (row.offline ? " (local)" : " (hosted)"); }
};

// The fixture has no state; it only ties the parameter type to the suite.
class MenusByMode : public ::testing::TestWithParam<MenuCase> { };

TEST_P(MenusByMode, ListsTheItemsInOrder)
{
    const auto& row = GetParam();
    // The built menu is a temporary that lives until the end of this statement. That is long
    // enough, as describe copies what it needs into a string.
    EXPECT_EQ(describe(submenu(Menus::build(row.offline), row.title)), row.expected);
}

// Hiding the application has no Linux counterpart and is not built at all.
const std::string application = "_About Corvala|about|\n-\n_Settings\u2026|preferences|<Primary>comma\n-\n"
                                "_Quit Corvala|quit|<Primary>q\n";
// Like the texts around it, this one serves the rows of both modes, which states that the mode
// does not change the menu. Only File and Help have a text for each mode.
const std::string edit
    = "_Undo|undo|<Primary>z\n_Redo|redo|<Primary><Shift>z\n-\nCu_t|cut|<Primary>x\n_Copy|copy|<Primary>c\n"
      "_Paste|paste|<Primary>v\nPaste _Without Formatting|paste-without-formatting|<Primary><Shift><Alt>v\n_Delete|delete|\n"
      "Select _All|select-all|<Primary>a\n-\n_Find\u2026|find|<Primary>f\nFind _Next|find-next|<Primary>g\n"
      "Find Pre_vious|find-previous|<Primary><Shift>g\n";
// One reload stands here. The one that goes past the cache has keys but no item, as a later test
// checks.
const std::string view = "_Reload Page|reload|<Primary>r\n-\nReset _Zoom|zoom-reset|<Primary>0\nZoom _In|zoom-in|<Primary>plus\n"
                         "Zoom _Out|zoom-out|<Primary>minus\n-\nEnter _Full Screen|fullscreen|F11\n";
// The menus show the Linux key where both work.
const std::string go = "_Back|go-back|<Alt>Left\n_Forward|go-forward|<Alt>Right\n_Home|go-home|<Primary><Shift>h\n";
// No Ctrl+M, and nothing to bring all windows to the front.
const std::string window = "_Minimize|minimize|\nMa_ximize|maximize|\n-\n_Downloads|downloads|<Primary><Shift>y\n";

// Local mode adds Copy Network Address and the backups and logs folders to File, the two folders
// in a section of their own, and the data folder to Help.
INSTANTIATE_TEST_SUITE_P(Menus, MenusByMode,
    ::testing::Values(MenuCase { false, "_File",
                          "_New Window|new-window|<Primary>n\n-\nOpen in _Browser|open-in-browser|\n-\n_Print\u2026|print|<Primary>p\n"
                          "_Close Window|close|<Primary>w\n" },
        MenuCase { true, "_File",
            "_New Window|new-window|<Primary>n\n-\nOpen in _Browser|open-in-browser|\nCopy Network _Address|copy-network-address|\n-\n"
            "Open Bac_kups Folder|show-backups|\nOpen _Logs Folder|show-logs|\n-\n_Print\u2026|print|<Primary>p\n"
            "_Close Window|close|<Primary>w\n" },
        MenuCase { false, "_Help", "Corvala _Documentation|help|F1\n-\n_Keyboard Shortcuts|shortcuts|<Primary>question\n" },
        MenuCase { true, "_Help",
            "Corvala _Documentation|help|F1\nOpen Data _Folder|show-data-folder|\n-\n_Keyboard Shortcuts|shortcuts|<Primary>question\n" },
        MenuCase { false, "_Corvala", application }, MenuCase { true, "_Corvala", application }, MenuCase { false, "_Edit", edit },
        MenuCase { true, "_Edit", edit }, MenuCase { false, "_View", view }, MenuCase { true, "_View", view },
        MenuCase { false, "_Go", go }, MenuCase { true, "_Go", go }, MenuCase { false, "_Window", window },
        MenuCase { true, "_Window", window }),
    [](const auto& testInfo) {
        // Test names must be unique within the suite and each title occurs in both modes, so the
        // mode is part of the name: _File gives FileHosted and FileLocal.
        return corvala::AccessKeys::withoutAccessKey(testInfo.param.title) + (testInfo.param.offline ? "Local" : "Hosted");
    });

TEST(Menus, TopLevelItemsCarryTheirMenusAndTheWindowsMenuItsRole)
{
    const Menu main = Menus::build(true);
    EXPECT_EQ(main.title, "");
    std::vector<std::string> titles;
    for (const auto& item : main.items) {
        EXPECT_EQ(item.kind, MenuItem::Kind::Submenu);
        // The lines below dereference the submenu, so a missing one has to end the test, while the
        // other checks in this loop let it go on.
        ASSERT_TRUE(item.submenu);
        // The title is held twice, by the item in the bar and by the menu it opens, and the two
        // have to agree.
        EXPECT_EQ(item.submenu->title, item.title);
        titles.push_back(item.title);
        for (const auto& entry : item.submenu->items)
            EXPECT_FALSE(entry.submenu) << entry.title << ": no menu holds another";
    }
    EXPECT_EQ(titles, (std::vector<std::string> { "_Corvala", "_File", "_Edit", "_View", "_Go", "_Window", "_Help" }));
    EXPECT_EQ(submenu(main, "_Window").role, Menu::Role::Windows);
    EXPECT_EQ(submenu(main, "_Help").role, Menu::Role::None);
    EXPECT_EQ(submenu(main, "_File").role, Menu::Role::None);
}

// Every command of the menu, local mode's included.
void collectCommands(const Menu& menu, std::vector<corvala::Command>& commands)
{
    // Appends depth first and keeps repeats, which the caller needs in order to detect them.
    for (const auto& item : menu.items) {
        if (item.kind == MenuItem::Kind::Action)
            commands.push_back(item.command);
        if (item.submenu)
            collectCommands(*item.submenu, commands);
    }
}

TEST(Menus, EveryCommandOfTheTableIsInTheLocalMenuButTheKeysOnlyReload)
{
    std::vector<corvala::Command> commands;
    collectCommands(Menus::build(true), commands);
    // The set drops repeats, so it is smaller than the vector as soon as one command stands in two
    // places.
    std::set<corvala::Command> inMenu(commands.begin(), commands.end());
    EXPECT_EQ(inMenu.size(), commands.size()) << "no command is in the menu twice";
    // Comparing two truth values checks both directions at once: ReloadFromOrigin must be absent,
    // and the other commands must be present.
    for (const auto& entry : corvala::Commands::all())
        EXPECT_EQ(inMenu.contains(entry.command), entry.command != corvala::Command::ReloadFromOrigin) << entry.name;
}

// No menu starts or ends with a separator or shows two in a row once items are left out.
void expectTidySeparators(const Menu& menu)
{
    for (std::size_t index = 0; index < menu.items.size(); ++index) {
        const bool separator = menu.items[index].kind == MenuItem::Kind::Separator;
        if (separator) {
            // In a menu of item, separator, item, the separator at index 1 passes: it is not at 0,
            // 1 + 1 is not the size 3, and the entry before it is an item.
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
    // Both modes are walked because the items that only local mode has stand between separators,
    // and these must close up when the items are left out.
    expectTidySeparators(Menus::build(false));
    expectTidySeparators(Menus::build(true));
}

TEST(Menus, FullScreenItemTellsWhatItWillDo)
{
    struct Case {
        bool fullScreen;
        const char* title;
    };
    // The flag is the present state and the title names the step away from it: a full-screen
    // window offers Exit, and a maximized one offers Restore.
    for (const Case& c : { Case { false, "Enter _Full Screen" }, Case { true, "Exit _Full Screen" } })
        EXPECT_EQ(Menus::fullScreenTitle(c.fullScreen), c.title);
    EXPECT_EQ(Menus::maximizeTitle(false), "Ma_ximize");
    EXPECT_EQ(Menus::maximizeTitle(true), "_Restore");
}

// Every title has an access key, and no two in one menu (the menu bar's
// titles among themselves) share one. The German catalogue is checked the
// same way by the display suite, where it is loaded.
void expectUniqueAccessKeys(const Menu& menu)
{
    // Each call starts with an empty set, so a key may return in another menu: F serves both _File
    // in the bar and _Find in Edit.
    std::set<std::string> keys;
    for (const auto& item : menu.items) {
        if (item.kind == MenuItem::Kind::Separator)
            continue;
        const std::string key = corvala::AccessKeys::accessKey(item.title);
        // An empty key means that the title marks no letter.
        EXPECT_FALSE(key.empty()) << item.title;
        EXPECT_TRUE(keys.insert(key).second) << item.title << " repeats " << key << " in " << menu.title;
        if (item.submenu)
            expectUniqueAccessKeys(*item.submenu);
    }
}

TEST(Menus, EveryTitleHasAnAccessKeyOfItsOwnInItsMenu)
{
    // Kept in a variable because the loop below runs over a reference into it, which a temporary
    // menu might not outlive.
    const Menu hosted = Menus::build(false);
    expectUniqueAccessKeys(hosted);
    expectUniqueAccessKeys(Menus::build(true));
    // The maximize item's two titles stand in the same place.
    std::set<std::string> windowKeys;
    // The built menu holds only the Maximize title, so the check above does not see Restore.
    // Restore replaces that item, so it has to differ from the others only: Minimize and Downloads
    // leave its R free.
    for (const auto& item : submenu(hosted, "_Window").items) {
        if (item.kind == MenuItem::Kind::Action && item.command != corvala::Command::Maximize)
            windowKeys.insert(corvala::AccessKeys::accessKey(item.title));
    }
    EXPECT_FALSE(windowKeys.contains(corvala::AccessKeys::accessKey(Menus::maximizeTitle(true))));
}

// The German catalogue as built: the same rule holds for its titles.
TEST(Menus, GermanTitlesHaveAccessKeysOfTheirOwnToo)
{
    corvala::testing::ScopedEnvironment environment;
    environment.set("LANGUAGE", "de");
    // With a null argument setlocale only reports the current locale. The name is copied because a
    // later call may overwrite the returned text.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // gettext reads LANGUAGE under any locale but the plain C one.
    ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8"));
    // The catalogue comes from the build's staging folder, so the test does not depend on an
    // installed one.
    bindtextdomain("corvala", CORVALA_TEST_BINARY_DIR "/stage/share/locale");
    bind_textdomain_codeset("corvala", "UTF-8");
    // Everything that needs translating is fetched before the locale goes back, and the results
    // keep their German text. No assertion stands in between, since one that ended the test there
    // would leave the locale changed for later tests.
    const Menu local = Menus::build(true);
    const Menu hosted = Menus::build(false);
    const std::string restore = Menus::maximizeTitle(true);
    const std::string exitFullScreen = Menus::fullScreenTitle(true);
    std::setlocale(LC_ALL, before.c_str());

    // Without this a missing catalogue would go unnoticed, as the English titles obey the access
    // key rule too. Item 1 is the File menu, behind Corvala.
    EXPECT_EQ(local.items[1].title, "_Datei") << "the catalogue is loaded";
    expectUniqueAccessKeys(local);
    expectUniqueAccessKeys(hosted);
    // A freshly built menu holds the titles for maximizing and for entering full screen, so these
    // two alternatives need checks of their own.
    EXPECT_FALSE(corvala::AccessKeys::accessKey(restore).empty()) << restore;
    EXPECT_FALSE(corvala::AccessKeys::accessKey(exitFullScreen).empty()) << exitFullScreen;
    std::set<std::string> windowKeys;
    // The menu has to be asked for by its German title; submenu throws if the catalogue names it
    // otherwise.
    for (const auto& item : submenu(local, "_Fenster").items) {
        if (item.kind == MenuItem::Kind::Action && item.command != corvala::Command::Maximize)
            windowKeys.insert(corvala::AccessKeys::accessKey(item.title));
    }
    EXPECT_FALSE(windowKeys.contains(corvala::AccessKeys::accessKey(restore))) << restore;
}

TEST(Menus, ShortcutGroupsAreTheMenusWithTheirKeys)
{
    const auto groups = Menus::shortcutGroups(Menus::build(true));
    std::vector<std::string> titles;
    for (const auto& group : groups)
        titles.push_back(group.title);
    // Groups keep the order of the menu bar, which the indexes 1, 3 and 6 below rely on, and lose
    // the underscores of their titles.
    EXPECT_EQ(titles, (std::vector<std::string> { "Corvala", "File", "Edit", "View", "Go", "Window", "Help" }));
    const auto& viewShortcuts = groups[3].shortcuts;
    // The first two entries and the last are read below, so a shorter list has to stop the test.
    ASSERT_GE(viewShortcuts.size(), 3u);
    EXPECT_EQ(viewShortcuts[0].title, "Reload Page");
    EXPECT_EQ(viewShortcuts[0].keys, (std::vector<std::string> { "<Primary>r", "F5" }));
    // This command has no menu item, so its row does not come from the menu's items. It is
    // expected right behind the plain reload.
    EXPECT_EQ(viewShortcuts[1].title, "Reload Without the Cache");
    EXPECT_EQ(viewShortcuts[1].keys, (std::vector<std::string> { "<Primary>F5", "<Shift>F5" }));
    // The menu item says Enter or Exit by the state of the window; the list of shortcuts names
    // neither.
    EXPECT_EQ(viewShortcuts.back().title, "Full Screen");
    const auto& file = groups[1].shortcuts;
    std::vector<std::string> fileTitles;
    for (const auto& shortcut : file)
        fileTitles.push_back(shortcut.title);
    // Only the items that have keys, without their access keys and ellipses.
    EXPECT_EQ(fileTitles, (std::vector<std::string> { "New Window", "Print", "Close Window" }));
    const auto& help = groups[6].shortcuts;
    // Local mode's Help menu has three items, but the data folder has no key and drops out.
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].keys, (std::vector<std::string> { "F1" }));
    EXPECT_EQ(help[1].title, "Keyboard Shortcuts");
    // Every key of every command with keys is listed once.
    std::size_t listed = 0, withKeys = 0;
    // The two sums come from different sources, the groups and the command table. If the row for
    // ReloadFromOrigin were missing from the groups, listed would be 2 short, one for each of its
    // keys.
    for (const auto& group : groups)
        for (const auto& shortcut : group.shortcuts)
            listed += shortcut.keys.size();
    for (const auto& entry : corvala::Commands::all())
        withKeys += entry.keys.size();
    EXPECT_EQ(listed, withKeys);
}

} // namespace
