// The settings window in the built Corvala, used from the keyboard as a user
// would: a save in local mode restarts the launcher with the new settings; a
// save in hosted mode opens the new address.
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

int lineCount(const std::filesystem::path& file)
{
    const std::string text = readFile(file);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Each start records the settings file as the launcher found it, then reports
// ready with the page to open.
std::string recordingLauncher(const LocalServer& server)
{
    return "echo start >> \"$2/starts\"\n"
           "trap 'echo TERM >> \"$2/terms\"; exit 0' TERM\n"
           "cat \"$2/settings.env\" > \"$2/seen.$(wc -l < \"$2/starts\" | tr -d ' ')\" 2>/dev/null\n"
           "echo '{\"status\":\"Warming up\"}'\n"
           "echo '{\"ready\":true,\"url\":\""
        + server.url("/") + "\",\"open\":\"" + server.url("/open") + "\"}'\n" + "while :; do sleep 0.05; done\n";
}

TEST(SettingsFlow, LocalSaveWritesTheSettingsAndRestartsTheLauncherWhileARefusedSaveStays)
{
    LocalServer server;
    server.route("/open", "<!doctype html><title>Local Page</title><h1>Local</h1>");
    Package package(recordingLauncher(server));
    // A file edited by hand: its comment and unknown line must survive.
    writeFile(dataFolder() / "settings.env", "# kept by hand\nPORT=abc\nUNKNOWN=1\n", 0600);

    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Page"); }, 30s));
    ASSERT_EQ(lineCount(dataFolder() / "starts"), 1);

    drive("Local Page", { "<ctrl+comma>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Settings"); }, 10s)) << "Settings… opens the settings window";
    screenshot("settings-local-open");

    // The port from the file is refused: the window stays and nothing restarts.
    drive("Settings", { "<Return>" });
    runFor(1s);
    screenshot("settings-local-refused");
    EXPECT_TRUE(hasWindow("Settings"));
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=abc\nUNKNOWN=1\n");
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms"));

    // The refused port has the focus now, and takes a new port although
    // sharing is off; Shift+Tab goes back to the toggle, which Space turns
    // on. The test runner turns animations off, so the switch moves at once.
    drive("Settings", { "<ctrl+a>", "9123", "<shift+Tab>", "<space>" });
    runFor(600ms);
    screenshot("settings-local-edited");
    drive("Settings", { "<Return>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Settings"); }, 10s)) << "a valid save closes the window";
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=9123\nUNKNOWN=1\nSHARE_ON_NETWORK=true\n");

    // The launcher is stopped and started again, and reads the new settings.
    const std::string saved = "# kept by hand\nPORT=9123\nUNKNOWN=1\nSHARE_ON_NETWORK=true\n";
    ASSERT_TRUE(runUntil([&] { return readFile(dataFolder() / "seen.2") == saved; }, 15s)) << readFile(dataFolder() / "seen.2");
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n");
    EXPECT_EQ(lineCount(dataFolder() / "starts"), 2);
    ASSERT_TRUE(runUntil([&] { return server.hits("/open") == 2; }, 15s)) << "the next ready opens its page";
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Page"); }, 10s));

    // A second Settings… replaces the open window; Cancel stores nothing.
    drive("Local Page", { "<ctrl+comma>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Settings"); }, 10s));
    const std::vector<std::string> firstWindow = windowsNamed("Settings");
    drive("Local Page", { "<ctrl+comma>" });
    // One look at the windows for both checks: a window that is still being
    // mapped can be missing from a second look under a slow (sanitized) build.
    std::vector<std::string> secondWindow;
    ASSERT_TRUE(runUntil(
        [&] {
            secondWindow = windowsNamed("Settings");
            return !secondWindow.empty() && secondWindow != firstWindow;
        },
        10s));
    EXPECT_EQ(secondWindow.size(), 1u);
    drive("Settings", { "<space>", "<Escape>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Settings"); }, 10s));
    runFor(500ms);
    EXPECT_EQ(lineCount(dataFolder() / "starts"), 2);
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=9123\nUNKNOWN=1\nSHARE_ON_NETWORK=true\n");
    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\nTERM\n") << "the restarted launcher is stopped too";
}

TEST(SettingsFlow, HostedSaveStoresTheAddressAndLoadsItInTheMainWindow)
{
    LocalServer first;
    first.route("/", "<!doctype html><title>First Service</title>");
    LocalServer second;
    second.route("/", "<!doctype html><title>Second Service</title>");
    saveHostedAddress(first.url("/"));
    Package package(std::nullopt);

    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("First Service"); }, 30s));

    drive("First Service", { "<ctrl+comma>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Settings"); }, 10s));
    screenshot("settings-hosted-open");

    // A refused address keeps the window open and the stored address.
    // The address field has the first focus.
    drive("Settings", { "<ctrl+a>", "ftp://elsewhere.example", "<Return>" });
    runFor(1s);
    screenshot("settings-hosted-refused");
    EXPECT_TRUE(hasWindow("Settings"));
    EXPECT_NE(readFile(defaultsFile()).find("address=" + first.url("/")), std::string::npos);

    // The new address with a path, query and surrounding spaces: stored as its root.
    // The edit commands reach the focused entry of the settings window too.
    drive("Settings", { "<ctrl+a>", "<BackSpace>", "  " + second.url("/some/page?x=1") + " ", "<Return>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Settings"); }, 10s));
    ASSERT_TRUE(runUntil([] { return hasWindow("Second Service"); }, 15s)) << "the main window loads the new address";
    EXPECT_FALSE(hasWindow("First Service"));
    EXPECT_NE(readFile(defaultsFile()).find("address=" + second.url("/") + "\n"), std::string::npos) << readFile(defaultsFile());
    EXPECT_GE(second.hits("/"), 1);

    // Close Window in the settings window closes that window only.
    drive("Second Service", { "<ctrl+comma>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Settings"); }, 10s));
    drive("Settings", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Settings"); }, 10s));
    runFor(500ms);
    EXPECT_TRUE(hasWindow("Second Service"));
    EXPECT_FALSE(corvala.ended());
    drive("Second Service", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(10s));
}

} // namespace
