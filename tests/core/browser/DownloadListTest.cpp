#include "core/browser/DownloadList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala;

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* expected;
};

TEST(DownloadText, SizesInDecimalUnitsWithOneDecimal)
{
    const SizeCase cases[] = {
        { 0, "0 bytes" },
        { 1, "1 byte" },
        { 2, "2 bytes" },
        { 999, "999 bytes" },
        { 1000, "1.0 kB" },
        { 1049, "1.0 kB" },
        { 1050, "1.1 kB" },
        { 12345, "12.3 kB" },
        { 999949, "999.9 kB" },
        // Rounded up to the next unit, never "1000.0 kB".
        { 999950, "1.0 MB" },
        { 999999, "1.0 MB" },
        { 1200000, "1.2 MB" },
        { 3400000, "3.4 MB" },
        { 3456789012, "3.5 GB" },
        { 999999999999, "1.0 TB" },
        { 18446744073709551615ull, "18.4 EB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadText::size(c.bytes), c.expected) << c.bytes;
}

struct ProgressCase {
    std::uint64_t received;
    std::optional<std::uint64_t> expected;
    const char* text;
    std::optional<double> fraction;
};

TEST(DownloadText, ProgressSaysSoFarAndInAllAndPulsesWithoutATotal)
{
    const ProgressCase cases[] = {
        { 1200000, 3400000, "1.2 MB of 3.4 MB", 1200000.0 / 3400000.0 },
        { 0, 3400000, "0 bytes of 3.4 MB", 0.0 },
        { 512, 2048, "512 bytes of 2.0 kB", 0.25 },
        { 3400000, 3400000, "3.4 MB of 3.4 MB", 1.0 },
        { 1200000, std::nullopt, "1.2 MB", std::nullopt },
        { 0, std::nullopt, "0 bytes", std::nullopt },
        { 0, 0, "0 bytes of 0 bytes", 1.0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DownloadText::progress(c.received, c.expected), c.text) << c.text;
        const auto fraction = DownloadText::fraction(c.received, c.expected);
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value()) << c.text;
        if (fraction) {
            EXPECT_DOUBLE_EQ(*fraction, *c.fraction) << c.text;
        }
    }
}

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
            told = list.failed(number);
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

} // namespace
