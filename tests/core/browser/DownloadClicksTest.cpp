#include "core/browser/DownloadClicks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace corvala;

namespace {

// Steps: "n:<address>" a navigation begins, "s" a page is shown, "d:<address>"
// a download starts (its answer is checked against the next expected count).
struct ClicksCase {
    const char* name;
    std::vector<std::string> steps;
    std::vector<std::size_t> toldAtEachDownload;
};

void PrintTo(const ClicksCase& c, std::ostream* os)
{
    *os << c.name;
}

class Clicks : public ::testing::TestWithParam<ClicksCase> { };

TEST_P(Clicks, CountThoseThatStartedNothing)
{
    const ClicksCase& c = GetParam();
    DownloadClicks clicks;
    std::vector<std::size_t> told;
    for (const std::string& step : c.steps) {
        if (step.rfind("n:", 0) == 0)
            clicks.navigation(step.substr(2));
        else if (step == "s")
            clicks.shown();
        else if (step.rfind("d:", 0) == 0)
            told.push_back(clicks.downloadStarted(step.substr(2)));
        else
            FAIL() << step;
    }
    EXPECT_EQ(told, c.toldAtEachDownload);
}

INSTANTIATE_TEST_SUITE_P(Table, Clicks,
    ::testing::Values(ClicksCase { "OneClickOneDownload", { "n:/export", "d:/export" }, { 0 } },
        ClicksCase { "FourQuickClicksOneDownload", { "n:/export", "n:/export", "n:/export", "n:/export", "d:/export" }, { 3 } },
        ClicksCase { "TheCountStartsAgain", { "n:/export", "n:/export", "d:/export", "n:/export", "d:/export" }, { 1, 0 } },
        ClicksCase { "AnotherAddressInBetweenIsNoRepeat", { "n:/export", "n:/other", "n:/export", "d:/export" }, { 0 } },
        ClicksCase { "APageShownIsNoDownloadsClick", { "n:/page", "n:/page", "s", "n:/export", "d:/export" }, { 0 } },
        ClicksCase { "ADownloadOfAnotherAddressSaysNothing", { "n:/export", "n:/export", "d:/elsewhere", "d:/export" }, { 0, 1 } },
        ClicksCase { "ADownloadWithoutAClick", { "d:/export" }, { 0 } }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
