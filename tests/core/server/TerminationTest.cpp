#include "core/server/Termination.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace corvala {
namespace {

struct TerminationCase {
    const char* name;
    int waitStatus;
    Termination termination;
    const char* text;
};

void PrintTo(const TerminationCase& row, std::ostream* out)
{
    *out << row.name;
}

class TerminationReading : public ::testing::TestWithParam<TerminationCase> { };

// An exit code and a signal number never read as each other: a launcher that
// exits with 9 and one killed by signal 9 say different things.
TEST_P(TerminationReading, WaitStatusGivesOneReadingAndItsText)
{
    const TerminationCase& row = GetParam();
    const Termination termination = Termination::fromWaitStatus(row.waitStatus);
    EXPECT_EQ(termination, row.termination);
    EXPECT_EQ(unexpectedEndText(termination), row.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TerminationReading,
    ::testing::Values(TerminationCase { "ExitZero", W_EXITCODE(0, 0), Termination::exited(0), "Corvala stopped unexpectedly (exit 0)." },
        TerminationCase { "ExitThree", W_EXITCODE(3, 0), Termination::exited(3), "Corvala stopped unexpectedly (exit 3)." },
        TerminationCase { "ExitNine", W_EXITCODE(9, 0), Termination::exited(9), "Corvala stopped unexpectedly (exit 9)." },
        TerminationCase { "ExitHighest", W_EXITCODE(255, 0), Termination::exited(255), "Corvala stopped unexpectedly (exit 255)." },
        TerminationCase {
            "SignalKill", W_EXITCODE(0, SIGKILL), Termination::signalled(SIGKILL), "Corvala stopped unexpectedly (signal 9)." },
        TerminationCase {
            "SignalTerm", W_EXITCODE(0, SIGTERM), Termination::signalled(SIGTERM), "Corvala stopped unexpectedly (signal 15)." },
        TerminationCase { "SignalWithCoreDump", W_EXITCODE(0, SIGSEGV) | WCOREFLAG, Termination::signalled(SIGSEGV),
            "Corvala stopped unexpectedly (signal 11)." },
        TerminationCase { "StoppedIsNoEnd", W_STOPCODE(SIGSTOP), Termination { Termination::Kind::Other, W_STOPCODE(SIGSTOP) },
            "Corvala stopped unexpectedly." }),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace corvala
