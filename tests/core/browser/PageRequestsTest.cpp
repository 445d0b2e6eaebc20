#include "core/browser/PageRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::PageRequests;
using namespace std::chrono_literals;

namespace {

TEST(PageRequests, OneNewWindowPerUserActivation)
{
    // 'a': the user clicks or presses a key; 'g': the page asks with a user
    // gesture, 'n': without one. Each request's answer: '+' granted, '-' refused.
    struct Row {
        const char* label;
        const char* steps;
        const char* answers;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "NothingBeforeTheFirstActivation", "g", "-" },
             { "OneClickOneWindow", "ag", "+" },
             { "ALoopInOneClickGetsOne", "aggggg", "+----" },
             { "EachClickItsOwn", "agagag", "+++" },
             { "ClicksWithoutRequestsAreNotSaved", "aaaggg", "+--" },
             { "WithoutAGestureNever", "anag", "-+" },
             { "AGesturelessRequestLeavesTheActivation", "angg", "-+-" },
         }) {
        WindowRequests requests;
        std::string answers;
        for (const char* step = row.steps; *step; ++step) {
            if (*step == 'a')
                requests.userActivated();
            else
                answers += requests.mayOpen(*step == 'g') ? '+' : '-';
        }
        EXPECT_EQ(answers, row.answers) << row.label;
    }
}

TEST(PageRequests, PageWindowsStopAtTheCap)
{
    EXPECT_TRUE(mayMakePageWindow(0));
    EXPECT_TRUE(mayMakePageWindow(mostPageWindows - 1));
    EXPECT_FALSE(mayMakePageWindow(mostPageWindows));
    EXPECT_FALSE(mayMakePageWindow(mostPageWindows + 300));
    // Far beyond what a user opens by hand, far below what exhausts the memory.
    EXPECT_GE(mostPageWindows, 20u);
    EXPECT_LE(mostPageWindows, 100u);
}

TEST(PageRequests, HandOutsWithoutTheUserOnePerPageLoadAndNoneInAShortTime)
{
    // 'u': an address the user asked for, 'p': one the page sends by itself,
    // 'L': a new page load, a number: that many seconds pass.
    struct Row {
        const char* label;
        std::vector<std::string> steps;
        const char* answers;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "TheFirstGoesOut", { "p" }, "+" },
             { "ALoopOnOnePageGetsOne", { "p", "p", "p", "1", "p" }, "+---" },
             { "TheSamePageLaterStillNone", { "p", "60", "p" }, "+-" },
             { "ReloadingAtOnceGetsNoMore", { "p", "L", "p", "L", "p" }, "+--" },
             { "ANewPageAfterTheShortTimeGetsOne", { "p", "L", "10", "p", "p" }, "++-" },
             { "JustBeforeTheShortTimeEnds", { "p", "L", "9", "p" }, "+-" },
             { "TheUsersOwnAlwaysGo", { "p", "u", "u", "p", "u" }, "+++-+" },
             { "TheUsersOwnDoNotUseThePagesOne", { "u", "u", "p" }, "+++" },
         }) {
        HandOuts handOuts;
        auto now = HandOuts::Clock::time_point {} + 1h;
        std::string answers;
        for (const auto& step : row.steps) {
            if (step == "L")
                handOuts.pageLoaded();
            else if (step == "u" || step == "p")
                answers += handOuts.mayHandOut(step == "u", now) ? '+' : '-';
            else
                now += std::chrono::seconds(std::stoi(step));
        }
        EXPECT_EQ(answers, row.answers) << row.label;
    }
}

TEST(PageRequests, TheNoticesSayWhatWasBlocked)
{
    EXPECT_EQ(blockedNotice(Blocked::Windows), "This page tried to open more windows; Corvala blocked them.");
    EXPECT_EQ(blockedNotice(Blocked::Addresses), "This page tried to open more addresses; Corvala blocked them.");
}

} // namespace
