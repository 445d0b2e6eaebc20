/*
 * Pins the command table: one row for each command, the names that find it, the action names and
 * targets, the commands a window carries, and the keys. The tests reach the same rows by several
 * ways, through all(), entry(), named() and windowCommands(), so these have to agree with one
 * another. Expected values are written out here and not derived from the table, so a renamed
 * action or a moved key fails until it is changed in both places.
 */
#include "core/app/Commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace corvala;

namespace {

TEST(Commands, EveryCommandHasOneRowAndANameThatFindsIt)
{
    std::set<Command> seen;
    std::set<std::string_view> names;
    for (const auto& row : Commands::all()) {
        // insert reports false in second when the value was there already, so a duplicate is named
        // and the loop still checks the remaining rows.
        EXPECT_TRUE(seen.insert(row.command).second) << row.name << " has two rows";
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " names two commands";
        EXPECT_EQ(Commands::named(row.name), row.command) << row.name;
        // Addresses are compared, not contents: entry has to return a reference into the table
        // that all() walks, not to a copy of the row.
        EXPECT_EQ(&Commands::entry(row.command), &row);
    }
    // The sum holds only while ShowDataFolder is the last value of the enum and the values run
    // from 0 without gaps; the last value plus one is then their number. A command added behind it
    // needs this line changed too.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(Command::ShowDataFolder) + 1) << "every value of the enum is in the table";
    // An unknown name gives an empty result, not some default command, and the empty string counts
    // as unknown.
    EXPECT_EQ(Commands::named("terminate"), std::nullopt);
    EXPECT_EQ(Commands::named(""), std::nullopt);
}

// The application's actions take GNOME's names; the desktop entry's New
// Window and the sharing notice's Quit activate them by these names.
TEST(Commands, DetailedActionsNameTheOwnerAndGnomesNames)
{
    const std::map<Command, std::string> expected {
        { Command::Quit, "app.quit" },
        { Command::Preferences, "app.preferences" },
        { Command::About, "app.about" },
        { Command::NewWindow, "app.new-window" },
        { Command::Documentation, "app.help" },
        { Command::Shortcuts, "app.shortcuts" },
        { Command::Downloads, "app.downloads" },
        { Command::CopyNetworkAddress, "app.copy-network-address" },
        { Command::ShowLogs, "app.show-logs" },
        { Command::Copy, "app.copy" },
        { Command::PasteWithoutFormatting, "app.paste-without-formatting" },
        { Command::GoHome, "win.go-home" },
        { Command::Reload, "win.reload" },
        { Command::ReloadFromOrigin, "win.reload-from-origin" },
        { Command::CloseWindow, "win.close" },
        { Command::FullScreen, "win.fullscreen" },
        { Command::OpenInBrowser, "win.open-in-browser" },
        { Command::Find, "win.find" },
        { Command::FindNext, "win.find-next" },
        { Command::FindPrevious, "win.find-previous" },
        { Command::Maximize, "win.maximize" },
        { Command::ResetZoom, "win.zoom-reset" },
    };
    for (const auto& [command, detailed] : expected)
        EXPECT_EQ(Commands::detailedAction(command), detailed);
    // Targets divide the commands more finely than the prefixes do, so they are checked apart:
    // ShowLogs goes to the controller and Downloads to the application, yet both are app. actions.
    EXPECT_EQ(Commands::entry(Command::Paste).target, CommandTarget::Edit);
    EXPECT_EQ(Commands::entry(Command::ShowLogs).target, CommandTarget::Controller);
    EXPECT_EQ(Commands::entry(Command::ZoomIn).target, CommandTarget::Window);
    EXPECT_EQ(Commands::entry(Command::NewWindow).target, CommandTarget::Controller);
    EXPECT_EQ(Commands::entry(Command::Downloads).target, CommandTarget::Application);
}

TEST(Commands, AWindowCarriesThePageAndWindowCommands)
{
    // Collected in a set, so the order of windowCommands is left open, while a missing name fails
    // as much as an extra one.
    std::set<std::string_view> names;
    for (Command command : Commands::windowCommands())
        names.insert(Commands::entry(command).name);
    const std::set<std::string_view> expected { "reload", "reload-from-origin", "go-back", "go-forward", "go-home", "zoom-reset", "zoom-in",
        "zoom-out", "print", "open-in-browser", "close", "minimize", "maximize", "fullscreen", "find", "find-next", "find-previous" };
    EXPECT_EQ(names, expected);
}

// The keys in GTK's words: Ctrl is <Primary>, and where Linux has a key of
// its own it comes first, as the menu shows it.
TEST(Commands, KeysFollowLinuxConventions)
{
    using Keys = std::vector<std::string_view>;
    // Order within a row counts, since vectors are compared element by element and the menu shows
    // the first key: Reload must list <Primary>r before F5. An empty list is a check too, that the
    // command has no key. Keypad keys have names of their own in GTK, so zooming lists them beside
    // the ordinary ones.
    const std::map<Command, Keys> expected {
        { Command::About, {} },
        { Command::Preferences, { "<Primary>comma" } },
        { Command::Quit, { "<Primary>q" } },
        { Command::CloseWindow, { "<Primary>w" } },
        { Command::Print, { "<Primary>p" } },
        { Command::Undo, { "<Primary>z" } },
        { Command::Redo, { "<Primary><Shift>z" } },
        { Command::Cut, { "<Primary>x" } },
        { Command::Copy, { "<Primary>c" } },
        { Command::Paste, { "<Primary>v" } },
        { Command::PasteWithoutFormatting, { "<Primary><Shift><Alt>v" } },
        { Command::Delete, {} },
        { Command::SelectAll, { "<Primary>a" } },
        { Command::Find, { "<Primary>f" } },
        { Command::FindNext, { "<Primary>g" } },
        { Command::FindPrevious, { "<Primary><Shift>g" } },
        { Command::NewWindow, { "<Primary>n" } },
        { Command::Downloads, { "<Primary><Shift>y" } },
        { Command::Reload, { "<Primary>r", "F5" } },
        { Command::ReloadFromOrigin, { "<Primary>F5", "<Shift>F5" } },
        { Command::ResetZoom, { "<Primary>0", "<Primary>KP_0" } },
        { Command::ZoomIn, { "<Primary>plus", "<Primary>equal", "<Primary>KP_Add" } },
        { Command::ZoomOut, { "<Primary>minus", "<Primary>KP_Subtract" } },
        { Command::FullScreen, { "F11" } },
        { Command::GoBack, { "<Alt>Left", "<Primary>bracketleft", "Back" } },
        { Command::GoForward, { "<Alt>Right", "<Primary>bracketright", "Forward" } },
        { Command::GoHome, { "<Primary><Shift>h", "<Alt>Home" } },
        { Command::Minimize, {} },
        { Command::Maximize, {} },
        { Command::CopyNetworkAddress, {} },
        { Command::Documentation, { "F1" } },
        { Command::Shortcuts, { "<Primary>question" } },
    };
    // Rows absent from the map, such as ShowLogs, are not compared here, but their keys still take
    // part in the loop below.
    for (const auto& [command, keys] : expected)
        EXPECT_EQ(Commands::entry(command).keys, keys) << Commands::entry(command).name;
    // No key runs two commands.
    std::set<std::string_view> keys;
    // One set spans the whole table. Keys are compared as text with their modifiers, so F5 and
    // <Primary>F5 count as two different keys.
    for (const auto& row : Commands::all()) {
        for (auto key : row.keys)
            EXPECT_TRUE(keys.insert(key).second) << key;
    }
}

} // namespace
