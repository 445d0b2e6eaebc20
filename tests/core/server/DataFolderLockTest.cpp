/*
 * Tests that a data folder has one holder at a time, whether the rival is another process or
 * another DataFolderLock in this one, and that the lock comes free when its holder goes. The other
 * processes are flock(1) runs on the same lock file, so that tool has to be on the search path.
 */
#include "core/server/DataFolderLock.h"
#include "tests/support/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace corvala {
namespace {

using namespace std::chrono_literals;
using testing::modeOf;
using testing::runUntil;
using testing::TemporaryFolder;
using testing::writeFile;

// Whether another process can take the lock now: flock(1) answers 75 when
// it cannot.
int otherProcessTakes(const std::filesystem::path& file)
{
    // Kept in a variable because argv only points into it. The child runs true once it has the
    // lock, so 0 means it was taken, and the lock goes again when the child exits. -1 means the
    // child did not start or was ended by a signal.
    const std::string path = file.string();
    const char* argv[] = { "flock", "-n", "-E", "75", path.c_str(), "true", nullptr };
    int status = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status, &error))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DataFolderLock, OneHolderAtATimeAcrossProcesses)
{
    TemporaryFolder folder;
    const auto data = folder.path() / "home with space/Corvala";
    const auto file = data / DataFolderLock::fileName;
    {
        DataFolderLock first;
        EXPECT_EQ(first.take(data), DataFolderLock::Outcome::Held) << "the folder is made when missing";
        EXPECT_TRUE(first.held());
        EXPECT_EQ(modeOf(data), 0700);
        EXPECT_EQ(modeOf(file), 0600);
        EXPECT_EQ(first.take(data), DataFolderLock::Outcome::Held) << "taken again by its holder";
        EXPECT_EQ(otherProcessTakes(file), 75) << "another process cannot take it";
        DataFolderLock second;
        EXPECT_EQ(second.take(data), DataFolderLock::Outcome::HeldElsewhere) << "nor another hold in this one";
        EXPECT_FALSE(second.held());
    }
    EXPECT_EQ(otherProcessTakes(file), 0) << "let go with its holder";
}

// The kernel lets go of the lock when its holder ends, however it ends.
TEST(DataFolderLock, KilledHolderLeavesItFree)
{
    TemporaryFolder folder;
    const auto data = folder.path() / "Corvala";
    // Made by hand, since the shell opens the lock file before take() runs and a redirection
    // creates no folders.
    std::filesystem::create_directories(data);
    const auto file = (data / DataFolderLock::fileName).string();
    const auto marker = (folder.path() / "holding").string();
    // The shell takes the lock on its descriptor 9 and becomes the sleep,
    // which holds it until it is killed.
    const std::string hold = "exec 9>'" + file + "' && flock -n 9 && echo > '" + marker + "' && exec sleep 30";
    const char* argv[] = { "sh", "-c", hold.c_str(), nullptr };
    GPid holder = 0;
    // The child must be left unreaped for the child watch below to collect its end. Because of the
    // exec, the process id is that of the sleep holding the lock, so the kill reaches the holder
    // itself.
    ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
        nullptr, nullptr, &holder, nullptr));
    bool ended = false;
    g_child_watch_add(
        holder, [](GPid, gint, gpointer flag) { *static_cast<bool*>(flag) = true; }, &ended);
    // The marker is written only after flock succeeded. Without this wait take() could run first
    // and win the lock.
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(marker); }));

    DataFolderLock lock;
    EXPECT_EQ(lock.take(data), DataFolderLock::Outcome::HeldElsewhere);
    ::kill(holder, SIGKILL);
    // Sending the signal does not wait for the process to end, so the lock is tried again only
    // once the watch has seen the end.
    ASSERT_TRUE(runUntil([&] { return ended; }));
    g_spawn_close_pid(holder);
    EXPECT_EQ(lock.take(data), DataFolderLock::Outcome::Held);
}

TEST(DataFolderLock, FolderThatCannotBeMadeIsUnavailable)
{
    TemporaryFolder folder;
    // A plain file in the place of a parent folder makes the creation fail whatever rights the
    // test runs with.
    writeFile(folder.path() / "file", "not a folder");
    DataFolderLock lock;
    EXPECT_EQ(lock.take(folder.path() / "file/Corvala"), DataFolderLock::Outcome::Unavailable);
    EXPECT_FALSE(lock.held());
}

} // namespace
} // namespace corvala
