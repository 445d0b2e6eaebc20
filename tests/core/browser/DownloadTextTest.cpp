/*
 * Checks the wording shown for downloads: byte counts, progress, and the sentences a row or a
 * screen reader gives. The first two tests are plain tables. The last drives a DownloadList
 * through running, finished, failed and cancelled records and reads the text after the changes, so
 * its calls build on one another and their order matters.
 */
#include "core/browser/DownloadText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvala;

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* expected;
};

TEST(DownloadText, SizesInDecimalUnitsWithOneDecimal)
{
    // Units step by 1000 and halves round up at the one decimal: 1049 is 1.049 kB and gives 1.0,
    // while 1050 is 1.05 kB and gives 1.1. The last row is the largest 64-bit value, so the
    // arithmetic has to hold up to the very end of the range.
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
    // A known total of 0 counts as complete, with fraction 1.0 instead of 0 divided by 0. Without
    // a total the text gives just the received size and there is no fraction.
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
        // Stops the test on a mismatch, because the dereference of the expected fraction below
        // relies on both being present together.
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value()) << c.text;
        if (fraction) {
            EXPECT_DOUBLE_EQ(*fraction, *c.fraction) << c.text;
        }
    }
}

TEST(DownloadText, RowsAndScreenReadersNameTheDownloadAndWhyItFailed)
{
    DownloadList list;
    const auto report = list.add(1, "report.csv");
    // An empty name falls back to the word Download, both as the name and at the start of the
    // failure sentence.
    const auto unnamed = list.add(1, "");
    const auto refused = list.add(1, "notes.txt");
    const auto cancelled = list.add(1, "big.iso");
    EXPECT_EQ(DownloadText::name(*list.find(unnamed)), "Download");
    EXPECT_EQ(DownloadText::started(*list.find(report)), "Downloading report.csv");
    EXPECT_EQ(DownloadText::ended(*list.find(report)), "Downloading report.csv") << "a running one has not ended";
    EXPECT_EQ(DownloadText::cancelName(*list.find(report)), "Cancel download report.csv");
    EXPECT_EQ(DownloadText::problem(*list.find(report)), "");

    list.finished(report);
    EXPECT_EQ(DownloadText::ended(*list.find(report)), "report.csv downloaded");

    list.failed(unnamed, "Connection reset");
    EXPECT_EQ(DownloadText::problem(*list.find(unnamed)), "Connection reset");
    EXPECT_EQ(DownloadText::ended(*list.find(unnamed)), "Download failed: Connection reset");

    // The folder's error is recorded before the engine reports its failure. The earlier reason
    // must win, or the row would speak of a cancel that was never requested.
    list.chooseDestination(refused, "notes.txt", Error { "“/home/u/Downloads” is not a folder." });
    list.failed(refused, "Download was cancelled");
    EXPECT_EQ(DownloadText::problem(*list.find(refused)), "“/home/u/Downloads” is not a folder.")
        << "the folder's reason, not the engine's";
    EXPECT_EQ(DownloadText::ended(*list.find(refused)), "notes.txt failed: “/home/u/Downloads” is not a folder.");
    list.failed(refused, "");

    // The request has to precede the failure: it is what turns the engine's error into a plain
    // "cancelled" with no problem text.
    list.requestCancel(cancelled);
    list.failed(cancelled, "Download was cancelled by the user");
    EXPECT_EQ(DownloadText::ended(*list.find(cancelled)), "big.iso cancelled");
    EXPECT_EQ(DownloadText::problem(*list.find(cancelled)), "") << "the user's own cancel is no problem";

    // A failure that says nothing gives the failure's own words.
    const auto silent = list.add(1, "x.bin");
    list.failed(silent);
    EXPECT_EQ(DownloadText::problem(*list.find(silent)), "The download did not finish");

    // Quick repeated clicks that started nothing are told with the one that did.
    const auto clicked = list.add(1, "export.csv");
    EXPECT_EQ(DownloadText::clicks(*list.find(clicked)), "");
    list.clicksNotStarted(clicked, 1);
    EXPECT_EQ(DownloadText::clicks(*list.find(clicked)), "1 more click started no other download");
    // The count replaces the earlier one instead of adding to it: 1 and then 3 reads 3, not 4.
    list.clicksNotStarted(clicked, 3);
    EXPECT_EQ(DownloadText::clicks(*list.find(clicked)), "3 more clicks started no other download");
    EXPECT_EQ(DownloadText::started(*list.find(clicked)), "Downloading export.csv; 3 more clicks started no other download");

    EXPECT_EQ(DownloadText::more(1), "1 more in Downloads");
    EXPECT_EQ(DownloadText::more(97), "97 more in Downloads");
}

} // namespace
