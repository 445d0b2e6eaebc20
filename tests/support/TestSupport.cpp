#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace corvala::testing {

TemporaryFolder::TemporaryFolder()
{
    g_autoptr(GError) error = nullptr;
    g_autofree char* made = g_dir_make_tmp("corvala-test-XXXXXX", &error);
    if (!made)
        throw std::runtime_error(error->message);
    m_path = made;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    // Tests make read-only folders; give write access back so removal works.
    // Only real folders inside: a link to a system folder (a package's
    // postgres/bin, say) must never have its target's mode changed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored); it != std::filesystem::recursive_directory_iterator();
         it.increment(ignored)) {
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::directory)
            ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(m_path.c_str(), 0700);
    std::filesystem::remove_all(m_path, ignored);
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            g_setenv(name.c_str(), value->c_str(), TRUE);
        else
            g_unsetenv(name.c_str());
    }
}

void ScopedEnvironment::set(const char* name, const char* value)
{
    // The value from before the guard's first change is the one given back.
    if (!m_saved.count(name)) {
        const char* before = g_getenv(name);
        m_saved[name] = before ? std::optional<std::string>(before) : std::nullopt;
    }
    if (value)
        g_setenv(name, value, TRUE);
    else
        g_unsetenv(name);
}

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const gint64 deadline = g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    while (!condition()) {
        if (g_get_monotonic_time() >= deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    return true;
}

void runFor(std::chrono::milliseconds duration)
{
    runUntil([] { return false; }, duration);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text, int mode)
{
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

void makeShellPackage(const std::filesystem::path& resources, const std::optional<std::string>& launcher)
{
    std::filesystem::create_directories(resources / "php");
    std::filesystem::create_symlink("/bin/sh", resources / "php/php");
    if (launcher)
        writeFile(resources / "app/bin/desktop.php", *launcher, 0755);
}

int modeOf(const std::filesystem::path& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

int freePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!bound)
        throw std::runtime_error("no free port");
    return ntohs(address.sin_port);
}

bool processAlive(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat))
        return false;
    // The state follows the command name, which may itself hold parentheses.
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

} // namespace corvala::testing
