#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace Paths = corvala::Paths;
using corvala::testing::TemporaryFolder;

TEST(Paths, NamesEveryLocationBelowTheTwoRoots)
{
    Paths::overrideRootsForTesting("/pkg/share/corvala", "/home/u/Application Support");
    EXPECT_EQ(Paths::resources(), "/pkg/share/corvala");
    EXPECT_EQ(Paths::app(), "/pkg/share/corvala/app");
    EXPECT_EQ(Paths::php(), "/pkg/share/corvala/php/php");
    EXPECT_EQ(Paths::postgres(), "/pkg/share/corvala/postgres/bin");
    EXPECT_EQ(Paths::data(), "/home/u/Application Support/Corvala");
    EXPECT_EQ(Paths::logs(), "/home/u/Application Support/Corvala/logs");
    EXPECT_EQ(Paths::backups(), "/home/u/Application Support/Corvala/backups");
    EXPECT_EQ(Paths::settings(), "/home/u/Application Support/Corvala/settings.env");
}

TEST(Paths, CarriesAppWhenAnythingIsAtTheLauncherPath)
{
    TemporaryFolder package;
    Paths::overrideRootsForTesting(package.path(), package.path() / "home");
    EXPECT_FALSE(Paths::carriesApp());
    std::filesystem::create_directories(package.path() / "app/bin");
    EXPECT_FALSE(Paths::carriesApp());
    std::filesystem::create_directories(package.path() / "app/bin/desktop.php");
    EXPECT_TRUE(Paths::carriesApp()) << "a folder counts";
    std::filesystem::remove(package.path() / "app/bin/desktop.php");
    corvala::testing::writeFile(package.path() / "app/bin/desktop.php", "", 0000);
    EXPECT_TRUE(Paths::carriesApp()) << "an unreadable file counts";
}
