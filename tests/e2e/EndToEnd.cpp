#include "tests/e2e/EndToEnd.h"

#include "core/base/Paths.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <sstream>
#include <string_view>

using namespace std::chrono_literals;

namespace corvala::testing {

std::optional<std::string> run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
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

std::vector<std::string> windowsNamed(const std::string& title)
{
    // xdotool matches a regular expression; the title is taken to the letter.
    std::string pattern = "^";
    for (char c : title) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    std::vector<std::string> ids;
    // A window that goes while xdotool walks the tree ends its search with an
    // X error and no answer, as if there were no such window: it looks again.
    for (int attempt = 0; attempt < 3 && ids.empty(); ++attempt) {
        std::istringstream lines(run({ "xdotool", "search", "--onlyvisible", "--name", pattern + "$" }).value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty())
                ids.push_back(line);
        }
    }
    return ids;
}

bool hasWindow(const std::string& title)
{
    return !windowsNamed(title).empty();
}

void drive(const std::string& title, const std::vector<std::string>& steps)
{
    // A title set by the page's last step may still be on its way.
    std::vector<std::string> ids;
    runUntil(
        [&] {
            ids = windowsNamed(title);
            return !ids.empty();
        },
        10s);
    ASSERT_FALSE(ids.empty()) << "no window " << title;
    run({ "xdotool", "windowfocus", "--sync", ids.front() });
    // The focus may move on again as the window maps on a busy computer.
    runUntil(
        [&] {
            const auto focused = run({ "xdotool", "getwindowfocus" }).value_or("");
            if (focused.rfind(ids.front(), 0) == 0)
                return true;
            run({ "xdotool", "windowfocus", "--sync", ids.front() });
            return false;
        },
        5s);
    // The X server has moved the focus; GTK and the web view take theirs a moment later.
    runFor(300ms);
    for (const auto& step : steps) {
        if (step.size() > 2 && step.front() == '<' && step.back() == '>')
            run({ "xdotool", "key", "--clearmodifiers", step.substr(1, step.size() - 2) });
        else
            run({ "xdotool", "type", "--delay", "15", step });
    }
}

// The test's process and the Corvala it runs share the private home that
// the test runner gives them, so Corvala's own locations are the test's too.
std::filesystem::path dataFolder()
{
    return Paths::data();
}

std::filesystem::path defaultsFile()
{
    return Paths::userDefaults();
}

void saveHostedAddress(const std::string& address)
{
    writeFile(defaultsFile(), "[Corvala]\naddress=" + address + "\n", 0600);
}

Package::Package(std::optional<std::string> launcher)
{
    const auto bin = folder.path() / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(CORVALA_TEST_EXECUTABLE, bin / "corvala");
    makeShellPackage(folder.path() / "share/corvala", launcher);
}

Process::Process(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &m_pid, &error)) {
        ADD_FAILURE() << error->message;
        return;
    }
    m_state = std::make_shared<State>();
    g_child_watch_add_full(
        G_PRIORITY_DEFAULT, m_pid,
        [](GPid pid, int status, gpointer data) {
            auto& state = *static_cast<std::shared_ptr<State>*>(data);
            state->status = status;
            state->ended = true;
            g_spawn_close_pid(pid);
        },
        new std::shared_ptr<State>(m_state), [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
}

Process::~Process()
{
    if (ended())
        return;
    // A test that failed half-way must not leave a launcher behind.
    ::kill(m_pid, SIGTERM);
    if (!waitForEnd(15s)) {
        ::kill(m_pid, SIGKILL);
        waitForEnd(5s);
    }
}

bool Process::waitForEnd(std::chrono::milliseconds timeout)
{
    return runUntil([&] { return ended(); }, timeout);
}

bool Process::succeeded() const
{
    return m_state && m_state->ended && WIFEXITED(m_state->status) && WEXITSTATUS(m_state->status) == 0;
}

void Process::signal(int number)
{
    if (!ended())
        ::kill(m_pid, number);
}

} // namespace corvala::testing
