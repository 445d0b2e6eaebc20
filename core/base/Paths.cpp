/*
 * Computes each location by joining fixed names onto a root: the package's resources or the user's
 * data, config or cache home. The root functions take the test override when there is one, and
 * otherwise the executable's own place or GLib's answer. The paths are built anew on each call, so
 * an override placed later still takes effect. The system's default files alone come from GLib's
 * list, whatever the override.
 */
#include "core/base/Paths.h"

#include "core/base/Product.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <system_error>

namespace corvala::Paths {

namespace {

// The folders that every location is computed from, when a test gives them.
// Otherwise the user's folders come from GLib, which reads each XDG variable
// at the first use of its folder.
struct Roots {
    std::filesystem::path resources;
    std::filesystem::path dataHome;
    std::filesystem::path configHome;
    std::filesystem::path cacheHome;
};

std::filesystem::path executableResources()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without its own location the application cannot find its package: a
    // programming or packaging error, not something a user can act on.
    if (error || executable.empty())
        std::abort();
    // Two steps up from the executable: /opt/corvala/bin/corvala gives /opt/corvala/share/corvala.
    return (executable.parent_path().parent_path() / "share" / "corvala").lexically_normal();
}

std::filesystem::path userFolder(const char* folder)
{
    // An empty root would turn the paths below it into relative ones, resolved against the working
    // directory.
    if (!folder || !*folder)
        std::abort();
    return std::filesystem::path(folder);
}

std::optional<Roots> overridden;

std::filesystem::path resourcesRoot()
{
    if (overridden)
        return overridden->resources;
    // Read once and kept; with an override in place the executable's link is not read at all.
    static const std::filesystem::path computed = executableResources();
    return computed;
}

std::filesystem::path dataHome()
{
    return overridden ? overridden->dataHome : userFolder(g_get_user_data_dir());
}

std::filesystem::path configHome()
{
    return overridden ? overridden->configHome : userFolder(g_get_user_config_dir());
}

std::filesystem::path cacheHome()
{
    return overridden ? overridden->cacheHome : userFolder(g_get_user_cache_dir());
}

} // namespace

std::filesystem::path resources()
{
    return resourcesRoot();
}
std::filesystem::path app()
{
    return resources() / "app";
}
std::filesystem::path php()
{
    return resources() / "php/php";
}
std::filesystem::path postgres()
{
    return resources() / "postgres/bin";
}
std::filesystem::path data()
{
    return dataHome() / Product::folderName;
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
std::filesystem::path webData()
{
    return data() / "web";
}
std::filesystem::path webCache()
{
    return cacheHome() / Product::folderName / "web";
}
std::filesystem::path userDefaults()
{
    return configHome() / Product::folderName / "defaults.ini";
}
std::vector<std::filesystem::path> systemDefaults()
{
    // GLib's list ends with a null pointer, and its order is kept; the files named here may not
    // exist.
    std::vector<std::filesystem::path> files;
    for (const char* const* folder = g_get_system_config_dirs(); folder && *folder; ++folder)
        files.push_back(std::filesystem::path(*folder) / Product::folderName / "defaults.ini");
    return files;
}

bool carriesApp()
{
    // With the error code given, a failed lookup answers false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(app() / "bin/desktop.php", error);
}

void overrideRootsForTesting(const std::filesystem::path& resources, const std::filesystem::path& dataHome)
{
    overridden = Roots { resources, dataHome, dataHome / "config", dataHome / "cache" };
}

} // namespace corvala::Paths
