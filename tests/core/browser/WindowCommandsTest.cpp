#include "core/browser/WindowCommands.h"
#include "core/browser/CrashLoopGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace corvala;

namespace {

TEST(Zoom, InStepsAccumulateUntilExactlyTheLargest)
{
    double zoom = Zoom::actual;
    const double expected[]
        = { 1.1, 1.2000000000000002, 1.3000000000000003, 1.4000000000000004, 1.5000000000000004, 1.6000000000000005, 1.7000000000000006,
              1.8000000000000007, 1.9000000000000008, 2.000000000000001, 2.100000000000001, 2.200000000000001, 2.300000000000001,
              2.4000000000000012, 2.5000000000000013, 2.6000000000000014, 2.7000000000000015, 2.8000000000000016, 2.9000000000000017, 3.0 };
    for (double value : expected) {
        zoom = Zoom::in(zoom);
        EXPECT_EQ(zoom, value);
    }
    EXPECT_EQ(Zoom::in(zoom), 3.0);
    EXPECT_EQ(Zoom::in(2.95), 3.0);
}

TEST(Zoom, OutStepsAccumulateUntilExactlyTheSmallest)
{
    double zoom = Zoom::actual;
    for (double value : { 0.9, 0.8, 0.7000000000000001, 0.6000000000000001, 0.5000000000000001, 0.5, 0.5 }) {
        zoom = Zoom::out(zoom);
        EXPECT_EQ(zoom, value);
    }
}

struct EnablingCase {
    const char* name;
    WindowCommandState state;
    std::set<WindowCommand> disabled;
};

void PrintTo(const EnablingCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowCommandEnabling : public ::testing::TestWithParam<EnablingCase> { };

TEST_P(WindowCommandEnabling, FollowsThePageAndHome)
{
    const EnablingCase& c = GetParam();
    for (WindowCommand command : allWindowCommands)
        EXPECT_EQ(isEnabled(command, c.state), !c.disabled.contains(command)) << actionName(command);
}

using C = WindowCommand;

INSTANTIATE_TEST_SUITE_P(Table, WindowCommandEnabling,
    ::testing::Values(EnablingCase { "Nothing", {}, { C::ReloadPage, C::PrintPage, C::OpenInBrowser, C::GoBack, C::GoForward, C::GoHome } },
        EnablingCase { "PageOnly", { true, false, false, false }, { C::GoBack, C::GoForward, C::GoHome } },
        EnablingCase {
            "HomeOnly", { false, false, false, true }, { C::ReloadPage, C::PrintPage, C::OpenInBrowser, C::GoBack, C::GoForward } },
        EnablingCase {
            "BackOnly", { false, true, false, false }, { C::ReloadPage, C::PrintPage, C::OpenInBrowser, C::GoForward, C::GoHome } },
        EnablingCase {
            "ForwardOnly", { false, false, true, false }, { C::ReloadPage, C::PrintPage, C::OpenInBrowser, C::GoBack, C::GoHome } },
        EnablingCase { "Everything", { true, true, true, true }, {} }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WindowCommandNames, AreTheMenuActionNamesAndRoundTrip)
{
    const std::set<std::string> expected { "reloadPage", "goBack", "goForward", "goHome", "actualSize", "zoomIn", "zoomOut", "printPage",
        "openInBrowser", "performClose", "performMiniaturize", "performZoom", "toggleFullScreen" };
    std::set<std::string> names;
    for (WindowCommand command : allWindowCommands) {
        names.insert(std::string(actionName(command)));
        EXPECT_EQ(windowCommandNamed(actionName(command)), command);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(windowCommandNamed("copy"), std::nullopt);
}

TEST(CrashLoopGuard, ReloadsUnlessTheProcessEndsAgainWithinTenSeconds)
{
    using namespace std::chrono_literals;
    CrashLoopGuard guard;
    const auto t0 = CrashLoopGuard::Clock::time_point {} + 1000s;
    EXPECT_EQ(guard.processEnded(t0), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 9999ms), CrashLoopGuard::Reaction::ShowProblem);
    // After the problem the user's Try Again is not an automatic reload.
    EXPECT_EQ(guard.processEnded(t0 + 11s), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 21s), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 21s + 10s), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 31s + 1ms), CrashLoopGuard::Reaction::ShowProblem);
}

} // namespace
