#pragma once

// What the end-to-end tests share: the built Corvala in a package of its own,
// run as a process whose end the main loop notices, and its windows found and
// driven through the test's X server as a user drives them.
#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::testing {

// Runs a command to its end; answers its standard output, or nothing when it failed.
std::optional<std::string> run(const std::vector<std::string>& command);

// The visible X windows whose title is exactly the text.
std::vector<std::string> windowsNamed(const std::string& title);
bool hasWindow(const std::string& title);

// Focuses the window with the title, waiting for it to show first, then sends
// each step: names in angle brackets (<Tab>, <Return>, <ctrl+r>) are pressed,
// any other text is typed.
void drive(const std::string& title, const std::vector<std::string>& steps);

// Corvala's data folder and user defaults for the test's private home.
std::filesystem::path dataFolder();
std::filesystem::path defaultsFile();
void saveHostedAddress(const std::string& address);

// A package in a temporary folder with a copy of the built binary, so that
// Corvala finds its resources beside it: bin/corvala and share/corvala. In
// local mode the launcher is a shell script that /bin/sh runs in PHP's place.
class Package {
public:
    explicit Package(std::optional<std::string> launcher);
    std::filesystem::path executable() const { return folder.path() / "bin/corvala"; }

    TemporaryFolder folder;
};

// One running program, whose end the main loop notices. One still running at
// the end of the test gets SIGTERM, so that Corvala stops its launcher first,
// and SIGKILL when that does not end it.
class Process {
public:
    explicit Process(const std::vector<std::string>& command);
    explicit Process(const std::filesystem::path& executable)
        : Process(std::vector<std::string> { executable.string() })
    {
    }
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool ended() const { return !m_state || m_state->ended; }
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    // Whether it exited normally with status 0.
    bool succeeded() const;
    // The wait status, or -1 while it runs.
    int status() const { return m_state && m_state->ended ? m_state->status : -1; }
    void signal(int number);

private:
    struct State {
        bool ended = false;
        int status = 0;
    };
    GPid m_pid = 0;
    std::shared_ptr<State> m_state;
};

} // namespace corvala::testing
