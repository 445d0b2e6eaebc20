/*
 * Plays engine events against a DownloadTracker and checks what the window would show at the end.
 * A download starts under an id, gets either a destination or an error in place of a folder, may
 * fail, and is closed by finished, which hands back the file only when a destination was chosen
 * and no failure came. Further tests cover separate ids, free file names, and the order of reveal
 * steps.
 */
#include "core/browser/DownloadTracker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace corvala;

namespace {

const std::filesystem::path folder = "/home/user/Downloads";

// What the engine reports about one download, in order.
enum class Event {
    Destination,
    NoFolder,
    Failed,
    Finished,
};

struct TrackerCase {
    const char* name;
    std::vector<Event> events;
    // The failure the window shows, if any.
    std::optional<DownloadFailure> failure;
    // The file shown at the end, if any.
    std::optional<std::filesystem::path> shown;
};

void PrintTo(const TrackerCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadTracking : public ::testing::TestWithParam<TrackerCase> { };

TEST_P(DownloadTracking, OneRecordFromStartToEnd)
{
    const TrackerCase& c = GetParam();
    DownloadTracker tracker;
    const DownloadTracker::Id id = 7;
    // The events below need a tracked id, so a refused start ends the test here.
    ASSERT_TRUE(tracker.start(id));
    std::optional<DownloadFailure> failure;
    std::optional<std::filesystem::path> shown;
    for (Event event : c.events) {
        switch (event) {
        case Event::Destination: {
            // The predicate answers whether a path is taken; false for all paths keeps the
            // suggested name as it is.
            const auto destination = tracker.chooseDestination(id, "report.pdf", folder, [](const auto&) { return false; });
            ASSERT_TRUE(destination);
            EXPECT_EQ(destination.value(), folder / "report.pdf");
            break;
        }
        case Event::NoFolder:
            // An error instead of a folder yields no destination, but its text is kept for a later
            // failure.
            EXPECT_FALSE(tracker.chooseDestination(id, "report.pdf", Error { "No download folder" }));
            break;
        case Event::Failed:
            failure = tracker.failed(id, "Connection reset");
            break;
        case Event::Finished:
            shown = tracker.finished(id);
            // Finishing drops the record even when there is no file to show.
            EXPECT_FALSE(tracker.isTracked(id));
            break;
        }
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(shown, c.shown);
}

const DownloadFailure reset { "The download did not finish", "Connection reset" };
// Each Failed event passes "Connection reset", so seeing this detail instead proves that the
// folder's earlier error outranks the engine's.
const DownloadFailure noFolder { "The download did not finish", "No download folder" };
using E = Event;

INSTANTIATE_TEST_SUITE_P(Table, DownloadTracking,
    ::testing::Values(TrackerCase { "FinishedIsShown", { E::Destination, E::Finished }, std::nullopt, folder / "report.pdf" },
        TrackerCase { "FailedThenFinishedIsNotShown", { E::Destination, E::Failed, E::Finished }, reset, std::nullopt },
        TrackerCase { "NoFolderGivesTheFoldersReason", { E::NoFolder, E::Failed, E::Finished }, noFolder, std::nullopt },
        TrackerCase { "FinishedWithoutDestinationShowsNothing", { E::Finished }, std::nullopt, std::nullopt },
        TrackerCase { "AFailureWithoutDestinationSaysTheError", { E::Failed, E::Finished }, reset, std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DownloadTracking, EachDownloadHasItsOwnRecordAndATrackedOneIsNotStartedTwice)
{
    DownloadTracker tracker;
    const auto never = [](const std::filesystem::path&) { return false; };
    EXPECT_TRUE(tracker.start(1));
    EXPECT_FALSE(tracker.start(1));
    EXPECT_TRUE(tracker.start(2));
    ASSERT_TRUE(tracker.chooseDestination(1, "a.txt", folder, never));
    ASSERT_TRUE(tracker.chooseDestination(2, "b.txt", folder, never));
    // An empty engine reason stays empty as the detail. The failure of 2 must not touch 1, which
    // still returns its file below.
    EXPECT_EQ(tracker.failed(2, "").detail, "");
    EXPECT_EQ(tracker.finished(2), std::nullopt);
    EXPECT_EQ(tracker.finished(1), folder / "a.txt");
    // Once ended, the identity may be a new download's.
    EXPECT_TRUE(tracker.start(1));
    // No destination was chosen this time, so a value here would mean that a.txt was carried over
    // from the earlier record.
    EXPECT_EQ(tracker.finished(1), std::nullopt);
}

TEST(DownloadTracking, TheDestinationIsAFreeNameInTheFolder)
{
    DownloadTracker tracker;
    tracker.start(1);
    const std::set<std::filesystem::path> taken { folder / "report.pdf", folder / "report 2.pdf" };
    // The leading "../" is dropped, so the file stays in the folder. Then "report.pdf" and "report
    // 2.pdf" are both taken, and the number goes on to 3.
    const auto destination = tracker.chooseDestination(1, "../report.pdf", folder, [&](const auto& path) { return taken.contains(path); });
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination.value(), folder / "report 3.pdf");
    EXPECT_EQ(tracker.finished(1), folder / "report 3.pdf");
}

struct RevealCase {
    const char* name;
    Reveal::Step step;
    bool succeeded;
    Reveal::Step next;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const RevealCase& c, std::ostream* os)
{
    *os << c.name;
}

class RevealOrder : public ::testing::TestWithParam<RevealCase> { };

TEST_P(RevealOrder, TheFileManagerFirstThenTheFolder)
{
    EXPECT_EQ(Reveal::next(GetParam().step, GetParam().succeeded), GetParam().next);
}

using S = Reveal::Step;

// Done leads to itself, so one call too many does not start the sequence again.
INSTANTIATE_TEST_SUITE_P(Table, RevealOrder,
    ::testing::Values(RevealCase { "FileManagerShowedIt", S::ShowInFileManager, true, S::Done },
        RevealCase { "NoFileManagerOpensTheFolder", S::ShowInFileManager, false, S::OpenFolder },
        RevealCase { "FolderOpened", S::OpenFolder, true, S::Done }, RevealCase { "FolderDidNotOpen", S::OpenFolder, false, S::Done },
        RevealCase { "DoneStaysDone", S::Done, false, S::Done }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RevealOrder, StartsWithTheFileManagerAndNamesTheFileAndItsFolder)
{
    EXPECT_EQ(Reveal::first, S::ShowInFileManager);
    const auto addresses = Reveal::addressesOf("/home/user/Downloads/a b.txt");
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->file, "file:///home/user/Downloads/a%20b.txt");
    EXPECT_EQ(addresses->folder, "file:///home/user/Downloads");
    // A path that is not absolute has no file address, so nothing is returned.
    EXPECT_FALSE(Reveal::addressesOf("relative/a.txt"));
}

} // namespace
