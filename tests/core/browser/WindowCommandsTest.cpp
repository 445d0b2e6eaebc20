/*
 * Tests the rules behind a browser window's commands as plain functions of their input, with no
 * window made. The zoom rules are stepped until they settle, isEnabled() is run over the whole
 * range of commands for a table of states, and backStep() and commandForMouseButton() are read
 * from small tables. CrashLoopGuard keeps state between calls, so its test is one sequence whose
 * order matters.
 */
#include "core/browser/WindowCommands.h"
#include "core/browser/CrashLoopGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace corvala;

namespace {

// Steps from a starting factor with one of the rules until it stops changing.
std::vector<double> stepsFrom(double start, double (*rule)(double))
{
    // The start is in the list from the beginning, so back() is valid even when the rule changes
    // nothing, and the last entry is the factor at which the rule settled.
    std::vector<double> steps { start };
    // The cap of 1000 ends the loop for a rule that never settles; the callers' check of the last
    // entry then fails instead of the test hanging.
    for (int i = 0; i < 1000 && rule(steps.back()) != steps.back(); ++i)
        steps.push_back(rule(steps.back()));
    return steps;
}

TEST(Zoom, InStepsRiseByAtMostOneStepToExactlyTheLargest)
{
    // The third start is a plain literal beside the two named factors, so the steps have to land
    // exactly on the limit from there as well.
    for (double start : { Zoom::smallest, Zoom::actual, 2.95 }) {
        const auto steps = stepsFrom(start, Zoom::in);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_GT(steps[i], steps[i - 1]) << start << " step " << i;
            // The tolerance takes up the rounding of subtracting two doubles. The limits
            // themselves are compared exactly, so a last step has to give the very value of the
            // constant.
            EXPECT_LE(steps[i] - steps[i - 1], Zoom::step + 1e-9) << start << " step " << i;
            EXPECT_LE(steps[i], Zoom::largest) << start << " step " << i;
        }
        EXPECT_EQ(steps.back(), Zoom::largest) << start;
    }
    // At the limit the rule hands back its argument, which is also what ends the loop in
    // stepsFrom().
    EXPECT_EQ(Zoom::in(Zoom::largest), Zoom::largest);
}

TEST(Zoom, OutStepsFallByAtMostOneStepToExactlyTheSmallest)
{
    for (double start : { Zoom::largest, Zoom::actual, 0.55 }) {
        const auto steps = stepsFrom(start, Zoom::out);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            EXPECT_LT(steps[i], steps[i - 1]) << start << " step " << i;
            EXPECT_LE(steps[i - 1] - steps[i], Zoom::step + 1e-9) << start << " step " << i;
            EXPECT_GE(steps[i], Zoom::smallest) << start << " step " << i;
        }
        EXPECT_EQ(steps.back(), Zoom::smallest) << start;
    }
    EXPECT_EQ(Zoom::out(Zoom::smallest), Zoom::smallest);
}

TEST(Zoom, AStepInAndAStepOutComeBackToTheActualSize)
{
    // Only near equality is asked for, since adding and then subtracting a step in doubles need
    // not give the same bits back.
    EXPECT_NEAR(Zoom::out(Zoom::in(Zoom::actual)), Zoom::actual, 1e-9);
    EXPECT_NEAR(Zoom::in(Zoom::out(Zoom::actual)), Zoom::actual, 1e-9);
}

struct EnablingCase {
    const char* name;
    // The input of the row. The set after it lists every command that must be off in this state; a
    // command not listed must be on.
    WindowCommandState state;
    std::set<Command> disabled;
};

// gtest finds this through the argument's namespace and prints the row's name instead of its
// bytes.
void PrintTo(const EnablingCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowCommandEnabling : public ::testing::TestWithParam<EnablingCase> { };

TEST_P(WindowCommandEnabling, FollowsThePageAndHome)
{
    // The loop below casts each number from 0 to ShowDataFolder to a Command, so it relies on the
    // values having no gaps and on ShowDataFolder being the last. A command placed after it would
    // go unchecked until the bound is moved.
    const EnablingCase& c = GetParam();
    // Every command, the window's and the others, which are always enabled here.
    for (int value = 0; value <= static_cast<int>(Command::ShowDataFolder); ++value) {
        const auto command = static_cast<Command>(value);
        EXPECT_EQ(isEnabled(command, c.state), !c.disabled.contains(command)) << value;
    }
}

using C = Command;

// The commands that need a page to act on.
const std::set<Command> pageCommands { C::Reload, C::ReloadFromOrigin, C::Print, C::OpenInBrowser, C::Find, C::FindNext, C::FindPrevious };
// All of these are in pageCommands too, so a row without a page need not add them when the cover
// is shown.
const std::set<Command> findCommands { C::Find, C::FindNext, C::FindPrevious };

// Takes the set by value, so the shared constants stay as they are and only the copy grows.
std::set<Command> with(std::set<Command> commands, std::initializer_list<Command> more)
{
    commands.insert(more);
    return commands;
}

// The flags are passed by position and most rows leave out the last two, which then mean no cover
// and no failed load.
WindowCommandState state(
    bool hasURL, bool canGoBack, bool canGoForward, bool hasHome, bool coverShown = false, bool failedLoadOverPage = false)
{
    return { hasURL, canGoBack, canGoForward, hasHome, coverShown, failedLoadOverPage };
}

// The last argument turns the row's name into the end of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, WindowCommandEnabling,
    ::testing::Values(EnablingCase { "Nothing", {}, with(pageCommands, { C::GoBack, C::GoForward, C::GoHome }) },
        EnablingCase { "PageOnly", state(true, false, false, false), { C::GoBack, C::GoForward, C::GoHome } },
        EnablingCase { "HomeOnly", state(false, false, false, true), with(pageCommands, { C::GoBack, C::GoForward }) },
        EnablingCase { "BackOnly", state(false, true, false, false), with(pageCommands, { C::GoForward, C::GoHome }) },
        EnablingCase { "ForwardOnly", state(false, false, true, false), with(pageCommands, { C::GoBack, C::GoHome }) },
        EnablingCase { "Everything", state(true, true, true, true), {} },
        // The cover takes only the find commands away: the page under it can
        // still be reloaded, printed or left.
        EnablingCase { "EverythingUnderTheCover", state(true, true, true, true, true), findCommands },
        EnablingCase {
            "PageUnderTheCover", state(true, false, false, false, true), with(findCommands, { C::GoBack, C::GoForward, C::GoHome }) },
        EnablingCase { "CoverWithoutAPage", state(false, false, false, true, true), with(pageCommands, { C::GoBack, C::GoForward }) },
        // A failed load over the first page of the history still goes back to it.
        EnablingCase {
            "FailedLoadOverTheFirstPage", state(true, false, false, false, true, true), with(findCommands, { C::GoForward, C::GoHome }) }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WindowCommandBack, ReturnsToThePageUnderAFailedLoadElseGoesBackInTheHistory)
{
    struct Case {
        const char* name;
        WindowCommandState state;
        BackStep step;
    };
    // UncoverPage needs both the cover and the failed load; either flag alone gives History. It
    // also wins over the history: the second row could go back and still uncovers the page.
    for (const Case& c : { Case { "APage", state(true, true, false, false), BackStep::History },
             Case { "AFailedLoadOverAPage", state(true, true, false, false, true, true), BackStep::UncoverPage },
             Case { "AFailedLoadOverTheFirstPage", state(true, false, false, false, true, true), BackStep::UncoverPage },
             // A crash or the server's start hides no page worth returning to.
             Case { "ACoverOverNoFailedLoad", state(true, true, false, false, true, false), BackStep::History },
             Case { "AnUncoveredPageRemembersNoFailure", state(true, true, false, false, false, true), BackStep::History } })
        EXPECT_EQ(backStep(c.state), c.step) << c.name;
}

TEST(WindowCommandMouseButtons, OnlyTheSideButtonsGoBackAndForward)
{
    struct Case {
        unsigned button;
        std::optional<Command> command;
    };
    // 7 and 10 stand right beside the two mapped numbers, so a range that is off by one shows up.
    // An unmapped button gives no command at all rather than a default one.
    for (const Case& c :
        { Case { 1, std::nullopt }, Case { 2, std::nullopt }, Case { 3, std::nullopt }, Case { 4, std::nullopt }, Case { 5, std::nullopt },
            Case { 7, std::nullopt }, Case { 8, C::GoBack }, Case { 9, C::GoForward }, Case { 10, std::nullopt } })
        EXPECT_EQ(commandForMouseButton(c.button), c.command) << c.button;
}

TEST(CrashLoopGuard, ReloadsUnlessTheProcessEndsAgainWithinTenSeconds)
{
    using namespace std::chrono_literals;
    CrashLoopGuard guard;
    // Times are handed in, so the test never waits. The start lies away from the clock's zero,
    // which keeps the first end from looking like a default time point.
    const auto t0 = CrashLoopGuard::Clock::time_point {} + 1000s;
    EXPECT_EQ(guard.processEnded(t0), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 9999ms), CrashLoopGuard::Reaction::ShowProblem);
    // After the problem the user's Try Again is not an automatic reload.
    EXPECT_EQ(guard.processEnded(t0 + 11s), CrashLoopGuard::Reaction::Reload);
    // Exactly ten seconds after the reload at 11 s, which already counts as outside the window;
    // the next line repeats this from 21 s to 31 s. Only the end one millisecond after that reload
    // falls inside it.
    EXPECT_EQ(guard.processEnded(t0 + 21s), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 21s + 10s), CrashLoopGuard::Reaction::Reload);
    EXPECT_EQ(guard.processEnded(t0 + 31s + 1ms), CrashLoopGuard::Reaction::ShowProblem);
}

} // namespace
