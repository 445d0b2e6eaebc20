// The built Corvala on its real demonstration package: the launcher starts
// PostgreSQL and PHP's web server, and the window is driven with keys as a
// user drives it.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

std::optional<std::string> run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    g_autofree char* out = nullptr;
    int status = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr, &out, nullptr, &status, nullptr)
        || !g_spawn_check_wait_status(status, nullptr))
        return std::nullopt;
    return std::string(out ? out : "");
}

std::string window(const std::string& title)
{
    auto out = run({ "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$" });
    if (!out)
        return {};
    return out->substr(0, out->find('\n'));
}

// Focuses the window, then sends each step: text is typed, names in angle
// brackets (<Tab>, <Return>, <ctrl+r>) are pressed.
void drive(const std::string& title, const std::vector<std::string>& steps)
{
    auto id = window(title);
    ASSERT_FALSE(id.empty()) << "no window " << title;
    run({ "xdotool", "windowfocus", "--sync", id });
    runFor(300ms);
    for (const auto& step : steps) {
        if (step.size() > 2 && step.front() == '<' && step.back() == '>')
            run({ "xdotool", "key", "--clearmodifiers", step.substr(1, step.size() - 2) });
        else
            run({ "xdotool", "type", "--delay", "15", step });
    }
}

void screenshot(const std::string& name)
{
    const char* folder = g_getenv("CORVALA_SCREENSHOTS");
    if (!folder || !*folder)
        return;
    std::filesystem::create_directories(folder);
    runFor(800ms);
    run({ "import", "-window", "root", (std::filesystem::path(folder) / (name + ".png")).string() });
}

int freePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

bool alive(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Live processes that run with this home: Corvala, its launcher, the
// database and the web server all inherit it.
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
        if (matches && alive(pid))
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

class Corvala {
public:
    explicit Corvala(const std::filesystem::path& home)
        : m_home(home)
    {
        auto stage = std::filesystem::path(CORVALA_TEST_EXECUTABLE).parent_path().parent_path();
        auto script = std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/e2e/DemoRunCorvala.sh";
        std::vector<std::string> command { script.string(), stage.string(), home.string() };
        std::vector<char*> argv;
        for (auto& part : command)
            argv.push_back(part.data());
        argv.push_back(nullptr);
        GError* error = nullptr;
        if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &m_pid, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            m_pid = 0;
        }
    }
    ~Corvala()
    {
        // A failed test must not leave a server behind.
        if (m_pid && !m_ended)
            ::kill(m_pid, SIGTERM);
        runUntil([&] { return processesOf(m_home).empty(); }, 10s);
        for (const auto& pid : processesOf(m_home))
            ::kill(std::stoi(pid), SIGKILL);
        if (m_pid && !m_ended)
            waitForEnd(5s);
    }

    bool waitForEnd(std::chrono::milliseconds timeout)
    {
        return runUntil([&] {
            int status;
            if (!m_ended && m_pid && ::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                m_status = status;
            }
            return m_ended;
        }, timeout);
    }
    int status() const { return m_status; }

private:
    std::filesystem::path m_home;
    GPid m_pid = 0;
    bool m_ended = false;
    int m_status = -1;
};

std::string sessionsText(const std::filesystem::path& sessions)
{
    std::string text;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(sessions, ignored))
        text += readFile(entry.path()) + "\n";
    return text;
}

} // namespace

TEST(DemoEndToEnd, FirstRunAccountSignInWithKeepExportAndQuitWithoutLeftovers)
{
    TemporaryFolder folder;
    auto home = folder.path() / "home";
    auto data = home / "data" / "Corvala";
    // A port of its own, so that other tests and a running Corvala do not meet it.
    writeFile(data / "settings.env", "PORT=" + std::to_string(freePort()) + "\n", 0600);

    Corvala corvala(home);
    ASSERT_TRUE(runUntil([] { return !window("First start · Corvala Demo").empty(); }, 60s))
        << "the window shows the first-run page\n" << readFile(data / "logs" / "desktop-errors.log");
    screenshot("demo-first-run");

    // The name field has the focus when the page opens.
    drive("First start · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return !window("Records · Corvala Demo").empty(); }, 20s)) << "the account was created and signed in";
    screenshot("demo-records");

    // Ending the session on the server brings the sign-in page on the next load.
    for (const auto& entry : std::filesystem::directory_iterator(data / "sessions"))
        std::filesystem::remove(entry.path());
    drive("Records · Corvala Demo", { "<ctrl+r>" });
    ASSERT_TRUE(runUntil([] { return !window("Sign in · Corvala Demo").empty(); }, 20s));
    screenshot("demo-sign-in");
    // The box is left alone: the page script of the window ticked it.
    drive("Sign in · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return !window("Records · Corvala Demo").empty(); }, 20s)) << "signed in again";
    EXPECT_NE(sessionsText(data / "sessions").find("keep|b:1"), std::string::npos) << "the session was kept: " << sessionsText(data / "sessions");

    // Brand, four sections, Sign out, Print, then Export CSV.
    drive("Records · Corvala Demo", { "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Return>" });
    std::filesystem::path exported;
    EXPECT_TRUE(runUntil([&] {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(home / "Downloads", ignored)) {
            auto name = entry.path().filename().string();
            if (name.starts_with("records-") && name.ends_with(".csv"))
                exported = entry.path();
        }
        return !exported.empty() && readFile(exported).find("id,title,details") != std::string::npos;
    }, 20s)) << "the export lands in the download folder";
    screenshot("demo-exported");

    auto running = processesOf(home);
    EXPECT_GE(running.size(), 4u) << describe(running);
    drive("Records · Corvala Demo", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(60s)) << "Quit ends Corvala";
    EXPECT_TRUE(WIFEXITED(corvala.status()) && WEXITSTATUS(corvala.status()) == 0) << corvala.status();
    EXPECT_TRUE(runUntil([&] { return processesOf(home).empty(); }, 5s)) << "left behind:\n" << describe(processesOf(home));
    EXPECT_FALSE(std::filesystem::exists(data / "postgres" / "postmaster.pid")) << "the database was shut down cleanly";
    std::error_code ignored;
    EXPECT_FALSE(std::filesystem::is_empty(data / "backups", ignored)) << "a backup was taken at the stop";
}
