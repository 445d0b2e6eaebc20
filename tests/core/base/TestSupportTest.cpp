#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using corvala::testing::TemporaryFolder;

// Test packages link to system folders (postgres/bin, php/php); cleaning up
// a temporary folder must leave what those links point at as it was.
TEST(TemporaryFolder, CleanupLeavesLinkedFoldersOutsideAlone)
{
    TemporaryFolder outside;
    const auto target = outside.path() / "system";
    std::filesystem::create_directories(target);
    ::chmod(target.c_str(), 0755);
    {
        TemporaryFolder package;
        std::filesystem::create_directories(package.path() / "postgres");
        std::filesystem::create_directory_symlink(target, package.path() / "postgres/bin");
        std::filesystem::create_directories(package.path() / "locked");
        ::chmod((package.path() / "locked").c_str(), 0500);
    }
    struct stat info { };
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}
