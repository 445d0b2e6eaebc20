#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <sys/types.h>

namespace corvala::testing {

// A temporary folder that is removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Sets or unsets environment variables (LANG, TZ, XDG_*) for one test and
// gives each its earlier value back when the guard ends, however the test
// ends: an assertion that returns early leaves the environment as it found it.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    // A null value unsets the variable.
    void set(const char* name, const char* value);

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

// Runs the default main context until the condition holds or the time is up;
// answers whether the condition held.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Runs the default main context for the given time.
void runFor(std::chrono::milliseconds duration);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& text, int mode = 0644);
// The permission bits of a file or folder (07777), or -1 when it does not exist.
int modeOf(const std::filesystem::path& path);

// Lays out a package's resources folder (share/corvala) whose PHP, php/php, is
// /bin/sh, so that a shell script stands in for the launcher; with a launcher,
// it is written as app/bin/desktop.php.
void makeShellPackage(const std::filesystem::path& resources, const std::optional<std::string>& launcher);

// A port on 127.0.0.1 that nobody listens on at the moment, as the kernel hands it out.
int freePort();
// Whether a process exists and has not ended; a zombie that nobody reaps has ended.
bool processAlive(pid_t pid);

} // namespace corvala::testing
