#include "core/base/UserDefaults.h"
#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace Paths = corvala::Paths;
namespace UserDefaults = corvala::UserDefaults;
using corvala::testing::TemporaryFolder;

TEST(UserDefaults, StoresReadsAndRemovesStringsInAPrivateFile)
{
    TemporaryFolder home;
    corvala::testing::ScopedEnvironment environment;
    environment.set("XDG_CONFIG_HOME", home.path().c_str());
    // GLib caches the config folder; the test runs in its own process (ctest).
    if (std::string(g_get_user_config_dir()) != home.path().string())
        GTEST_SKIP() << "config folder already cached in this process";

    EXPECT_EQ(UserDefaults::string("address"), std::nullopt);
    UserDefaults::setString("address", "https://server.example/ with = and ; and \n newline");
    EXPECT_EQ(UserDefaults::string("address"), "https://server.example/ with = and ; and \n newline");
    struct stat info { };
    ASSERT_EQ(::stat((home.path() / "Corvala/defaults.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    UserDefaults::setString("frame", "1 2 3 4");
    UserDefaults::remove("address");
    EXPECT_EQ(UserDefaults::string("address"), std::nullopt);
    EXPECT_EQ(UserDefaults::string("frame"), "1 2 3 4");
}

// A test that places the user's folders of its own keeps its defaults there,
// away from the user's and from other tests'.
TEST(UserDefaults, FollowTheRootsATestPlaces)
{
    TemporaryFolder first;
    TemporaryFolder second;
    Paths::overrideRootsForTesting(first.path() / "package", first.path() / "support");
    UserDefaults::setString("address", "https://first.example/");
    EXPECT_TRUE(std::filesystem::is_regular_file(first.path() / "support/config/Corvala/defaults.ini"));

    Paths::overrideRootsForTesting(second.path() / "package", second.path() / "support");
    EXPECT_EQ(UserDefaults::string("address"), std::nullopt);
    UserDefaults::setString("address", "https://second.example/");

    Paths::overrideRootsForTesting(first.path() / "package", first.path() / "support");
    EXPECT_EQ(UserDefaults::string("address"), "https://first.example/");
}
