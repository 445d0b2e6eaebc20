#include "core/base/PrivateFolders.h"
#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace PrivateFolders = corvala::PrivateFolders;
using corvala::testing::modeOf;
using corvala::testing::TemporaryFolder;
using corvala::testing::writeFile;

namespace {

void makeFolder(const std::filesystem::path& folder, int mode)
{
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), mode);
}

} // namespace

// Folders and files that an earlier run, an older version or a loose umask
// left open are brought back to private modes at start; what is already
// private stays as it is, and what is missing is made private.
TEST(PrivateFolders, BringsTheDataTheWebDataAndTheCacheBackToPrivateModes)
{
    TemporaryFolder home;
    corvala::Paths::overrideRootsForTesting(home.path() / "package", home.path() / "data");
    const auto data = corvala::Paths::data();
    const auto web = corvala::Paths::webData();
    const auto cache = corvala::Paths::webCache();
    makeFolder(data, 0755);
    makeFolder(web, 0755);
    makeFolder(web / "storage", 0755);
    makeFolder(web / "mediakeys", 0775);
    writeFile(web / "cookies.sqlite", "", 0644);
    writeFile(web / "storage" / "salt", "x", 0644);
    makeFolder(cache / "WebKitCache", 0755);
    writeFile(cache / "hsts-storage.sqlite", "", 0644);
    makeFolder(data / "logs", 0750);

    PrivateFolders::secureUserData();

    struct Case {
        std::filesystem::path path;
        int mode;
    };
    const Case cases[] = {
        { data, 0700 },
        { web, 0700 },
        { web / "storage", 0700 },
        { web / "mediakeys", 0700 },
        { web / "cookies.sqlite", 0600 },
        { cache, 0700 },
        { cache / "WebKitCache", 0700 },
        { cache / "hsts-storage.sqlite", 0600 },
        // Only the web folders' own entries: the rest of the data folder
        // belongs to the server, which keeps its own modes.
        { web / "storage" / "salt", 0644 },
        { data / "logs", 0750 },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(modeOf(entry.path), entry.mode) << entry.path;
}

TEST(PrivateFolders, MakesWhatIsMissingPrivateAndTheCookieFileEmpty)
{
    TemporaryFolder home;
    corvala::Paths::overrideRootsForTesting(home.path() / "package", home.path() / "data");
    PrivateFolders::secureUserData();
    EXPECT_EQ(modeOf(corvala::Paths::data()), 0700);
    EXPECT_EQ(modeOf(corvala::Paths::webData()), 0700);
    EXPECT_EQ(modeOf(corvala::Paths::webCache()), 0700);
    EXPECT_EQ(modeOf(corvala::Paths::webData() / "cookies.sqlite"), 0600);
    EXPECT_EQ(std::filesystem::file_size(corvala::Paths::webData() / "cookies.sqlite"), 0u);

    // A second start changes nothing and keeps what the cookie store holds.
    writeFile(corvala::Paths::webData() / "cookies.sqlite", "kept", 0600);
    PrivateFolders::secureUserData();
    EXPECT_EQ(corvala::testing::readFile(corvala::Paths::webData() / "cookies.sqlite"), "kept");
}

// A link in place of a folder or the cookie file is not followed: changing
// modes through it would change a folder that is not Corvala's.
TEST(PrivateFolders, LeavesWhatALinkPointsAtAlone)
{
    TemporaryFolder home;
    const auto elsewhere = home.path() / "elsewhere";
    makeFolder(elsewhere, 0755);
    writeFile(elsewhere / "file", "", 0644);
    const auto folder = home.path() / "private";
    std::filesystem::create_symlink(elsewhere, folder);
    EXPECT_FALSE(PrivateFolders::ensure(folder));
    EXPECT_EQ(modeOf(elsewhere), 0755);

    const auto real = home.path() / "real";
    ASSERT_TRUE(PrivateFolders::ensure(real));
    std::filesystem::create_symlink(elsewhere / "file", real / "cookies.sqlite");
    std::filesystem::create_directory_symlink(elsewhere, real / "storage");
    PrivateFolders::tightenEntries(real);
    PrivateFolders::ensureFile(real / "cookies.sqlite");
    EXPECT_EQ(modeOf(elsewhere / "file"), 0644);
    EXPECT_EQ(modeOf(elsewhere), 0755);
}
