/*
 * Drives a notice that a server start is taking too long: startWaiting begins a timed wait,
 * serverSaid passes launcher events in, stopWaiting ends the wait, and detail() is either empty or
 * the overdue text. A callback counts the changes of that text, so a test sees what is shown at
 * the end and also how often it was set or cleared. The delays run in real time, which is why the
 * tests wait with runFor and runUntil between calls.
 */
#include "core/app/SlowStartNotice.h"
#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvala {
namespace {

using namespace std::chrono_literals;
using testing::runFor;

// Short, so that a table row stays quick: the closing runFor(delay + 60ms) waits 120 ms, twice the
// delay.
constexpr std::chrono::milliseconds delay = 60ms;

TEST(SlowStartNotice, OnlyAReadyAFailureOrAnEndSettlesAStart)
{
    // An end settles the start however the process went, with exit code 0 or by signal 9. A status
    // is mere progress and leaves the wait running.
    const struct {
        Launcher::Event event;
        bool settles;
    } rows[] = {
        { Launcher::Status { "Preparing the database" }, false },
        { Launcher::Ready { URL::parse("http://127.0.0.1:8080/").value(), URL::parse("http://127.0.0.1:8080/").value(), std::nullopt },
            true },
        { Launcher::Failed { "The database did not start." }, true },
        { Launcher::Ended { Termination::exited(0) }, true },
        { Launcher::Ended { Termination::signalled(9) }, true },
    };
    for (const auto& row : rows)
        EXPECT_EQ(SlowStartNotice::settlesStart(row.event), row.settles) << row.event.index();
}

TEST(SlowStartNotice, TextNamesTheLogsFolder)
{
    EXPECT_EQ(SlowStartNotice::overdueText("/home/ada/.local/share/Corvala/logs"),
        "This is taking longer than usual. The logs may say why: /home/ada/.local/share/Corvala/logs");
}

// PastTheDelay is the one step that calls nothing on the notice; it waits until the text shows.
enum class Step { Start, Stop, PastTheDelay, Status, Ready, Failed, Ended };

struct NoticeCase {
    const char* name;
    std::vector<Step> steps;
    // Whether the text is showing after the last step and a further wait longer than the delay.
    bool overdue;
    // How often the detail changed.
    int changes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// bytes.
void PrintTo(const NoticeCase& row, std::ostream* out)
{
    *out << row.name;
}

class SlowStartNoticeSteps : public ::testing::TestWithParam<NoticeCase> { };

TEST_P(SlowStartNoticeSteps, DetailAfterTheSteps)
{
    testing::TemporaryFolder folder;
    // The expected text is built from Paths::logs(), so the roots must point into the temporary
    // folder before the notice can make its own text.
    Paths::overrideRootsForTesting(folder.path() / "share/corvala", folder.path() / "home");
    int changes = 0;
    SlowStartNotice notice(delay, [&] { ++changes; });
    const Launcher::Event ready
        = Launcher::Ready { URL::parse("http://127.0.0.1:8080/").value(), URL::parse("http://127.0.0.1:8080/").value(), std::nullopt };
    for (Step step : GetParam().steps) {
        switch (step) {
        case Step::Start:
            notice.startWaiting();
            break;
        case Step::Stop:
            notice.stopWaiting();
            break;
        case Step::PastTheDelay:
            // Every case waits here with a start under way.
            ASSERT_TRUE(testing::runUntil([&] { return !notice.detail().empty(); }, 5s));
            break;
        case Step::Status:
            notice.serverSaid(Launcher::Status { "Migrating" });
            break;
        case Step::Ready:
            notice.serverSaid(ready);
            break;
        case Step::Failed:
            notice.serverSaid(Launcher::Failed { "no" });
            break;
        case Step::Ended:
            notice.serverSaid(Launcher::Ended { Termination::exited(1) });
            break;
        }
    }
    // Whatever was settled stays settled: no timer is left to fire later.
    runFor(delay + 60ms);
    EXPECT_EQ(notice.detail(), GetParam().overdue ? SlowStartNotice::overdueText(Paths::logs()) : std::string());
    EXPECT_EQ(changes, GetParam().changes);
}

// In RestartBeginsTheWaitAgain the text appears (1), the second Start clears it (2), and it
// returns during the closing wait (3). A settling step before the delay changes nothing, because
// the text was still empty.
INSTANTIATE_TEST_SUITE_P(Cases, SlowStartNoticeSteps,
    ::testing::Values(NoticeCase { "NothingStarted", {}, false, 0 },
        NoticeCase { "StartNeverReady", { Step::Start, Step::PastTheDelay }, true, 1 },
        NoticeCase { "StatusKeepsWaiting", { Step::Start, Step::Status, Step::PastTheDelay, Step::Status }, true, 1 },
        NoticeCase { "ReadyInTime", { Step::Start, Step::Ready }, false, 0 },
        NoticeCase { "FailureInTime", { Step::Start, Step::Failed }, false, 0 },
        NoticeCase { "EndInTime", { Step::Start, Step::Ended }, false, 0 },
        NoticeCase { "StoppedInTime", { Step::Start, Step::Stop }, false, 0 },
        NoticeCase { "ReadyLateClearsTheLine", { Step::Start, Step::PastTheDelay, Step::Ready }, false, 2 },
        NoticeCase { "FailureLateClearsTheLine", { Step::Start, Step::PastTheDelay, Step::Failed }, false, 2 },
        NoticeCase { "QuitLateClearsTheLine", { Step::Start, Step::PastTheDelay, Step::Stop }, false, 2 },
        NoticeCase { "RestartBeginsTheWaitAgain", { Step::Start, Step::PastTheDelay, Step::Start }, true, 3 }),
    [](const auto& param) { return std::string(param.param.name); });

// At the check 1200 ms have passed since the first start but 600 ms since the second, so a 1 s
// timer left from the first would already have fired. The text then comes about 400 ms later, as
// the single change: restarting with an empty text does not count.
TEST(SlowStartNotice, RestartBeforeTheDelayCountsFromTheRestart)
{
    int changes = 0;
    SlowStartNotice notice(1s, [&] { ++changes; });
    notice.startWaiting();
    runFor(600ms);
    notice.startWaiting();
    runFor(600ms);
    EXPECT_TRUE(notice.detail().empty()) << "the first wait's timer is gone";
    EXPECT_TRUE(testing::runUntil([&] { return !notice.detail().empty(); }, 2s));
    EXPECT_EQ(changes, 1);
}

TEST(SlowStartNotice, DestroyedWhileWaitingLeavesNoTimer)
{
    int changes = 0;
    {
        // The inner scope destroys the notice while its wait is pending. The counter lives outside
        // it, so a callback that came afterwards would still be counted.
        SlowStartNotice notice(delay, [&] { ++changes; });
        notice.startWaiting();
    }
    runFor(delay + 60ms);
    EXPECT_EQ(changes, 0);
}

} // namespace
} // namespace corvala
