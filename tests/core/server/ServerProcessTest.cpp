#include "core/base/Paths.h"
#include "core/base/Product.h"
#include "core/server/ErrorLog.h"
#include "core/server/Server.h"
#include "tests/support/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace corvala {
namespace {

using namespace std::chrono_literals;
using testing::modeOf;
using testing::processAlive;
using testing::readFile;
using testing::runFor;
using testing::runUntil;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::writeFile;

constexpr std::chrono::milliseconds grace = 300ms;

std::vector<std::string> splitNul(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find('\0', start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A package whose PHP interpreter is /bin/sh and whose launcher script is a
// shell script written by each test; the data folder lies in a temporary home
// whose name has a space, as data home does.
class ServerProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = folder.path() / "share/corvala";
        home = folder.path() / "home folder";
        testing::makeShellPackage(resources, std::nullopt);
        std::filesystem::create_directories(resources / "app/bin");
        std::filesystem::create_directories(resources / "postgres/bin");
        Paths::overrideRootsForTesting(resources, home);
        server = Server::create(grace);
        server->onEvent = [this](const Server::Event& event) { events.push_back(event); };
    }

    void TearDown() override
    {
        if (server->isRunning()) {
            bool stopped = false;
            server->stop([&] { stopped = true; });
            runUntil([&] { return stopped; }, 5s);
        }
    }

    // The script gets "$2" = the data folder, where it leaves what it saw.
    void script(const std::string& body) { writeFile(resources / "app/bin/desktop.php", "#!/bin/sh\n" + body + "\n"); }

    std::filesystem::path data() const { return home / "Corvala"; }
    std::string seen(const char* name) const { return readFile(data() / name); }
    bool hasSeen(const char* name) const { return std::filesystem::exists(data() / name); }

    std::size_t count(std::function<bool(const Server::Event&)> predicate) const
    {
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), predicate));
    }
    bool sawStatus(const std::string& text) const
    {
        return count([&](const Server::Event& event) {
            auto* status = std::get_if<Server::Status>(&event);
            return status && status->text == text;
        }) > 0;
    }

    void stopAndWait()
    {
        bool stopped = false;
        server->stop([&] { stopped = true; });
        ASSERT_TRUE(runUntil([&] { return stopped; }, 5s));
    }

    TemporaryFolder folder;
    std::filesystem::path resources;
    std::filesystem::path home;
    std::shared_ptr<Server> server;
    std::vector<Server::Event> events;
};

struct EndCase {
    const char* name;
    const char* body;
    Termination termination;
};

class ServerProcessEnd : public ServerProcess, public ::testing::WithParamInterface<EndCase> { };

TEST_P(ServerProcessEnd, EndOnItsOwnIsReportedWithItsStatus)
{
    script(GetParam().body);
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty() && !server->isRunning(); }));
    runFor(50ms);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], Server::Event(Server::Ended { GetParam().termination }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerProcessEnd,
    ::testing::Values(EndCase { "ExitZero", "exit 0", Termination::exited(0) }, EndCase { "ExitThree", "exit 3", Termination::exited(3) },
        EndCase { "ExitNine", "exit 9", Termination::exited(9) },
        EndCase { "KilledBySignal", "kill -KILL $$", Termination::signalled(SIGKILL) },
        EndCase { "TerminatedBySignal", "kill -TERM $$; sleep 5", Termination::signalled(SIGTERM) }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerProcess, ErrorMessageThenExitGivesOnlyFailed)
{
    // Many rounds, with plenty of output before the error: the error must be
    // read before the end is handled every time, not by luck of timing.
    script("i=0; while [ $i -lt 2000 ]; do echo '{\"status\":\"Working through the migrations, step by step\"}'; i=$((i+1)); done\n"
           "echo '{\"error\":\"The database did not start.\"}'\n"
           "exit 1");
    for (int round = 0; round < 5; ++round) {
        events.clear();
        server->start();
        ASSERT_TRUE(server->isRunning());
        ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
        runFor(30ms);
        ASSERT_EQ(events.size(), 2001u) << "round " << round;
        EXPECT_EQ(events.back(), Server::Event(Server::Failed { "The database did not start." }));
        EXPECT_TRUE(server->reportedFailure());
    }
    // A new start forgets the failure: an end is reported again.
    script("exit 0");
    events.clear();
    server->start();
    EXPECT_FALSE(server->reportedFailure());
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], Server::Event(Server::Ended { Termination::exited(0) }));
}

TEST_F(ServerProcess, StartWhileRunningDoesNothing)
{
    script("echo $$ >> \"$2/launches\"\necho '{\"error\":\"Port in use\"}'\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    // Also after an error message, as long as the process runs.
    server->start();
    server->start();
    runFor(200ms);
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(events.size(), 1u);
    const std::string launches = seen("launches");
    EXPECT_EQ(std::count(launches.begin(), launches.end(), '\n'), 1);
    stopAndWait();
    EXPECT_EQ(events.size(), 1u) << "a stop that was asked for reports nothing";
}

TEST_F(ServerProcess, StopWithNothingRunningCallsBackAtOnce)
{
    // Whatever earlier tests in this process left ready runs first.
    while (g_main_context_iteration(nullptr, FALSE)) { }
    int calls = 0;
    server->stop([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "no timer armed";
    script("exit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
    server->stop([&] { ++calls; });
    EXPECT_EQ(calls, 2);
}

TEST_F(ServerProcess, SecondStopReplacesTheContinuation)
{
    script("echo '{\"status\":\"up\"}'\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    int first = 0;
    int second = 0;
    server->stop([&] { ++first; });
    server->stop([&] { ++second; });
    ASSERT_TRUE(runUntil([&] { return second > 0; }));
    // Past both timers.
    runFor(grace + 200ms);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(server->isRunning());
}

// What the launcher writes as it stops (a backup that could not be written)
// is read before the stop's continuation runs: a quit ends right after it, and
// the user must still hear of it. Plenty of output before it, so that it is
// read in order every time, not by luck of timing.
TEST_F(ServerProcess, WhatTheLauncherSaysAsItStopsArrivesBeforeTheStopEnds)
{
    script("stopping() {\n i=0; while [ $i -lt 2000 ]; do echo '{\"status\":\"Taking the backup, table by table\"}'; i=$((i+1)); done\n"
           " echo '{\"backupFailed\":\"No space left on device\"}'; exit 0\n}\n"
           "trap stopping TERM\necho '{\"status\":\"up\"}'\nwhile :; do sleep 0.05; done");
    // The order is the point, not the grace: a busy computer may take longer
    // than the usual one over 2000 lines of shell.
    server = Server::create(std::chrono::seconds(20));
    server->onEvent = [this](const Server::Event& event) { events.push_back(event); };
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    std::optional<std::vector<Server::Event>> whenStopped;
    server->stop([&] { whenStopped = events; });
    ASSERT_TRUE(runUntil([&] { return whenStopped.has_value(); }));
    ASSERT_EQ(whenStopped->size(), 2002u);
    EXPECT_EQ(whenStopped->back(), Server::Event(Server::BackupFailed { "No space left on device" }));
    EXPECT_EQ(events.size(), whenStopped->size()) << "a stop that was asked for reports no end";
}

TEST_F(ServerProcess, LauncherIgnoringTermIsKilledAfterGracePeriod)
{
    script("trap '' TERM\necho '{\"status\":\"up\"}'\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    bool stopped = false;
    const auto before = std::chrono::steady_clock::now();
    server->stop([&] { stopped = true; });
    runFor(grace / 2);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(server->isRunning());
    ASSERT_TRUE(runUntil([&] { return stopped; }, 5s));
    EXPECT_GE(std::chrono::steady_clock::now() - before, grace);
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(events.size(), 1u) << "a stop that was asked for reports nothing";
}

TEST_F(ServerProcess, KillReachesWhatTheLauncherStarted)
{
    // The launcher and what it started both ignore SIGTERM (the disposition
    // is inherited); the kill stage must take the whole group.
    script("trap '' TERM\nsleep 30 &\necho $! > \"$2/grandchild\"\necho '{\"status\":\"up\"}'\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    const pid_t grandchild = std::stoi(seen("grandchild"));
    ASSERT_TRUE(processAlive(grandchild));
    stopAndWait();
    EXPECT_TRUE(runUntil([&] { return !processAlive(grandchild); }, 2s));
}

// Something in the launcher's group that ignores SIGTERM outlives a launcher
// that obeys it at once: the group is killed once its leader has ended.
TEST_F(ServerProcess, GrandchildIgnoringTermDiesWhenLauncherExitsPromptly)
{
    script("(trap '' TERM; exec sleep 30) &\necho $! > \"$2/grandchild\"\n"
           "trap 'exit 0' TERM\necho '{\"status\":\"up\"}'\nwhile :; do sleep 0.05; done");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    const pid_t grandchild = std::stoi(seen("grandchild"));
    ASSERT_TRUE(processAlive(grandchild));
    stopAndWait();
    EXPECT_TRUE(runUntil([&] { return !processAlive(grandchild); }, 2s));
    EXPECT_EQ(events.size(), 1u) << "a stop that was asked for reports nothing";
}

// A launcher that ends on its own leaves nothing of its group behind either:
// what is left would hold the data folder against the next start.
TEST_F(ServerProcess, GroupKilledWhenLauncherEndsOnItsOwn)
{
    script("(trap '' TERM; exec sleep 30) &\necho $! > \"$2/grandchild\"\nexit 4");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], Server::Event(Server::Ended { Termination::exited(4) }));
    EXPECT_TRUE(runUntil([&] { return !processAlive(std::stoi(seen("grandchild"))); }, 2s));
}

// A launcher frozen by SIGSTOP never acts on the SIGTERM; the kill after the
// grace period takes it and its group, and the database server it started in
// a session of its own is stopped as well.
TEST_F(ServerProcess, FrozenLauncherIsKilledWithEverythingItStarted)
{
    script("mkdir -p \"$2/postgres\"\n"
           "setsid -f sh -c 'cd \"$1\" && printf \"%s\\n%s\\n\" $$ \"$1\" > postmaster.pid && exec sleep 30' sh \"$2/postgres\"\n"
           "sleep 30 &\necho $! > \"$2/grandchild\"\n"
           "while [ ! -s \"$2/postgres/postmaster.pid\" ]; do sleep 0.01; done\n"
           "echo '{\"status\":\"up\"}'\nkill -STOP $$\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    const pid_t grandchild = std::stoi(seen("grandchild"));
    const pid_t database = std::stoi(readFile(data() / "postgres/postmaster.pid"));
    ASSERT_TRUE(processAlive(grandchild));
    ASSERT_TRUE(processAlive(database));
    stopAndWait();
    EXPECT_FALSE(processAlive(database)) << "the stop ends once the database server has";
    EXPECT_TRUE(runUntil([&] { return !processAlive(grandchild); }, 2s));
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(events.size(), 1u);
}

// A launcher that closes its standard output is still running: the end of its
// output is not its end, and a stop still ends it.
TEST_F(ServerProcess, LauncherClosingItsOutputStaysSupervised)
{
    script("echo $$ > \"$2/pid\"\necho '{\"status\":\"up\"}'\nexec >&-\ntrap 'exit 0' TERM\nwhile :; do sleep 0.05; done");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    runFor(200ms);
    EXPECT_TRUE(server->isRunning());
    const pid_t pid = std::stoi(seen("pid"));
    EXPECT_TRUE(processAlive(pid));
    stopAndWait();
    EXPECT_FALSE(processAlive(pid));
    EXPECT_EQ(events.size(), 1u) << "neither the closed output nor the asked-for stop is reported";
    // And a launcher that closes its output and then ignores SIGTERM is
    // still killed after the grace period.
    script("echo '{\"status\":\"again\"}'\nexec >&-\ntrap '' TERM\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("again"); }));
    stopAndWait();
    EXPECT_FALSE(server->isRunning());
}

struct DatabaseCase {
    const char* name;
    // The fake database server's signal handling, as shell traps.
    const char* traps;
    // The folder it runs in and the folder its postmaster.pid names, under
    // the data folder.
    const char* runsIn;
    const char* names;
    bool stopped;
    // The signals it saw, in order.
    const char* signals;
};

void PrintTo(const DatabaseCase& row, std::ostream* out)
{
    *out << row.name;
}

class ServerProcessDatabase : public ServerProcess, public ::testing::WithParamInterface<DatabaseCase> { };

// The launcher ends without stopping the database server it started in a
// session of its own (as pg_ctl does): the postmaster.pid in the data folder's
// postgres folder names it, and it is stopped (fast shutdown, then immediate,
// then a kill) when it is really that folder's server, and left alone when the
// file names any other process.
TEST_P(ServerProcessDatabase, ServerLeftRunningIsStoppedWhenItIsThisFolders)
{
    const DatabaseCase& row = GetParam();
    script(std::string("mkdir -p \"$2/postgres\" \"$2/elsewhere\"\n"
                       "setsid -f sh -c 'cd \"$1\" && ")
        + row.traps + " && printf \"%s\\n%s\\n\" $$ \"$2\" > \"$3/postmaster.pid\" && while :; do sleep 0.05; done' sh \"$2/" + row.runsIn
        + "\" \"$2/" + row.names
        + "\" \"$2/postgres\"\n"
          "while [ ! -s \"$2/postgres/postmaster.pid\" ]; do sleep 0.01; done\n"
          "echo '{\"status\":\"up\"}'\ntrap 'exit 0' TERM\nwhile :; do sleep 0.05; done");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    const pid_t database = std::stoi(readFile(data() / "postgres/postmaster.pid"));
    ASSERT_TRUE(processAlive(database));
    bool stopped = false;
    server->stop([&] { stopped = true; });
    ASSERT_TRUE(runUntil([&] { return stopped; }, 10s));
    EXPECT_EQ(!processAlive(database), row.stopped);
    runFor(100ms);
    EXPECT_EQ(hasSeen("signals") ? seen("signals") : std::string(), row.signals);
    ::kill(database, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerProcessDatabase,
    ::testing::Values(
        DatabaseCase { "ObeysFastShutdown", "trap \"echo INT >> ../signals; exit 0\" INT", "postgres", "postgres", true, "INT\n" },
        DatabaseCase { "IgnoresFastShutdown", "trap \"echo INT >> ../signals\" INT && trap \"echo QUIT >> ../signals; exit 0\" QUIT",
            "postgres", "postgres", true, "INT\nQUIT\n" },
        DatabaseCase { "IgnoresImmediateShutdownToo", "trap \"echo INT >> ../signals\" INT && trap \"echo QUIT >> ../signals\" QUIT",
            "postgres", "postgres", true, "INT\nQUIT\n" },
        DatabaseCase { "ProcessOfAnotherFolder", "trap \"echo INT >> ../signals; exit 0\" INT", "elsewhere", "postgres", false, "" },
        DatabaseCase { "FileNamesAnotherFolder", "trap \"echo INT >> ../signals; exit 0\" INT", "postgres", "elsewhere", false, "" }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerProcess, StalePostmasterFileIsLeftAlone)
{
    // A number that names no process, then text that is no process id.
    for (const char* contents : { "999999999\n/nowhere\n", "not a number\n", "" }) {
        std::filesystem::create_directories(data() / "postgres");
        writeFile(data() / "postgres/postmaster.pid", contents);
        events.clear();
        script("exit 2");
        server->start();
        ASSERT_TRUE(runUntil([&] { return !events.empty(); })) << contents;
        EXPECT_EQ(events[0], Server::Event(Server::Ended { Termination::exited(2) })) << contents;
        EXPECT_EQ(readFile(data() / "postgres/postmaster.pid"), contents);
    }
}

// A launcher that ends on its own with its database server still running:
// the end is reported once that server has been stopped, so that Try Again
// finds the data folder free.
TEST_F(ServerProcess, EndOnItsOwnIsReportedAfterTheDatabaseServerStopped)
{
    script("mkdir -p \"$2/postgres\"\n"
           "setsid -f sh -c 'cd \"$1\" && printf \"%s\\n%s\\n\" $$ \"$1\" > postmaster.pid && exec sleep 30' sh \"$2/postgres\"\n"
           "while [ ! -s \"$2/postgres/postmaster.pid\" ]; do sleep 0.01; done\nexit 5");
    pid_t database = 0;
    bool aliveAtReport = true;
    server->onEvent = [&](const Server::Event& event) {
        events.push_back(event);
        database = std::stoi(readFile(data() / "postgres/postmaster.pid"));
        aliveAtReport = processAlive(database);
    };
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, (std::vector<Server::Event> { Server::Ended { Termination::exited(5) } }));
    EXPECT_FALSE(aliveAtReport);
    EXPECT_FALSE(processAlive(database));
}

// While a database server the launcher left is being stopped, the launcher's
// end is still being handled: a start waits for it (and replaces its report),
// and so does a stop's continuation.
TEST_F(ServerProcess, StartAndStopWaitForTheDatabaseServerToEnd)
{
    const std::string leavesDatabase
        = "echo start >> \"$2/launches\"\n"
          "[ -s \"$2/postgres/postmaster.pid\" ] && exec sleep 30\n"
          "mkdir -p \"$2/postgres\"\n"
          "setsid -f sh -c 'cd \"$1\" && trap \"echo INT >> ../signals\" INT && printf \"%s\\n%s\\n\" $$ \"$1\" > "
          "postmaster.pid && while :; do sleep 0.05; done' sh \"$2/postgres\"\n"
          "while [ ! -s \"$2/postgres/postmaster.pid\" ]; do sleep 0.01; done\nexit 3";
    script(leavesDatabase);
    server->start();
    ASSERT_TRUE(runUntil([&] { return hasSeen("signals"); }));
    const pid_t database = std::stoi(readFile(data() / "postgres/postmaster.pid"));
    EXPECT_TRUE(server->isRunning());
    server->start();
    EXPECT_TRUE(runUntil([&] { return seen("launches") == "start\nstart\n"; }));
    EXPECT_FALSE(processAlive(database)) << "the second launch came after the database server's end";
    EXPECT_TRUE(events.empty()) << "the restart replaces the report of the first end";

    // The second launch found the pid file and runs on; its own end is
    // handled like the first, and a stop asked for meanwhile waits for it.
    std::filesystem::remove(data() / "postgres/postmaster.pid");
    std::filesystem::remove(data() / "signals");
    stopAndWait();
    script(leavesDatabase);
    server->start();
    ASSERT_TRUE(runUntil([&] { return hasSeen("signals"); }));
    const pid_t second = std::stoi(readFile(data() / "postgres/postmaster.pid"));
    bool stopped = false;
    bool aliveWhenStopped = true;
    server->stop([&] {
        stopped = true;
        aliveWhenStopped = processAlive(second);
    });
    EXPECT_FALSE(stopped);
    ASSERT_TRUE(runUntil([&] { return stopped; }));
    EXPECT_FALSE(aliveWhenStopped);
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(events.empty());
}

TEST_F(ServerProcess, LauncherLeadsItsOwnProcessGroup)
{
    script("echo $$ > \"$2/pid\"\ncut -d' ' -f5 /proc/$$/stat > \"$2/group\"\nexit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
    const pid_t pid = std::stoi(seen("pid"));
    EXPECT_EQ(std::stoi(seen("group")), pid);
    EXPECT_NE(std::stoi(seen("group")), ::getpgrp());
}

TEST_F(ServerProcess, RestartFromContinuationOutlivesTheOldTimer)
{
    script("echo $$ >> \"$2/launches\"\necho '{\"status\":\"up\"}'\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    bool restarted = false;
    server->stop([&] {
        restarted = true;
        server->start();
    });
    ASSERT_TRUE(runUntil([&] { return restarted && count([](const Server::Event&) { return true; }) == 2; }));
    ASSERT_TRUE(server->isRunning());
    std::istringstream launches(seen("launches"));
    pid_t first = 0;
    pid_t second = 0;
    launches >> first >> second;
    ASSERT_NE(second, 0);
    // The first stop's timer fires meanwhile and must leave the new launch be.
    runFor(grace + 300ms);
    EXPECT_TRUE(server->isRunning());
    EXPECT_TRUE(processAlive(second));
    EXPECT_FALSE(processAlive(first));
    EXPECT_EQ(events.size(), 2u);
}

struct LangCase {
    const char* name;
    std::optional<const char*> lang;
    const char* expected;
};

class ServerProcessLang : public ServerProcess, public ::testing::WithParamInterface<LangCase> { };

TEST_P(ServerProcessLang, EnvironmentIsCopiedWithLangAddedOnlyWhenAbsent)
{
    const LangCase& row = GetParam();
    ScopedEnvironment environment;
    environment.set("LANG", row.lang.value_or(nullptr));
    environment.set("CORVALA_TEST_MARKER", "with spaces = and more");

    script("cat /proc/$$/environ > \"$2/environment\"\nexit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));

    std::multiset<std::string> expected;
    g_auto(GStrv) own = g_get_environ();
    for (char** entry = own; *entry; ++entry) {
        if (!g_str_has_prefix(*entry, "LANG="))
            expected.insert(*entry);
    }
    expected.insert(std::string("LANG=") + row.expected);
    const std::vector<std::string> received = splitNul(seen("environment"));
    EXPECT_EQ(std::multiset<std::string>(received.begin(), received.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerProcessLang,
    ::testing::Values(LangCase { "Absent", std::nullopt, "en_US.UTF-8" }, LangCase { "German", "de_DE.UTF-8", "de_DE.UTF-8" },
        LangCase { "EmptyCountsAsPresent", "", "" }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerProcess, ArgumentsWorkingFolderAndStreams)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Europe/Paris");
    // A descriptor without close-on-exec, as a careless library might leave.
    const int stray = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 3);
    script("cat /proc/$$/cmdline > \"$2/arguments\"\n"
           "readlink /proc/$$/cwd > \"$2/folder\"\n"
           // The shell redirects its own streams around a command, so the
           // links are read before any redirection.
           "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
           "echo \"$in\" > \"$2/in\"; echo \"$out\" > \"$2/out\"; echo \"$err\" > \"$2/err\"\n"
           "ls -l /proc/self/fd > \"$2/descriptors\"\n"
           "exit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
    ::close(stray);

    const std::vector<std::string> expected {
        (resources / "php/php").string(),
        (resources / "app/bin/desktop.php").string(),
        "--data",
        data().string(),
        "--postgres",
        (resources / "postgres/bin").string(),
        "--timezone",
        "Europe/Paris",
    };
    EXPECT_EQ(splitNul(seen("arguments")), expected);
    EXPECT_EQ(trimmed(seen("folder")), (resources / "app").string());
    EXPECT_EQ(trimmed(seen("in")), "/dev/null");
    EXPECT_TRUE(g_str_has_prefix(trimmed(seen("out")).c_str(), "pipe:")) << seen("out");
    EXPECT_EQ(trimmed(seen("err")), (data() / "logs/desktop-errors.log").string());

    // ls inherits exactly what the launcher had open without close-on-exec;
    // its one extra descriptor is the folder it lists.
    std::istringstream listing(seen("descriptors"));
    std::string line;
    std::set<int> others;
    while (std::getline(listing, line)) {
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        const auto space = line.rfind(' ', arrow - 1);
        const int fd = std::stoi(line.substr(space + 1, arrow - space - 1));
        const std::string target = line.substr(arrow + 4);
        if (fd > 2 && !(g_str_has_prefix(target.c_str(), "/proc/") && g_str_has_suffix(target.c_str(), "/fd")))
            others.insert(fd);
    }
    EXPECT_TRUE(others.empty()) << seen("descriptors");
}

TEST_F(ServerProcess, FoldersMadeWithMode0700)
{
    const mode_t mask = ::umask(022);
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    script("exit 0");
    server->start();
    ::umask(mask);
    ASSERT_TRUE(runUntil([&] { return !server->isRunning(); }));
    EXPECT_EQ(modeOf(home), 0700);
    EXPECT_EQ(modeOf(data()), 0700);
    EXPECT_EQ(modeOf(data() / "logs"), 0700);
    EXPECT_EQ(modeOf(folder.path()), 0755) << "an existing parent is left as it is";
    EXPECT_EQ(modeOf(data() / "logs/desktop-errors.log"), 0600);
}

TEST_F(ServerProcess, ErrorLogAppendedAcrossRuns)
{
    script("echo \"run $(cat \"$2/round\")\" >&2\nexit 0");
    for (int round = 1; round <= 2; ++round) {
        std::filesystem::create_directories(data());
        writeFile(data() / "round", std::to_string(round));
        events.clear();
        server->start();
        ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    }
    EXPECT_EQ(readFile(data() / "logs/desktop-errors.log"), "run 1\nrun 2\n");
    EXPECT_EQ(modeOf(data() / "logs/desktop-errors.log"), 0600);
}

struct ErrorLogRotationCase {
    const char* name;
    // The size of the log before the run, and whether an older log exists.
    std::uintmax_t size;
    bool olderExists;
    bool rotated;
};

void PrintTo(const ErrorLogRotationCase& row, std::ostream* out)
{
    *out << row.name;
}

class ServerProcessErrorLog : public ServerProcess, public ::testing::WithParamInterface<ErrorLogRotationCase> { };

// At the start of a run a log that has reached the bound becomes the one
// older log (replacing an earlier one), so the logs stay within about twice
// the bound, and the run's own lines are all in the current log.
TEST_P(ServerProcessErrorLog, RotatedAtTheBoundAtTheStartOfARun)
{
    const ErrorLogRotationCase& row = GetParam();
    const auto log = data() / "logs/desktop-errors.log";
    const auto older = data() / "logs/desktop-errors.log.1";
    std::filesystem::create_directories(log.parent_path());
    writeFile(log, "earlier run\n", 0600);
    std::filesystem::resize_file(log, row.size);
    if (row.olderExists)
        writeFile(older, "much earlier run\n", 0600);

    script("echo 'this run' >&2\nexit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));

    const std::string current = readFile(log);
    if (row.rotated) {
        EXPECT_EQ(current, "this run\n");
        EXPECT_EQ(std::filesystem::file_size(older), row.size);
        EXPECT_EQ(readFile(older).substr(0, 12), "earlier run\n");
    } else {
        EXPECT_EQ(current.size(), row.size + 9);
        EXPECT_EQ(current.substr(0, 12), "earlier run\n");
        EXPECT_EQ(current.substr(current.size() - 9), "this run\n");
        EXPECT_EQ(row.olderExists ? readFile(older) : std::string(), row.olderExists ? "much earlier run\n" : "");
    }
    EXPECT_EQ(modeOf(log), 0600);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerProcessErrorLog,
    ::testing::Values(ErrorLogRotationCase { "BelowTheBound", errorLogBound - 1, false, false },
        ErrorLogRotationCase { "BelowTheBoundWithAnOlderLog", errorLogBound - 1, true, false },
        ErrorLogRotationCase { "AtTheBound", errorLogBound, false, true },
        ErrorLogRotationCase { "OverTheBoundReplacingTheOlderLog", errorLogBound + 4096, true, true }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerProcess, UnopenableErrorLogGoesToNullDevice)
{
    std::filesystem::create_directories(data() / "logs/desktop-errors.log");
    script("echo lost >&2\nerr=$(readlink /proc/$$/fd/2)\necho \"$err\" > \"$2/err\"\nexit 0");
    server->start();
    ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events[0], Server::Event(Server::Ended { Termination::exited(0) }));
    EXPECT_EQ(trimmed(seen("err")), "/dev/null");
}

struct LaunchFailureCase {
    const char* name;
    // Replaces the interpreter link.
    std::function<void(const std::filesystem::path&)> interpreter;
    int error;
};

class ServerProcessLaunchFailure : public ServerProcess, public ::testing::WithParamInterface<LaunchFailureCase> { };

TEST_P(ServerProcessLaunchFailure, IsReportedAsCouldNotStartWithTheSystemsReason)
{
    std::filesystem::remove(resources / "php/php");
    GetParam().interpreter(resources / "php/php");
    script("exit 0");
    server->start();
    EXPECT_FALSE(server->isRunning());
    ASSERT_EQ(events.size(), 1u);
    const std::string text = std::get<Server::Failed>(events[0]).text;
    EXPECT_TRUE(g_str_has_prefix(text.c_str(), (Product::name() + " could not start: ").c_str())) << text;
    EXPECT_NE(text.find(g_strerror(GetParam().error)), std::string::npos) << text;
    int calls = 0;
    server->stop([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerProcessLaunchFailure,
    ::testing::Values(LaunchFailureCase { "Missing", [](const std::filesystem::path&) {}, ENOENT },
        LaunchFailureCase { "NotExecutable", [](const std::filesystem::path& path) { writeFile(path, "#!/bin/sh\n", 0644); }, EACCES }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ServerProcess, LogsFolderThatCannotBeMadeIsReportedWithItsPathAndReason)
{
    // The data home folder is a regular file.
    writeFile(home, "not a folder");
    script("exit 0");
    server->start();
    EXPECT_FALSE(server->isRunning());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0],
        Server::Event(Server::Failed { "Could not make the folder " + (home / "Corvala/logs").string() + ": " + g_strerror(ENOTDIR) }));
}

// The listener runs a nested main loop (a modal alert) on a failure; output
// that the launcher writes meanwhile is handled then, once.
TEST_F(ServerProcess, OutputDuringNestedLoopHandledOnce)
{
    script("echo '{\"error\":\"first\"}'\nsleep 0.2\necho '{\"status\":\"during\"}'\nexec sleep 30");
    bool sawDuringInside = false;
    server->onEvent = [&](const Server::Event& event) {
        events.push_back(event);
        if (std::holds_alternative<Server::Failed>(event))
            sawDuringInside = runUntil([&] { return sawStatus("during"); }, 5s);
    };
    server->start();
    ASSERT_TRUE(runUntil([&] { return events.size() >= 2; }));
    runFor(100ms);
    EXPECT_TRUE(sawDuringInside);
    EXPECT_EQ(events, (std::vector<Server::Event> { Server::Failed { "first" }, Server::Status { "during" } }));
}

TEST_F(ServerProcess, OutputStillDrainedAfterServerIsGone)
{
    // A megabyte of output after the server is gone: the launcher must not
    // block on a full pipe.
    script("echo $$ > \"$2/pid\"\necho '{\"status\":\"up\"}'\nsleep 0.1\n"
           "i=0; while [ $i -lt 10000 ]; do echo '{\"status\":\"a hundred bytes of progress text, more or less, to fill the pipe "
           "quickly\"}'; i=$((i+1)); done\n"
           "echo done > \"$2/finished\"\nexec sleep 30");
    server->start();
    ASSERT_TRUE(runUntil([&] { return sawStatus("up"); }));
    const pid_t pid = std::stoi(seen("pid"));
    server.reset();
    EXPECT_TRUE(runUntil([&] { return hasSeen("finished"); }, 10s));
    // The launcher is left running by the destruction; end it here.
    EXPECT_TRUE(processAlive(pid));
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(runUntil([&] { return !processAlive(pid); }));
    server = Server::create(grace);
}

} // namespace
} // namespace corvala
