#include "core/base/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace UserDefaults = corvala::UserDefaults;

TEST(UserDefaults, StoresReadsAndRemovesStringsInAPrivateFile)
{
    corvala::testing::TemporaryFolder home;
    g_setenv("XDG_CONFIG_HOME", home.path().c_str(), TRUE);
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
