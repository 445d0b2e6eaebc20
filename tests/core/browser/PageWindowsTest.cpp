#include "core/browser/PageWindows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvala;

namespace {

std::optional<URL> parsed(const std::string& text)
{
    return URL::parse(text);
}

TEST(PageWindows, BlankRequestsGetAWindowOthersFollowTheNewWindowRule)
{
    struct Row {
        const char* requested;
        bool ours;
        bool canMake;
        NewWindowDecision expected;
    };
    for (const Row& row : std::initializer_list<Row> {
             // window.open('') and window.open('about:blank'): a window for the opener to fill.
             { "", false, true, NewWindowDecision::MakeWindow },
             { "about:blank", false, true, NewWindowDecision::MakeWindow },
             { "", false, false, NewWindowDecision::NoWindow },
             { "about:blank", false, false, NewWindowDecision::NoWindow },
             // Only the exact blank page: anything else is an address like any other.
             { "about:blank#top", false, true, NewWindowDecision::NoWindow },
             { "about:srcdoc", false, true, NewWindowDecision::NoWindow },
             { "ABOUT:BLANK", false, true, NewWindowDecision::NoWindow },
             { "http://127.0.0.1:8123/page", true, true, NewWindowDecision::MakeWindow },
             { "http://127.0.0.1:8123/page", true, false, NewWindowDecision::OpenOutside },
             { "https://elsewhere.example/", false, true, NewWindowDecision::OpenOutside },
             { "file:///etc/passwd", false, true, NewWindowDecision::NoWindow },
             { "not an address", false, true, NewWindowDecision::NoWindow },
         }) {
        EXPECT_EQ(PageWindows::decide(row.requested, parsed(row.requested), row.ours, row.canMake), row.expected)
            << "'" << row.requested << "' ours " << row.ours << " can make " << row.canMake;
    }
}

TEST(PageWindows, RequestedSizeIsClampedToTheSmallestWindowAndTheWorkArea)
{
    using Size = PageWindows::Size;
    const Size opener { 1280, 860 };
    const Size screen { 1366, 740 };
    struct Row {
        const char* label;
        Size requested;
        Size workArea;
        Size expected;
        // What the window's bars take beside the page.
        Size chrome {};
    };
    for (const Row& row : std::initializer_list<Row> {
             { "NoRequestTakesTheOpeners", { 0, 0 }, screen, opener },
             { "NegativeIsNoRequest", { -5, -1 }, screen, opener },
             { "RequestFitsAsAsked", { 750, 500 }, screen, { 750, 500 } },
             { "TooSmallGrowsToTheSmallestWindow", { 200, 100 }, screen, { 480, 400 } },
             { "ExactlyTheSmallest", { 480, 400 }, screen, { 480, 400 } },
             { "TooLargeShrinksToTheWorkArea", { 4000, 3000 }, screen, { 1366, 740 } },
             { "WidthOnlyKeepsTheOpenersHeight", { 750, 0 }, screen, { 750, 860 } },
             { "HeightOnlyKeepsTheOpenersWidth", { 0, 500 }, screen, { 1280, 500 } },
             { "ScreenSmallerThanTheSmallestWindow", { 900, 900 }, { 400, 300 }, { 480, 400 } },
             { "UnknownWorkAreaLimitsNothing", { 2000, 1500 }, { 0, 0 }, { 2000, 1500 } },
             // The page gets the room it asked for; the window's bars come on top.
             { "BarsAreAddedToThePagesSize", { 600, 450 }, screen, { 600, 475 }, { 0, 25 } },
             { "BarsOnEverySide", { 600, 450 }, screen, { 604, 479 }, { 4, 29 } },
             // The limits are the whole window's, bars included.
             { "WithBarsStillAtMostTheWorkArea", { 1366, 740 }, screen, { 1366, 740 }, { 0, 25 } },
             { "WithBarsStillAtLeastTheSmallest", { 200, 100 }, screen, { 480, 400 }, { 0, 25 } },
             { "BarsJustReachTheSmallest", { 480, 375 }, screen, { 480, 400 }, { 0, 25 } },
             { "NoRequestKeepsTheOpenersWithBars", { 0, 0 }, screen, opener, { 0, 25 } },
             { "NegativeChromeCountsAsNone", { 600, 450 }, screen, { 600, 450 }, { -3, -7 } },
         }) {
        EXPECT_EQ(PageWindows::windowSize(row.requested, opener, row.workArea, row.chrome), row.expected) << row.label;
    }
}

TEST(PageWindows, MiddleAndControlClicksOnLinksMeanANewWindow)
{
    using enum PageWindows::ClickDisposition;
    struct Row {
        NavigationKind kind;
        bool gesture;
        unsigned button;
        bool control;
        PageWindows::ClickDisposition expected;
    };
    for (const Row& row : std::initializer_list<Row> {
             { NavigationKind::LinkClicked, true, 1, false, CurrentWindow },
             { NavigationKind::LinkClicked, true, 2, false, NewWindow },
             { NavigationKind::LinkClicked, true, 1, true, NewWindow },
             { NavigationKind::LinkClicked, true, 2, true, NewWindow },
             { NavigationKind::LinkClicked, true, 3, false, CurrentWindow },
             { NavigationKind::LinkClicked, true, 3, true, CurrentWindow },
             { NavigationKind::LinkClicked, true, 0, true, CurrentWindow },
             // A script's synthetic click is a plain one, whatever button it names.
             { NavigationKind::LinkClicked, false, 2, false, CurrentWindow },
             { NavigationKind::LinkClicked, false, 1, true, CurrentWindow },
             // Forms and the rest stay where they are.
             { NavigationKind::FormSubmitted, true, 2, false, CurrentWindow },
             { NavigationKind::FormSubmitted, true, 1, true, CurrentWindow },
             { NavigationKind::Other, true, 2, true, CurrentWindow },
             { NavigationKind::BackForward, true, 2, false, CurrentWindow },
         }) {
        EXPECT_EQ(PageWindows::clickDisposition(row.kind, row.gesture, row.button, row.control), row.expected)
            << static_cast<int>(row.kind) << " gesture " << row.gesture << " button " << row.button << " control " << row.control;
    }
}

TEST(PageWindows, OnlyOwnWebAddressesOpenANewWindow)
{
    using enum PageWindows::ClickDisposition;
    struct Row {
        PageWindows::ClickDisposition disposition;
        const char* url;
        bool ours;
        bool expected;
    };
    for (const Row& row : std::initializer_list<Row> {
             { NewWindow, "http://127.0.0.1:8123/next", true, true },
             { NewWindow, "https://books.example/next", true, true },
             { CurrentWindow, "http://127.0.0.1:8123/next", true, false },
             // A foreign link goes out as a plain click does.
             { NewWindow, "https://elsewhere.example/", false, false },
             { NewWindow, "mailto:someone@example.org", false, false },
             // Addresses that always stay are no window of their own.
             { NewWindow, "about:blank", true, false },
             { NewWindow, "data:text/html,x", true, false },
         }) {
        EXPECT_EQ(PageWindows::opensNewWindow(row.disposition, parsed(row.url), row.ours), row.expected) << row.url;
    }
    EXPECT_FALSE(PageWindows::opensNewWindow(NewWindow, std::nullopt, true));
}

TEST(PageWindows, OnlyATargetBlankLinkWithoutAnOpenerOpensApart)
{
    struct Row {
        NavigationKind kind;
        const char* frameName;
        bool asksForOpener;
        const char* url;
        bool ours;
        bool expected;
    };
    constexpr const char* own = "http://127.0.0.1:8123/report";
    for (const Row& row : std::initializer_list<Row> {
             { NavigationKind::LinkClicked, "_blank", false, own, true, true },
             { NavigationKind::LinkClicked, "_BLANK", false, own, true, true },
             { NavigationKind::LinkClicked, "_Blank", false, "https://books.example/x", true, true },
             // rel="opener": the new page may reach its opener.
             { NavigationKind::LinkClicked, "_blank", true, own, true, false },
             // A named target may be targeted again, so it stays the engine's.
             { NavigationKind::LinkClicked, "report", false, own, true, false },
             { NavigationKind::LinkClicked, "_blankish", false, own, true, false },
             { NavigationKind::LinkClicked, "", false, own, true, false },
             // A form's new window carries its body; window.open's may be scripted.
             { NavigationKind::FormSubmitted, "_blank", false, own, true, false },
             { NavigationKind::Other, "_blank", false, own, true, false },
             { NavigationKind::Other, "", false, own, true, false },
             // Only an own web address, as for a middle click.
             { NavigationKind::LinkClicked, "_blank", false, "https://elsewhere.example/", false, false },
             { NavigationKind::LinkClicked, "_blank", false, "about:blank", true, false },
             { NavigationKind::LinkClicked, "_blank", false, "data:text/html,x", true, false },
         }) {
        EXPECT_EQ(PageWindows::opensApart(row.kind, row.frameName, row.asksForOpener, parsed(row.url), row.ours), row.expected)
            << static_cast<int>(row.kind) << " " << row.frameName << " opener " << row.asksForOpener << " " << row.url;
    }
    EXPECT_FALSE(PageWindows::opensApart(NavigationKind::LinkClicked, "_blank", false, std::nullopt, true));
}

TEST(PageWindows, OnlyAPageWindowThatShowedNothingClosesAfterItsDownload)
{
    EXPECT_TRUE(PageWindows::closesAfterDownload(true, false));
    EXPECT_FALSE(PageWindows::closesAfterDownload(true, true));
    EXPECT_FALSE(PageWindows::closesAfterDownload(false, false));
    // A hand-out to another application follows the same rule.
    for (const bool openedByPage : { false, true }) {
        for (const bool hasShownPage : { false, true })
            EXPECT_EQ(PageWindows::closesAfterHandOut(openedByPage, hasShownPage), openedByPage && !hasShownPage);
    }
    EXPECT_FALSE(PageWindows::closesAfterDownload(false, true));
}

} // namespace
