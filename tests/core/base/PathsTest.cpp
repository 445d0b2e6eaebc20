/*
 * Checks where each folder and file is placed, first below the XDG folders GLib reports, then
 * below roots the tests set. Those roots are shared by the whole process and stay set after a test
 * ends, which is why the XDG test comes before the others. The last test asks about the disk
 * itself: whether something is at the launcher's path in the package.
 */
#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace Paths = corvala::Paths;
using corvala::testing::TemporaryFolder;

// Before any test places roots of its own: the user's XDG folders.
TEST(Paths, NamesTheUsersFoldersBelowTheirXdgHomes)
{
    TemporaryFolder home;
    corvala::testing::ScopedEnvironment environment;
    environment.set("XDG_DATA_HOME", (home.path() / "data").c_str());
    environment.set("XDG_CONFIG_HOME", (home.path() / "config").c_str());
    environment.set("XDG_CACHE_HOME", (home.path() / "cache").c_str());
    // GLib caches each folder at its first use; the test runs in its own process (ctest).
    if (std::string(g_get_user_data_dir()) != (home.path() / "data").string()
        || std::string(g_get_user_config_dir()) != (home.path() / "config").string()
        || std::string(g_get_user_cache_dir()) != (home.path() / "cache").string())
        GTEST_SKIP() << "the user's folders were already cached in this process";

    // "Corvala" is added below each XDG folder, so data, cache and settings stay apart from other
    // programs' files.
    EXPECT_EQ(Paths::data(), home.path() / "data/Corvala");
    EXPECT_EQ(Paths::settings(), home.path() / "data/Corvala/settings.env");
    EXPECT_EQ(Paths::webData(), home.path() / "data/Corvala/web");
    EXPECT_EQ(Paths::webCache(), home.path() / "cache/Corvala/web");
    EXPECT_EQ(Paths::userDefaults(), home.path() / "config/Corvala/defaults.ini");
    // Compared with resources() and not a fixed path, as this test sets no package root.
    EXPECT_EQ(Paths::app(), Paths::resources() / "app");
}

TEST(Paths, NamesEveryLocationBelowTheRootsATestPlaces)
{
    // The first root is the package, the second stands for the data home. The cache and config
    // homes become its subfolders "cache" and "config", so one temporary folder can hold all
    // three.
    Paths::overrideRootsForTesting("/pkg/share/corvala", "/home/u/data home");
    EXPECT_EQ(Paths::resources(), "/pkg/share/corvala");
    EXPECT_EQ(Paths::app(), "/pkg/share/corvala/app");
    EXPECT_EQ(Paths::php(), "/pkg/share/corvala/php/php");
    EXPECT_EQ(Paths::postgres(), "/pkg/share/corvala/postgres/bin");
    EXPECT_EQ(Paths::data(), "/home/u/data home/Corvala");
    EXPECT_EQ(Paths::logs(), "/home/u/data home/Corvala/logs");
    EXPECT_EQ(Paths::backups(), "/home/u/data home/Corvala/backups");
    EXPECT_EQ(Paths::settings(), "/home/u/data home/Corvala/settings.env");
    EXPECT_EQ(Paths::webData(), "/home/u/data home/Corvala/web");
    EXPECT_EQ(Paths::webCache(), "/home/u/data home/cache/Corvala/web");
    EXPECT_EQ(Paths::userDefaults(), "/home/u/data home/config/Corvala/defaults.ini");
}

TEST(Paths, CarriesAppWhenAnythingIsAtTheLauncherPath)
{
    TemporaryFolder package;
    Paths::overrideRootsForTesting(package.path(), package.path() / "home");
    EXPECT_FALSE(Paths::carriesApp());
    std::filesystem::create_directories(package.path() / "app/bin");
    // The parent folders alone do not count; the last part of the path must be there.
    EXPECT_FALSE(Paths::carriesApp());
    std::filesystem::create_directories(package.path() / "app/bin/desktop.php");
    EXPECT_TRUE(Paths::carriesApp()) << "a folder counts";
    // The folder has to go first, since a file is written at the same path next.
    std::filesystem::remove(package.path() / "app/bin/desktop.php");
    // Mode 0000 tells a check that something is there from one that tries to open it.
    corvala::testing::writeFile(package.path() / "app/bin/desktop.php", "", 0000);
    EXPECT_TRUE(Paths::carriesApp()) << "an unreadable file counts";
}
