#include "core/browser/DownloadList.h"
#include "core/browser/DownloadText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>

#include <string>
#include <vector>

using namespace corvala;

namespace {

// How one download goes, step by step, and what the list then says of it.
struct LifeCase {
    const char* name;
    std::vector<std::string> steps;
    DownloadState state;
    std::string status;
    // Whether its failure is told to the user (as the last failed() answered).
    bool toldFailure;
    bool removesPartial;
};

void PrintTo(const LifeCase& c, std::ostream* os)
{
    *os << c.name;
}

class DownloadLife : public ::testing::TestWithParam<LifeCase> { };

TEST_P(DownloadLife, EndsAsTheEngineAndTheUserSay)
{
    const LifeCase& c = GetParam();
    DownloadList list;
    const auto number = list.add(7, "report");
    bool told = false;
    for (const auto& step : c.steps) {
        if (step == "file")
            list.setFile(number, "/home/u/Downloads/report 2.pdf");
        else if (step == "made")
            list.madeFile(number);
        else if (step == "half")
            list.progressed(number, 1700000, 3400000);
        else if (step == "unknown")
            list.progressed(number, 1700000, std::nullopt);
        else if (step == "cancel")
            list.requestCancel(number);
        else if (step == "failed")
            told = list.failed(number).has_value();
        else if (step == "finished")
            list.finished(number);
        else
            FAIL() << step;
    }
    const DownloadEntry* entry = list.find(number);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->state, c.state);
    EXPECT_EQ(DownloadText::status(*entry), c.status);
    EXPECT_EQ(told, c.toldFailure);
    EXPECT_EQ(list.partialFile(number).has_value(), c.removesPartial);
    if (c.removesPartial) {
        EXPECT_EQ(*list.partialFile(number), "/home/u/Downloads/report 2.pdf");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadLife,
    ::testing::Values(LifeCase { "Started", {}, DownloadState::Running, "0 bytes", false, false },
        LifeCase { "Halfway", { "file", "made", "half" }, DownloadState::Running, "1.7 MB of 3.4 MB", false, false },
        LifeCase { "HalfwayOfUnknown", { "file", "made", "unknown" }, DownloadState::Running, "1.7 MB", false, false },
        LifeCase { "Finished", { "file", "made", "half", "finished" }, DownloadState::Finished, "Finished, 3.4 MB", false, false },
        LifeCase {
            "FinishedOfUnknownSize", { "file", "made", "unknown", "finished" }, DownloadState::Finished, "Finished, 1.7 MB", false, false },
        LifeCase { "CancelledByTheUser", { "file", "made", "half", "cancel", "failed", "finished" }, DownloadState::Cancelled, "Cancelled",
            false, true },
        LifeCase { "FailedMidway", { "file", "made", "half", "failed", "finished" }, DownloadState::Failed, "Failed", true, true },
        // Refused before any file was made (no folder, say), or failing on a
        // file that was there before: nothing is removed.
        LifeCase { "FailedWithoutAFile", { "failed", "finished" }, DownloadState::Failed, "Failed", true, false },
        LifeCase { "FailedOnAFileItDidNotMake", { "file", "failed", "finished" }, DownloadState::Failed, "Failed", true, false },
        LifeCase { "CancelAfterTheEndChangesNothing", { "file", "made", "half", "finished", "cancel", "failed" }, DownloadState::Finished,
            "Finished, 3.4 MB", false, false },
        LifeCase { "ProgressAfterTheEndIsIgnored", { "file", "made", "finished", "half" }, DownloadState::Finished, "Finished, 0 bytes",
            false, false }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DownloadList, NamesFollowTheDestinationAndTheOrderIsTheStartOrder)
{
    DownloadList list;
    const auto first = list.add(1, "report.pdf");
    const auto second = list.add(2, "");
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    list.setFile(second, "/home/u/Downloads/notes 3.txt");
    ASSERT_EQ(list.entries().size(), 2u);
    EXPECT_EQ(list.entries()[0].name, "report.pdf");
    EXPECT_EQ(list.entries()[1].name, "notes 3.txt");
    EXPECT_EQ(list.find(0), nullptr);
    EXPECT_EQ(list.find(3), nullptr);
    EXPECT_FALSE(list.requestCancel(3));
    EXPECT_FALSE(list.failed(3));
    EXPECT_EQ(list.finished(3), std::nullopt);
}

TEST(DownloadList, ASizeBelowWhatArrivedIsNoSize)
{
    DownloadList list;
    const auto number = list.add(1, "a");
    list.progressed(number, 5000, 4000);
    EXPECT_EQ(list.find(number)->expected, std::nullopt);
    EXPECT_EQ(DownloadText::status(*list.find(number)), "5.0 kB");
}

std::vector<DownloadEntry::Number> numbers(const std::vector<const DownloadEntry*>& entries)
{
    std::vector<DownloadEntry::Number> out;
    for (const auto* e : entries)
        out.push_back(e->number);
    return out;
}

TEST(DownloadList, EachWindowsBarListsItsDownloadsUntilItEmptiesAfterTheLastEnds)
{
    DownloadList list;
    int changes = 0;
    const auto token = list.observe([&] { ++changes; });
    const auto a = list.add(1, "a");
    const auto b = list.add(1, "b");
    const auto other = list.add(2, "c");
    EXPECT_EQ(numbers(list.inBar(1)), (std::vector<DownloadEntry::Number> { a, b }));
    EXPECT_EQ(numbers(list.inBar(2)), (std::vector<DownloadEntry::Number> { other }));
    EXPECT_TRUE(list.isRunningInBar(1));

    list.finished(a);
    EXPECT_TRUE(list.isRunningInBar(1));
    list.clearBar(1);
    EXPECT_EQ(numbers(list.inBar(1)), (std::vector<DownloadEntry::Number> { a, b })) << "one still runs: the bar stays whole";

    list.requestCancel(b);
    list.failed(b);
    EXPECT_FALSE(list.isRunningInBar(1));
    list.clearBar(1);
    EXPECT_TRUE(list.inBar(1).empty());
    EXPECT_EQ(numbers(list.inBar(2)), (std::vector<DownloadEntry::Number> { other })) << "another window's bar is its own";

    // A later download comes back alone; the run's list keeps them all.
    const auto d = list.add(1, "d");
    EXPECT_EQ(numbers(list.inBar(1)), (std::vector<DownloadEntry::Number> { d }));
    EXPECT_EQ(list.entries().size(), 4u);

    // A closed window's downloads stay listed, in no bar; 0 names no window.
    list.forgetOrigin(2);
    EXPECT_TRUE(list.inBar(2).empty());
    EXPECT_TRUE(list.inBar(0).empty());
    EXPECT_EQ(list.find(other)->origin, 0u);
    EXPECT_EQ(list.find(other)->state, DownloadState::Running);

    const int before = changes;
    EXPECT_GT(before, 0);
    list.unobserve(token);
    list.finished(d);
    EXPECT_EQ(changes, before);
}

TEST(DownloadList, AClosingWindowHandsWhatItsBarListsToAnotherWindowsBar)
{
    DownloadList list;
    const auto cleared = list.add(3, "earlier.csv");
    list.finished(cleared);
    list.clearBar(3);
    const auto dump = list.add(3, "item.sql.gz");
    const auto own = list.add(1, "report.pdf");

    list.handOver(3, 1);
    EXPECT_EQ(numbers(list.inBar(1)), (std::vector<DownloadEntry::Number> { dump, own })) << "in the order they started";
    EXPECT_TRUE(list.inBar(3).empty());
    EXPECT_TRUE(list.isRunningInBar(1));
    // One the bar had let go of stays out of every bar.
    EXPECT_FALSE(list.find(cleared)->inBar);

    // When the receiving window goes too, nothing names it.
    list.forgetOrigin(1);
    EXPECT_EQ(list.find(dump)->origin, 0u);

    // Handing over to no window is forgetting; nothing is taken from no window.
    const auto lone = list.add(4, "lone.txt");
    list.handOver(4, 0);
    EXPECT_EQ(list.find(lone)->origin, 0u);
    EXPECT_FALSE(list.find(lone)->inBar);
    const auto other = list.add(5, "other.txt");
    list.handOver(0, 5);
    EXPECT_EQ(numbers(list.inBar(5)), (std::vector<DownloadEntry::Number> { other }));
    EXPECT_EQ(list.find(lone)->origin, 0u);
}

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
    DownloadList list;
    const auto id = list.add(7, "report");
    std::optional<DownloadFailure> failure;
    std::optional<std::filesystem::path> shown;
    for (Event event : c.events) {
        switch (event) {
        case Event::Destination: {
            const auto destination = list.chooseDestination(id, "report.pdf", folder, [](const auto&) { return false; });
            ASSERT_TRUE(destination);
            EXPECT_EQ(destination.value(), folder / "report.pdf");
            break;
        }
        case Event::NoFolder:
            EXPECT_FALSE(list.chooseDestination(id, "report.pdf", Error { "No download folder" }));
            break;
        case Event::Failed:
            failure = list.failed(id, "Connection reset");
            break;
        case Event::Finished:
            shown = list.finished(id);
            EXPECT_TRUE(list.find(id)->ended);
            EXPECT_FALSE(list.isReserved(folder / "report.pdf")) << "an ended download holds no name";
            break;
        }
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(shown, c.shown);
    // The row says the same as the failure would have.
    EXPECT_EQ(list.find(id)->failure, c.failure);
}

const DownloadFailure reset { "The download did not finish", "Connection reset" };
const DownloadFailure noFolder { "The download did not finish", "No download folder" };
using E = Event;

INSTANTIATE_TEST_SUITE_P(Table, DownloadTracking,
    ::testing::Values(TrackerCase { "FinishedIsShown", { E::Destination, E::Finished }, std::nullopt, folder / "report.pdf" },
        TrackerCase { "FailedThenFinishedIsNotShown", { E::Destination, E::Failed, E::Finished }, reset, std::nullopt },
        TrackerCase { "NoFolderGivesTheFoldersReason", { E::NoFolder, E::Failed, E::Finished }, noFolder, std::nullopt },
        TrackerCase { "FinishedWithoutDestinationShowsNothing", { E::Finished }, std::nullopt, std::nullopt },
        TrackerCase { "AFailureWithoutDestinationSaysTheError", { E::Failed, E::Finished }, reset, std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DownloadTracking, EachDownloadHasItsOwnRecord)
{
    DownloadList list;
    const auto never = [](const std::filesystem::path&) { return false; };
    const auto first = list.add(1, "a");
    const auto second = list.add(1, "b");
    EXPECT_NE(first, second);
    ASSERT_TRUE(list.chooseDestination(first, "a.txt", folder, never));
    ASSERT_TRUE(list.chooseDestination(second, "b.txt", folder, never));
    EXPECT_EQ(list.failed(second, "")->detail, "");
    EXPECT_EQ(list.finished(second), std::nullopt);
    EXPECT_EQ(list.finished(first), folder / "a.txt");
    // The end is told once.
    EXPECT_EQ(list.finished(first), std::nullopt);
}

TEST(DownloadTracking, TheDestinationIsAFreeNameInTheFolder)
{
    DownloadList list;
    const auto id = list.add(1, "");
    const std::set<std::filesystem::path> taken { folder / "report.pdf", folder / "report 2.pdf" };
    const auto destination = list.chooseDestination(id, "../report.pdf", folder, [&](const auto& path) { return taken.contains(path); });
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination.value(), folder / "report 3.pdf");
    EXPECT_EQ(list.find(id)->name, "report 3.pdf");
    EXPECT_EQ(list.finished(id), folder / "report 3.pdf");
}

// Downloads of one name that start together, in every order of their
// choices and ends: each step is "c<n>" (download n chooses its destination),
// "f<n>" (it finishes: its file stays on disk), "x<n>" (it fails or is
// cancelled: its partial file is removed). The name each got is checked.
struct ReservationCase {
    const char* name;
    std::vector<std::string> steps;
    // The destination each download got, by its number from 1.
    std::vector<std::string> expected;
};

void PrintTo(const ReservationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Reservation : public ::testing::TestWithParam<ReservationCase> { };

TEST_P(Reservation, NoTwoRunningDownloadsShareADestination)
{
    const ReservationCase& c = GetParam();
    DownloadList list;
    std::set<std::filesystem::path> disk;
    const auto onDisk = [&](const std::filesystem::path& path) { return disk.contains(path); };
    std::vector<DownloadList::Number> numbers;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        numbers.push_back(list.add(1, "same.bin"));
    std::map<std::size_t, std::filesystem::path> chosen;
    for (const std::string& step : c.steps) {
        const std::size_t which = std::stoul(step.substr(1)) - 1;
        ASSERT_LT(which, numbers.size()) << step;
        const auto number = numbers[which];
        if (step[0] == 'c') {
            const auto destination = list.chooseDestination(number, "same.bin", folder, onDisk);
            ASSERT_TRUE(destination);
            chosen[which] = destination.value();
            // No download that still runs holds it, nor a temporary file of it.
            for (const auto& [other, path] : chosen) {
                if (other != which && !list.find(numbers[other])->ended) {
                    EXPECT_NE(path, destination.value()) << step;
                    EXPECT_NE(DownloadNames::temporaryFile(path), DownloadNames::temporaryFile(destination.value())) << step;
                }
            }
            EXPECT_TRUE(list.isReserved(destination.value()));
            EXPECT_TRUE(list.isReserved(DownloadNames::temporaryFile(destination.value())));
            EXPECT_FALSE(list.isReserved(destination.value(), number)) << "a download's own name is not taken from it";
            list.madeFile(number);
        } else if (step[0] == 'f') {
            const auto shown = list.finished(number);
            ASSERT_TRUE(shown) << step;
            disk.insert(*shown);
        } else if (step[0] == 'x') {
            list.failed(number, "Connection reset");
            list.finished(number);
            const auto partial = list.partialFile(number);
            ASSERT_TRUE(partial) << step;
            EXPECT_EQ(*partial, chosen[which]) << "a failure removes only its own file";
            EXPECT_FALSE(list.isReserved(*partial));
        } else {
            FAIL() << step;
        }
    }
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(chosen[i], folder / c.expected[i]) << "download " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Table, Reservation,
    ::testing::Values(
        ReservationCase { "TheFirstToChooseKeepsThePlainName", { "c1", "c2", "c3" }, { "same.bin", "same 2.bin", "same 3.bin" } },
        ReservationCase { "ChosenInAnotherOrder", { "c3", "c1", "c2" }, { "same 2.bin", "same 3.bin", "same.bin" } },
        ReservationCase { "AFinishedFileKeepsItsNameOnDisk", { "c1", "f1", "c2" }, { "same.bin", "same 2.bin" } },
        ReservationCase { "AFailureFreesItsName", { "c1", "x1", "c2" }, { "same.bin", "same.bin" } },
        ReservationCase { "AFailureAmongOthersFreesOnlyItsOwn", { "c1", "c2", "c3", "x2", "c4" },
            { "same.bin", "same 2.bin", "same 3.bin", "same 2.bin" } },
        ReservationCase { "FinishedInReverseOrder", { "c1", "c2", "c3", "f3", "f2", "f1", "c4" },
            { "same.bin", "same 2.bin", "same 3.bin", "same 4.bin" } },
        ReservationCase { "FailedAndFinishedInterleaved", { "c1", "c2", "x1", "c3", "f2", "c4" },
            { "same.bin", "same 2.bin", "same.bin", "same 3.bin" } },
        ReservationCase { "TenTogether", { "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10" },
            { "same.bin", "same 2.bin", "same 3.bin", "same 4.bin", "same 5.bin", "same 6.bin", "same 7.bin", "same 8.bin", "same 9.bin",
                "same 10.bin" } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Reservation, ANameThatIsAnotherDownloadsTemporaryFileIsTaken)
{
    DownloadList list;
    const auto never = [](const std::filesystem::path&) { return false; };
    const auto plain = list.add(1, "a.bin");
    const auto temporary = list.add(1, "a.bin.wkdownload");
    EXPECT_EQ(list.chooseDestination(plain, "a.bin", folder, never).value(), folder / "a.bin");
    EXPECT_EQ(list.chooseDestination(temporary, "a.bin.wkdownload", folder, never).value(), folder / "a.bin 2.wkdownload");
    // And the other way round: a name whose temporary file another download holds.
    DownloadList other;
    const auto first = other.add(1, "b.wkdownload");
    const auto second = other.add(1, "b");
    EXPECT_EQ(other.chooseDestination(first, "b.wkdownload", folder, never).value(), folder / "b.wkdownload");
    EXPECT_EQ(other.chooseDestination(second, "b", folder, never).value(), folder / "b 2");
}

// What a window's bar shows of its downloads, given which are running.
struct BarCase {
    const char* name;
    // One letter per download in start order: r running, f finished, x failed.
    std::string downloads;
    std::size_t limit;
    std::vector<DownloadEntry::Number> rows;
    std::size_t more;
};

void PrintTo(const BarCase& c, std::ostream* os)
{
    *os << c.name;
}

class BarRows : public ::testing::TestWithParam<BarCase> { };

TEST_P(BarRows, AFewRowsTheRunningOnesFirstThenTheLatestEnded)
{
    const BarCase& c = GetParam();
    DownloadList list;
    for (const char state : c.downloads) {
        const auto number = list.add(1, "d");
        if (state == 'f')
            list.finished(number);
        else if (state == 'x')
            list.failed(number, "Connection reset");
    }
    list.add(2, "another window's");
    const BarListing listing = list.barListing(1, c.limit);
    EXPECT_EQ(numbers(listing.rows), c.rows);
    EXPECT_EQ(listing.more, c.more);
    // The Downloads window lists them all in the same order, the other
    // window's (running, and started last) among the running ones.
    auto all = numbers(list.windowListing());
    ASSERT_EQ(all.size(), c.downloads.size() + 1);
    const auto runningHere = static_cast<std::size_t>(std::count(c.downloads.begin(), c.downloads.end(), 'r'));
    EXPECT_EQ(all[runningHere], c.downloads.size() + 1) << "the other window's running download follows the running ones";
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(runningHere));
    all.resize(std::min(all.size(), c.limit));
    EXPECT_EQ(all, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Table, BarRows,
    ::testing::Values(BarCase { "Empty", "", 3, {}, 0 }, BarCase { "FewerThanTheLimit", "rr", 3, { 1, 2 }, 0 },
        BarCase { "JustTheLimit", "rrr", 3, { 1, 2, 3 }, 0 }, BarCase { "OneMore", "rrrr", 3, { 1, 2, 3 }, 1 },
        BarCase { "RunningBeforeEnded", "ffrxr", 3, { 3, 5, 4 }, 2 }, BarCase { "EndedLatestFirst", "fxf", 3, { 3, 2, 1 }, 0 },
        BarCase { "AHundred", std::string(100, 'r'), 3, { 1, 2, 3 }, 97 },
        BarCase { "ARunningOneBeforeEarlierEndedOnes", std::string(10, 'f') + "r", 3, { 11, 10, 9 }, 8 },
        BarCase { "AFailureJustNowIsShown", std::string(10, 'f') + "x", 3, { 11, 10, 9 }, 8 }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
