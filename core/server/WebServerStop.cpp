#include "core/server/WebServerStop.h"

#include <glib.h>

#include <charconv>
#include <csignal>
#include <string>
#include <string_view>

namespace corvala {

FileDescriptor webServerOf(const std::filesystem::path& serverFolder)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(serverFolder, error);
    if (error)
        return {};
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents((folder / "php-fpm.pid").c_str(), &contents, &length, nullptr))
        return {};
    std::string_view text(contents, length);
    text = text.substr(0, text.find('\n'));
    pid_t pid = 0;
    const auto [end, parsed] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (parsed != std::errc() || end != text.data() + text.size() || pid <= 1)
        return {};

    // Opened before the checks, so that a signal can only reach the process checked.
    FileDescriptor process(pidfdOpen(pid));
    if (process.get() < 0)
        return {};
    const std::string proc = "/proc/" + std::to_string(pid);
    g_autofree char* workingFolder = g_file_read_link((proc + "/cwd").c_str(), nullptr);
    g_autofree char* executable = g_file_read_link((proc + "/exe").c_str(), nullptr);
    if (!workingFolder || std::filesystem::path(workingFolder) != folder || !executable
        || !std::filesystem::path(executable).filename().string().starts_with("php-fpm"))
        return {};
    // The process checked above is the one the descriptor holds only while
    // that one has not ended: its number is not reused before then.
    if (pidfdSignal(process.get(), 0) != 0)
        return {};
    return process;
}

bool stopLeftoverWebServer(const std::filesystem::path& serverFolder)
{
    FileDescriptor process = webServerOf(serverFolder);
    return process.get() >= 0 && pidfdSignal(process.get(), SIGTERM) == 0;
}

} // namespace corvala
