// The settings window in the built Corvala, used from the keyboard as a user
// would: a save in local mode restarts the launcher with the new settings; a
// save in hosted mode opens the new address.
#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

std::optional<std::string> command(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const auto& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    g_autofree char* out = nullptr;
    int status = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out,
            nullptr, &status, nullptr))
        return std::nullopt;
    if (!g_spawn_check_wait_status(status, nullptr))
        return std::nullopt;
    return std::string(out ? out : "");
}

std::vector<std::string> windowsTitled(const std::string& title)
{
    std::vector<std::string> ids;
    auto out = command({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
    std::istringstream lines(out.value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            ids.push_back(line);
    }
    return ids;
}

bool shows(const std::string& title)
{
    return !windowsTitled(title).empty();
}

// Focuses the window with the title, then presses the keys (xdotool names).
void keys(const std::string& title, const std::vector<std::string>& names)
{
    auto ids = windowsTitled(title);
    ASSERT_FALSE(ids.empty()) << title;
    command({ "xdotool", "windowfocus", "--sync", ids.front() });
    runFor(200ms);
    for (const auto& name : names)
        command({ "xdotool", "key", "--clearmodifiers", name });
}

void type(const std::string& text)
{
    command({ "xdotool", "type", "--delay", "5", text });
}

void screenshot(const std::string& name)
{
    const char* folder = g_getenv("CORVALA_SCREENSHOTS");
    if (!folder || !*folder)
        return;
    std::filesystem::create_directories(folder);
    runFor(500ms);
    command({ "import", "-window", "root", (std::filesystem::path(folder) / (name + ".png")).string() });
}

// A package with a copy of the built binary and, in local mode, a launcher
// that /bin/sh runs in the place of PHP.
class Package {
public:
    explicit Package(std::optional<std::string> launcher)
    {
        std::filesystem::create_directories(folder.path() / "bin");
        std::filesystem::copy_file(CORVALA_TEST_EXECUTABLE, folder.path() / "bin/corvala");
        const auto resources = folder.path() / "share/corvala";
        std::filesystem::create_directories(resources / "php");
        std::filesystem::create_symlink("/bin/sh", resources / "php/php");
        if (launcher)
            writeFile(resources / "app/bin/desktop.php", *launcher, 0755);
    }
    std::filesystem::path executable() const { return folder.path() / "bin/corvala"; }

    TemporaryFolder folder;
};

class Corvala {
public:
    explicit Corvala(const std::filesystem::path& executable)
    {
        const std::string path = executable.string();
        char* argv[] = { const_cast<char*>(path.c_str()), nullptr };
        g_autoptr(GError) error = nullptr;
        if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &m_pid, &error)) {
            ADD_FAILURE() << error->message;
            return;
        }
        m_ended = std::make_shared<bool>(false);
        g_child_watch_add_full(
            G_PRIORITY_DEFAULT, m_pid,
            [](GPid pid, int, gpointer ended) {
                **static_cast<std::shared_ptr<bool>*>(ended) = true;
                g_spawn_close_pid(pid);
            },
            new std::shared_ptr<bool>(m_ended), [](gpointer ended) { delete static_cast<std::shared_ptr<bool>*>(ended); });
    }
    ~Corvala()
    {
        if (!m_ended || *m_ended)
            return;
        // SIGTERM lets Corvala stop its launcher first.
        ::kill(m_pid, SIGTERM);
        if (!runUntil([&] { return *m_ended; }, 15s)) {
            ::kill(m_pid, SIGKILL);
            runUntil([&] { return *m_ended; }, 5s);
        }
    }
    bool ended() const { return m_ended && *m_ended; }

private:
    GPid m_pid = 0;
    std::shared_ptr<bool> m_ended;
};

std::filesystem::path dataFolder()
{
    return std::filesystem::path(g_get_user_data_dir()) / "Corvala";
}
std::filesystem::path defaultsFile()
{
    return std::filesystem::path(g_get_user_config_dir()) / "Corvala/defaults.ini";
}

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

    Corvala corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return shows("Local Page"); }, 30s));
    ASSERT_EQ(lineCount(dataFolder() / "starts"), 1);

    keys("Local Page", { "ctrl+comma" });
    ASSERT_TRUE(runUntil([] { return shows("Settings"); }, 10s)) << "Settings… opens the settings window";
    screenshot("settings-local-open");

    // The port from the file is refused: the window stays and nothing restarts.
    keys("Settings", { "Return" });
    runFor(1s);
    screenshot("settings-local-refused");
    EXPECT_TRUE(shows("Settings"));
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=abc\nUNKNOWN=1\n");
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms"));

    // Sharing on (the toggle has the first focus), then a good port.
    // Sharing on: the toggle has the first focus. The port field is enabled
    // once the toggle's short animation has run; the port's row and then its
    // field are the next Tab stops.
    keys("Settings", { "space" });
    runFor(600ms);
    keys("Settings", { "Tab", "Tab", "ctrl+a" });
    type("9123");
    screenshot("settings-local-edited");
    keys("Settings", { "Return" });
    ASSERT_TRUE(runUntil([] { return !shows("Settings"); }, 10s)) << "a valid save closes the window";
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=9123\nUNKNOWN=1\n\nSHARE_ON_NETWORK=true\n");

    // The launcher is stopped and started again, and reads the new settings.
    const std::string saved = "# kept by hand\nPORT=9123\nUNKNOWN=1\n\nSHARE_ON_NETWORK=true\n";
    ASSERT_TRUE(runUntil([&] { return readFile(dataFolder() / "seen.2") == saved; }, 15s)) << readFile(dataFolder() / "seen.2");
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n");
    EXPECT_EQ(lineCount(dataFolder() / "starts"), 2);
    ASSERT_TRUE(runUntil([&] { return server.hits("/open") == 2; }, 15s)) << "the next ready opens its page";
    ASSERT_TRUE(runUntil([] { return shows("Local Page"); }, 10s));

    // A second Settings… replaces the open window; Cancel stores nothing.
    keys("Local Page", { "ctrl+comma" });
    ASSERT_TRUE(runUntil([] { return shows("Settings"); }, 10s));
    const std::vector<std::string> firstWindow = windowsTitled("Settings");
    keys("Local Page", { "ctrl+comma" });
    ASSERT_TRUE(runUntil([&] { return shows("Settings") && windowsTitled("Settings") != firstWindow; }, 10s));
    EXPECT_EQ(windowsTitled("Settings").size(), 1u);
    keys("Settings", { "space", "Escape" });
    ASSERT_TRUE(runUntil([] { return !shows("Settings"); }, 10s));
    runFor(500ms);
    EXPECT_EQ(lineCount(dataFolder() / "starts"), 2);
    EXPECT_EQ(readFile(dataFolder() / "settings.env"), "# kept by hand\nPORT=9123\nUNKNOWN=1\n\nSHARE_ON_NETWORK=true\n");
}

TEST(SettingsFlow, HostedSaveStoresTheAddressAndLoadsItInTheMainWindow)
{
    LocalServer first;
    first.route("/", "<!doctype html><title>First Service</title>");
    LocalServer second;
    second.route("/", "<!doctype html><title>Second Service</title>");
    writeFile(defaultsFile(), "[Corvala]\naddress=" + first.url("/") + "\n", 0600);
    Package package(std::nullopt);

    Corvala corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return shows("First Service"); }, 30s));

    keys("First Service", { "ctrl+comma" });
    ASSERT_TRUE(runUntil([] { return shows("Settings"); }, 10s));
    screenshot("settings-hosted-open");

    // A refused address keeps the window open and the stored address.
    // The address field has the first focus.
    keys("Settings", { "ctrl+a" });
    type("ftp://elsewhere.example");
    keys("Settings", { "Return" });
    runFor(1s);
    screenshot("settings-hosted-refused");
    EXPECT_TRUE(shows("Settings"));
    EXPECT_NE(readFile(defaultsFile()).find("address=" + first.url("/")), std::string::npos);

    // The new address with a path, query and surrounding spaces: stored as its root.
    keys("Settings", { "ctrl+a" });
    type("  " + second.url("/some/page?x=1") + " ");
    keys("Settings", { "Return" });
    ASSERT_TRUE(runUntil([] { return !shows("Settings"); }, 10s));
    ASSERT_TRUE(runUntil([] { return shows("Second Service"); }, 15s)) << "the main window loads the new address";
    EXPECT_FALSE(shows("First Service"));
    EXPECT_NE(readFile(defaultsFile()).find("address=" + second.url("/") + "\n"), std::string::npos) << readFile(defaultsFile());
    EXPECT_GE(second.hits("/"), 1);

    // Close Window in the settings window closes that window only.
    keys("Second Service", { "ctrl+comma" });
    ASSERT_TRUE(runUntil([] { return shows("Settings"); }, 10s));
    keys("Settings", { "ctrl+w" });
    ASSERT_TRUE(runUntil([] { return !shows("Settings"); }, 10s));
    runFor(500ms);
    EXPECT_TRUE(shows("Second Service"));
    EXPECT_FALSE(corvala.ended());
}

} // namespace
