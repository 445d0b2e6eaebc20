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

namespace {

class BrokenDefaults : public ::testing::Test {
protected:
    void SetUp() override { Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support"); }
    std::filesystem::path file() const { return Paths::userDefaults(); }
    std::string errorLog() const { return corvala::testing::readFile(Paths::logs() / "desktop-errors.log"); }

    TemporaryFolder root;
};

// A line GKeyFile refuses before the address once lost the address and the
// sign-in hosts, and the next frame save wrote the file anew with the frame
// alone.
TEST_F(BrokenDefaults, AreReadWhereTheyCanBeAndNeverWrittenOver)
{
    const std::string broken = "[Corvala]\nthis line is no key\naddress=https://books.example/\nsignInHosts=https://login.example.com/\n";
    corvala::testing::writeFile(file(), broken, 0600);
    EXPECT_EQ(UserDefaults::string("address"), "https://books.example/");
    EXPECT_EQ(UserDefaults::string("signInHosts"), "https://login.example.com/");
    EXPECT_EQ(UserDefaults::string("frame.Corvala"), std::nullopt);

    ASSERT_TRUE(UserDefaults::setString("frame.Corvala", "1 2 3 4"));
    EXPECT_EQ(corvala::testing::readFile(file()), broken + "frame.Corvala=1 2 3 4\n");
    ASSERT_TRUE(UserDefaults::setString("address", "https://other.example/"));
    ASSERT_TRUE(UserDefaults::remove("signInHosts"));
    EXPECT_EQ(
        corvala::testing::readFile(file()), "[Corvala]\nthis line is no key\naddress=https://other.example/\nframe.Corvala=1 2 3 4\n");
    EXPECT_EQ(corvala::testing::modeOf(file()), 0600);

    // Said once in the error log, however often the file is read.
    const std::string log = errorLog();
    EXPECT_NE(log.find("line 2 of " + file().string()), std::string::npos) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
}

TEST_F(BrokenDefaults, AFileThatCannotBeReadIsLeftAsItIsAndTheSaveSaysWhy)
{
    // A folder where the file should be cannot be read as a file.
    std::filesystem::create_directories(file());
    const auto saved = UserDefaults::setString("address", "https://books.example/");
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().description.find(file().string()), std::string::npos) << saved.error().description;
    EXPECT_TRUE(saved.error().description.ends_with(".")) << saved.error().description;
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_EQ(UserDefaults::string("address"), std::nullopt);
}

} // namespace
