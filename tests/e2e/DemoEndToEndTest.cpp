// The built Corvala on its real demonstration package: the launcher starts
// PostgreSQL, nginx and PHP-FPM, and the window is driven with keys as a
// user drives it.
#include "tests/e2e/EndToEnd.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// Live processes that run with this home: Corvala, its launcher, the
// database and the web servers all inherit it. nginx and PHP-FPM write their
// titles over their environment, so they are known by their working folder,
// the data folder's server/, instead.
std::vector<std::string> processesOf(const std::filesystem::path& home)
{
    std::vector<std::string> found;
    const std::string mark = "HOME=" + home.string();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        auto pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid()))
            continue;
        auto environment = readFile(entry.path() / "environ");
        std::string_view rest(environment);
        bool matches = false;
        for (size_t end; !rest.empty(); rest.remove_prefix(end + 1)) {
            end = rest.find('\0');
            if (end == std::string_view::npos)
                end = rest.size() - 1;
            matches = matches || rest.substr(0, end) == mark;
        }
        std::error_code unreadable;
        auto working = std::filesystem::read_symlink(entry.path() / "cwd", unreadable).string();
        matches = matches || (!working.empty() && working.starts_with(home.string() + "/"));
        if (matches && processAlive(std::stoi(pid)))
            found.push_back(pid);
    }
    return found;
}

std::string describe(const std::vector<std::string>& pids)
{
    std::string text;
    for (const auto& pid : pids) {
        auto command = readFile("/proc/" + pid + "/cmdline");
        std::replace(command.begin(), command.end(), '\0', ' ');
        text += pid + ": " + command.substr(0, 160) + "\n";
    }
    return text;
}

// Corvala on the staged demonstration package, with a home of its own.
class Corvala {
public:
    explicit Corvala(const std::filesystem::path& home)
        : m_home(home)
        , m_process({ (std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/e2e/DemoRunCorvala.sh").string(),
              std::filesystem::path(CORVALA_TEST_EXECUTABLE).parent_path().parent_path().string(), home.string() })
    {
    }
    ~Corvala()
    {
        // A failed test must not leave a server behind.
        m_process.signal(SIGTERM);
        runUntil([&] { return processesOf(m_home).empty(); }, 10s);
        for (const auto& pid : processesOf(m_home))
            ::kill(std::stoi(pid), SIGKILL);
        m_process.waitForEnd(5s);
    }

    Process& process() { return m_process; }

private:
    std::filesystem::path m_home;
    Process m_process;
};

// Runs one statement with psql on the demonstration's database, through the
// socket in the data folder, as the user Corvala runs as (DemoRunCorvala.sh);
// answers what it printed.
std::string sql(const std::filesystem::path& stage, const std::filesystem::path& data, const std::string& statement)
{
    auto psql = stage / "share/corvala/postgres/bin/psql";
    std::vector<std::string> arguments;
    if (::geteuid() == 0)
        arguments = { "/usr/sbin/runuser", "-u", "corvala-test", "--" };
    arguments.insert(arguments.end(),
        { psql.string(), "--no-psqlrc", "--tuples-only", "--no-align", "--host", (data / "run").string(), "--dbname", "corvala",
            "--command", statement });
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    gchar* output = nullptr;
    gint status = 0;
    g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr, &output, nullptr, &status, nullptr);
    std::string text = output ? output : "";
    g_free(output);
    return text;
}

// The sign-in sessions as PHP stores them, which the application keeps in its database.
std::string sessionsText(const std::filesystem::path& stage, const std::filesystem::path& data)
{
    return sql(stage, data, "SELECT convert_from(decode(data, 'base64'), 'UTF8') FROM session");
}

} // namespace

TEST(DemoEndToEnd, FirstRunAccountSignInWithKeepExportAndQuitWithoutLeftovers)
{
    // A hosted-mode build (-DCORVALA_WITH_DEMO=OFF) stages no demonstration package.
    const auto stage = std::filesystem::path(CORVALA_TEST_EXECUTABLE).parent_path().parent_path();
    if (!std::filesystem::exists(stage / "share/corvala/app/bin/desktop.php"))
        GTEST_SKIP() << "this build carries no demonstration package";
    TemporaryFolder folder;
    auto home = folder.path() / "home";
    auto data = home / "data" / "Corvala";
    // A port of its own, so that other tests and a running Corvala do not meet it.
    writeFile(data / "settings.env", "PORT=" + std::to_string(freePort()) + "\n", 0600);

    Corvala corvala(home);
    ASSERT_TRUE(runUntil([] { return hasWindow("First start · Corvala Demo"); }, 60s)) << "the window shows the first-run page\n"
                                                                                       << readFile(data / "logs" / "desktop-errors.log");
    screenshot("demo-first-run");

    // The name field has the focus when the page opens.
    drive("First start · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Records · Corvala Demo"); }, 20s)) << "the account was created and signed in";
    screenshot("demo-records");

    // Ending the session on the server brings the sign-in page on the next load.
    sql(stage, data, "DELETE FROM session");
    drive("Records · Corvala Demo", { "<ctrl+r>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Sign in · Corvala Demo"); }, 20s));
    screenshot("demo-sign-in");
    // The box is left alone: the page script of the window ticked it.
    drive("Sign in · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Records · Corvala Demo"); }, 20s)) << "signed in again";
    EXPECT_NE(sessionsText(stage, data).find("keep|b:1"), std::string::npos) << "the session was kept: " << sessionsText(stage, data);

    // Brand, four sections, Sign out, Print, then Export CSV.
    drive("Records · Corvala Demo", { "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Return>" });
    std::filesystem::path exported;
    EXPECT_TRUE(runUntil(
        [&] {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(home / "Downloads", ignored)) {
                auto name = entry.path().filename().string();
                if (name.starts_with("records-") && name.ends_with(".csv"))
                    exported = entry.path();
            }
            return !exported.empty() && readFile(exported).find("id,title,details") != std::string::npos;
        },
        20s))
        << "the export lands in the download folder";
    screenshot("demo-exported");

    auto running = processesOf(home);
    EXPECT_GE(running.size(), 4u) << describe(running);
    drive("Records · Corvala Demo", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.process().waitForEnd(60s)) << "Quit ends Corvala";
    EXPECT_TRUE(corvala.process().succeeded()) << corvala.process().status();
    EXPECT_TRUE(runUntil([&] { return processesOf(home).empty(); }, 5s)) << "left behind:\n" << describe(processesOf(home));
    EXPECT_FALSE(std::filesystem::exists(data / "postgres" / "postmaster.pid")) << "the database was shut down cleanly";
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::is_empty(data / "backups", ignored)) << "a backup was taken at the stop";
}

// The run script clears the environment, but a sanitized Corvala must still
// get its sanitizers' settings, and a suppressions file they name must be
// one the user it runs as can read. A stand-in for Corvala records what it got.
TEST(DemoEndToEnd, RunScriptPassesTheSanitizersSettings)
{
    TemporaryFolder folder;
    const auto stage = folder.path() / "stage";
    const auto home = folder.path() / "home";
    writeFile(stage / "bin/corvala", "#!/bin/sh\ntr '\\0' '\\n' < /proc/$$/environ > \"$HOME/environment\"\n", 0755);
    writeFile(stage / "share/corvala/app/bin/desktop.php", "<?php\n");
    writeFile(folder.path() / "leaks.supp", "leak:libfontconfig.so\n", 0600);
    const std::string lsan = "suppressions=" + (folder.path() / "leaks.supp").string() + ":print_suppressions=0";
    g_setenv("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=1", TRUE);
    g_setenv("UBSAN_OPTIONS", "halt_on_error=1", TRUE);
    g_setenv("LSAN_OPTIONS", lsan.c_str(), TRUE);
    Process run(
        { (std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/e2e/DemoRunCorvala.sh").string(), stage.string(), home.string() });
    g_unsetenv("LSAN_OPTIONS");
    g_unsetenv("UBSAN_OPTIONS");
    g_unsetenv("ASAN_OPTIONS");
    ASSERT_TRUE(run.waitForEnd(30s));
    EXPECT_TRUE(run.succeeded()) << run.status();

    std::vector<std::string> settings;
    std::string line;
    std::istringstream lines(readFile(home / "environment"));
    while (std::getline(lines, line)) {
        if (line.find("SAN_OPTIONS=") != std::string::npos)
            settings.push_back(line);
    }
    std::sort(settings.begin(), settings.end());
    ASSERT_EQ(settings.size(), 3u) << readFile(home / "environment");
    EXPECT_EQ(settings[0], "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1");
    EXPECT_EQ(settings[2], "UBSAN_OPTIONS=halt_on_error=1");
    // Under root the file is copied where the unprivileged user can read it.
    const std::string named = settings[1].substr(settings[1].find("suppressions=") + 13);
    const std::string file = named.substr(0, named.find(':'));
    EXPECT_EQ(named.substr(named.find(':')), ":print_suppressions=0");
    EXPECT_EQ(readFile(file), "leak:libfontconfig.so\n");
    if (::getuid() == 0) {
        EXPECT_EQ(std::filesystem::path(file).parent_path(), home);
    }
}
