#include "core/base/Paths.h"

#include <glib.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <system_error>

namespace corvala::Paths {

namespace {

struct Roots {
    std::filesystem::path resources;
    std::filesystem::path app;
    std::filesystem::path php;
    std::filesystem::path postgres;
    std::filesystem::path data;
};

Roots makeRoots(const std::filesystem::path& resources, const std::filesystem::path& applicationSupport)
{
    return Roots {
        resources,
        resources / "app",
        resources / "php/php",
        resources / "postgres/bin",
        applicationSupport / "Corvala",
    };
}

std::filesystem::path executableResources()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without its own location the application cannot find its package: a
    // programming or packaging error, not something a user can act on.
    if (error || executable.empty())
        std::abort();
    return (executable.parent_path().parent_path() / "share" / "corvala").lexically_normal();
}

std::filesystem::path applicationSupportFolder()
{
    const char* dataHome = g_get_user_data_dir();
    if (!dataHome || !*dataHome)
        std::abort();
    return std::filesystem::path(dataHome);
}

std::optional<Roots> overridden;

const Roots& roots()
{
    if (overridden)
        return *overridden;
    static const Roots computed = makeRoots(executableResources(), applicationSupportFolder());
    return computed;
}

} // namespace

std::filesystem::path resources()
{
    return roots().resources;
}
std::filesystem::path app()
{
    return roots().app;
}
std::filesystem::path php()
{
    return roots().php;
}
std::filesystem::path postgres()
{
    return roots().postgres;
}
std::filesystem::path data()
{
    return roots().data;
}
std::filesystem::path logs()
{
    return data() / "logs";
}
std::filesystem::path backups()
{
    return data() / "backups";
}
std::filesystem::path settings()
{
    return data() / "settings.env";
}

bool carriesApp()
{
    std::error_code error;
    return std::filesystem::exists(app() / "bin/desktop.php", error);
}

void overrideRootsForTesting(const std::filesystem::path& resources, const std::filesystem::path& applicationSupport)
{
    overridden = makeRoots(resources, applicationSupport);
}

} // namespace corvala::Paths
