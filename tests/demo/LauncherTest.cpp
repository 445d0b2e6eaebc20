#include "tests/demo/DemoSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

using namespace corvala::testing;
using namespace corvala::testing::demo;
using namespace std::chrono_literals;

namespace {

const std::vector<std::string> startSteps { "Preparing the database", "Starting the database", "Updating the database",
    "Starting the web server" };

std::string base(int port)
{
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::vector<std::filesystem::path> backups(const std::filesystem::path& data)
{
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(data / "backups", ignored)) {
        if (entry.path().extension() == ".dump")
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Asks the launcher to stop as Corvala does and checks that it took down
// what it started, quickly, and left a backup.
void stopAndExpectEverythingGone(Launcher& launcher, const std::filesystem::path& data, int port)
{
    auto postmaster = postmasterPid(data);
    ASSERT_TRUE(postmaster);
    auto before = backups(data).size();
    auto started = std::chrono::steady_clock::now();
    launcher.signal(SIGTERM);
    auto status = launcher.waitForExit(10s);
    ASSERT_TRUE(status) << "still running 10 seconds after SIGTERM";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_FALSE(processAlive(*postmaster)) << "the database still runs";
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the web server still listens";
    EXPECT_EQ(backups(data).size(), std::min<size_t>(before + 1, 10));
}

// The socket folder that the running database names in its postmaster.pid.
std::filesystem::path socketFolderOf(const std::filesystem::path& data)
{
    std::istringstream lines(readFile(data / "postgres" / "postmaster.pid"));
    std::string line;
    for (int number = 1; number <= 5 && std::getline(lines, line); ++number) { }
    return line;
}

// A listening socket on 127.0.0.1 that holds a port the way another program would.
struct PortBlocker {
    PortBlocker()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~PortBlocker() { ::close(socket); }
    int socket = -1;
    int port = 0;
};

} // namespace

TEST(Launcher, FirstRunCreatesTheDatabaseAndLaterRunsReuseIt)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data with space";
    int port = freePort();
    writeSettings(data, "# written by hand\nPORT = \"" + std::to_string(port) + "\"\n");
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_EQ(launcher.statuses(), startSteps);
        EXPECT_EQ(ready["url"], base(port));
        EXPECT_TRUE(std::regex_match(ready["open"].get<std::string>(), std::regex(base(port) + R"(setup\?key=[0-9a-f]{64})")))
            << "no account yet: the first-run page opens, with the run's key: " << ready["open"];
        EXPECT_FALSE(ready.contains("network"));
        EXPECT_EQ(launcher.messages().size(), startSteps.size() + 1);
        for (const auto& message : launcher.messages())
            EXPECT_FALSE(message.contains("unparsable")) << message.dump();

        EXPECT_EQ(modeOf(data / "postgres"), 0700);
        EXPECT_EQ(modeOf(data / "run"), 0700);
        EXPECT_EQ(readFile(data / "postgres" / "PG_VERSION"), "15\n");
        EXPECT_TRUE(std::filesystem::exists(data / "run" / ".s.PGSQL.5432"));
        auto postmaster = postmasterPid(data);
        ASSERT_TRUE(postmaster);
        EXPECT_FALSE(hasTcpSocket(*postmaster)) << "the database must listen on its Unix socket only";
        EXPECT_EQ(listeningAddresses(port), std::vector<std::string> { "127.0.0.1" });

        Browser browser(port);
        browser.get(pathOf(ready["open"].get<std::string>()));
        auto setup = browser.get("/setup");
        auto created = browser.post("/setup",
            { { "csrf", Browser::csrf(setup.body) }, { "name", "ada" }, { "password", "correct horse" }, { "repeat", "correct horse" } });
        ASSERT_EQ(created.status, 303u) << created.body;
        stopAndExpectEverythingGone(launcher, data, port);
    }
    // Twelve older backups: after the next stop only the newest ten remain.
    for (int day = 10; day < 22; ++day)
        writeFile(data / "backups" / ("corvala-202001" + std::to_string(day) + "-120000.dump"), "old", 0600);
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_EQ(launcher.statuses(), startSteps);
        EXPECT_EQ(ready["open"], base(port) + "login") << "an account exists: the sign-in page opens";
        stopAndExpectEverythingGone(launcher, data, port);
    }
    auto kept = backups(data);
    ASSERT_EQ(kept.size(), 10u);
    EXPECT_EQ(kept.front().filename(), "corvala-20200114-120000.dump");
    EXPECT_FALSE(kept.back().filename().string().starts_with("corvala-2020"));
    EXPECT_EQ(modeOf(kept.back()), 0600);
    EXPECT_EQ(modeOf(data / "backups"), 0700);
}

// Without sharing the port matters to no other computer, so a taken one is
// replaced by a free loopback port; with sharing it is an error, before
// anything starts.
TEST(Launcher, TakenPortIsReplacedWithoutSharingAndReportedWithIt)
{
    struct Case {
        const char* settings;
        bool replaced;
    };
    for (Case sample : { Case { "", true }, Case { "SHARE_ON_NETWORK=true\n", false } }) {
        SCOPED_TRACE(sample.settings);
        TemporaryFolder folder;
        auto data = folder.path() / "data";
        PortBlocker blocker;
        int port = blocker.port;
        ASSERT_GT(port, 0);
        writeSettings(data, "PORT=" + std::to_string(port) + "\n" + sample.settings);

        Launcher launcher(data);
        auto outcome = launcher.waitForOutcome();
        if (!sample.replaced) {
            EXPECT_EQ(outcome["error"],
                "Port " + std::to_string(port)
                    + " is already in use by another program. Choose another port in Corvala's settings, or quit the program that uses "
                      "it.");
            auto status = launcher.waitForExit(10s);
            ASSERT_TRUE(status);
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
            EXPECT_FALSE(postmasterPid(data)) << "no database was started";
            continue;
        }
        ASSERT_TRUE(outcome.contains("ready")) << outcome.dump() << launcher.errorLog();
        std::smatch match;
        auto url = outcome["url"].get<std::string>();
        ASSERT_TRUE(std::regex_match(url, match, std::regex(R"(http://127\.0\.0\.1:(\d+)/)"))) << url;
        int used = std::stoi(match[1].str());
        EXPECT_NE(used, port);
        EXPECT_TRUE(outcome["open"].get<std::string>().starts_with(base(used) + "setup?key=")) << outcome["open"];
        EXPECT_EQ(listeningAddresses(used), std::vector<std::string> { "127.0.0.1" });
        EXPECT_EQ(Browser(used).get("/health").status, 200u);
        stopAndExpectEverythingGone(launcher, data, used);
    }
}

struct RefusedCase {
    const char* name;
    std::string settings;
    std::vector<std::string> phpOptions;
    std::string error;
    // A cluster folder holding only this PG_VERSION, when not empty.
    std::string clusterVersion = "";
    // The database's folder is made read-only before the start (the
    // launcher's helper gives the data folder itself its mode back).
    bool readOnlyData = false;
};

void PrintTo(const RefusedCase& sample, std::ostream* out)
{
    *out << sample.name;
}

class LauncherRefuses : public ::testing::TestWithParam<RefusedCase> { };

TEST_P(LauncherRefuses, WithOneErrorAndAFailingExit)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    writeSettings(data, std::regex_replace(GetParam().settings, std::regex("FREE"), std::to_string(freePort())));
    if (!GetParam().clusterVersion.empty())
        writeFile(data / "postgres" / "PG_VERSION", GetParam().clusterVersion, 0600);
    if (GetParam().readOnlyData) {
        std::filesystem::create_directories(data / "postgres");
        std::filesystem::permissions(data / "postgres", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    Launcher launcher(data, GetParam().phpOptions);
    auto status = launcher.waitForExit(20s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
    ASSERT_FALSE(launcher.messages().empty());
    EXPECT_EQ(launcher.messages().back()["error"], std::regex_replace(GetParam().error, std::regex("DATA"), data.string()))
        << launcher.errorLog();
    for (size_t i = 0; i + 1 < launcher.messages().size(); ++i)
        EXPECT_TRUE(launcher.messages()[i].contains("status")) << launcher.messages()[i].dump();
    auto postmaster = postmasterPid(data);
    EXPECT_FALSE(postmaster && processAlive(*postmaster));
}

INSTANTIATE_TEST_SUITE_P(Demo, LauncherRefuses,
    ::testing::Values(
        RefusedCase { "PortBelowRange", "PORT=80\n", {},
            "The port \"80\" in the settings is not a number from 1024 to 65535. Choose another port in Corvala's settings." },
        RefusedCase { "PortNotANumber", "PORT='80 80'\n", {},
            "The port \"80 80\" in the settings is not a number from 1024 to 65535. Choose another port in Corvala's settings." },
        // Without its configuration PHP loads none of its modules.
        RefusedCase { "PhpWithoutDriver", "", { "-n" },
            "PHP lacks its PostgreSQL driver (pdo_pgsql), so Corvala cannot reach its database. Install the package php8.2-pgsql." },
        RefusedCase { "DatabaseThatCannotStart", "PORT=FREE\n", {},
            "The database could not start. The details are in DATA/logs/postgres.log.", "15\n" },
        RefusedCase { "DatabaseOfAnotherVersion", "PORT=FREE\n", {},
            "The database in DATA/postgres was made by PostgreSQL 14; this Corvala carries PostgreSQL 15.", "14\n" },
        RefusedCase { "ReadOnlyDataFolder", "PORT=FREE\n", {},
            "Corvala cannot write to its data folder (DATA/postgres). Make it writable for this user, or check the disk it is on.", "",
            true }),
    [](const auto& sample) { return std::string(sample.param.name); });

// A backup that cannot be written at the stop is told to Corvala, and the stop
// goes on: the database and the web server still end.
TEST(Launcher, BackupThatCannotBeWrittenIsToldAndTheStopGoesOn)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    const int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    Launcher launcher(data);
    ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
    auto postmaster = postmasterPid(data);
    ASSERT_TRUE(postmaster);
    std::filesystem::permissions(data / "backups", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    launcher.signal(SIGTERM);
    auto status = launcher.waitForExit(20s);
    std::filesystem::permissions(data / "backups", std::filesystem::perms::owner_all);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    ASSERT_FALSE(launcher.messages().empty());
    EXPECT_EQ(launcher.messages().back(),
        nlohmann::json({ { "backupFailed", "The folder " + (data / "backups").string() + " cannot be written" } }))
        << launcher.errorLog();
    EXPECT_FALSE(processAlive(*postmaster)) << "the database still runs";
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the web server still listens";
    EXPECT_TRUE(backups(data).empty());
}

TEST(Launcher, StartsAgainAfterItWasKilled)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    {
        // A launcher killed on its own (by the out-of-memory killer, say)
        // leaves its database running without it.
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        auto web = webServerProcesses(data);
        ASSERT_FALSE(web.empty());
        launcher.killAlone();
        // Its web server would keep the port; only the database is left over.
        for (pid_t pid : web)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(runUntil([&] { return listeningAddresses(port).empty(); }, 10s));
    }
    auto survivor = postmasterPid(data);
    ASSERT_TRUE(survivor);
    ASSERT_TRUE(processAlive(*survivor));
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_FALSE(processAlive(*survivor)) << "the leftover database was replaced";
        // Now everything dies at once, leaving a stale postmaster.pid behind.
        auto postmaster = postmasterPid(data);
        ASSERT_TRUE(postmaster);
        launcher.killGroup();
        ::kill(*postmaster, SIGKILL);
        ASSERT_TRUE(runUntil([&] { return !processAlive(*postmaster) && listeningAddresses(port).empty(); }, 10s));
    }
    ASSERT_TRUE(postmasterPid(data)) << "the killed database leaves its pid file";
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_EQ(launcher.statuses(), startSteps);
        Browser browser(port);
        EXPECT_EQ(browser.get("/health").status, 200u);
        stopAndExpectEverythingGone(launcher, data, port);
    }
}

TEST(Launcher, ChangedPortAndSharingTakeEffectOnTheNextStart)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int first = freePort();
    writeSettings(data, "PORT=" + std::to_string(first) + "\n");
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        EXPECT_EQ(listeningAddresses(first), std::vector<std::string> { "127.0.0.1" });
        stopAndExpectEverythingGone(launcher, data, first);
    }
    int second = freePort();
    writeSettings(data, "PORT=" + std::to_string(second) + "\nSHARE_ON_NETWORK=TRUE\nANTHROPIC_API_KEY=sk-not-shown\n");
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_EQ(ready["url"], base(second));
        ASSERT_TRUE(ready.contains("network"));
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        std::string name = host;
        name = name.substr(0, name.find('.'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(ready["network"], "http://" + name + ".local:" + std::to_string(second) + "/");
        EXPECT_EQ(listeningAddresses(second), std::vector<std::string> { "0.0.0.0" }) << "sharing listens on every interface";
        EXPECT_TRUE(listeningAddresses(first).empty());
        stopAndExpectEverythingGone(launcher, data, second);
    }
    writeSettings(data, "PORT=" + std::to_string(second) + "\nSHARE_ON_NETWORK=yes\n");
    {
        // Only "true", in any case, turns sharing on.
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_FALSE(ready.contains("network"));
        EXPECT_EQ(listeningAddresses(second), std::vector<std::string> { "127.0.0.1" });
        stopAndExpectEverythingGone(launcher, data, second);
    }
}

TEST(Launcher, ReportsAWebServerThatDiesAndStopsTheRest)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    Launcher launcher(data);
    ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
    auto postmaster = postmasterPid(data);
    ASSERT_TRUE(postmaster);
    auto nginx = pidInFile(data / "server" / "nginx.pid");
    ASSERT_TRUE(nginx);
    ::kill(*nginx, SIGKILL);
    auto status = launcher.waitForExit(15s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
    ASSERT_FALSE(launcher.messages().empty());
    EXPECT_TRUE(launcher.messages().back()["error"].get<std::string>().starts_with("The web server stopped unexpectedly."))
        << launcher.messages().back().dump();
    EXPECT_FALSE(processAlive(*postmaster));
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the workers of the dead web server were stopped too";
}

TEST(Launcher, StopsCleanlyWhenAskedWhileItStarts)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    Launcher launcher(data);
    ASSERT_TRUE(runUntil([&] { return !launcher.statuses().empty(); }, 30s)) << launcher.errorLog();
    launcher.signal(SIGTERM);
    auto status = launcher.waitForExit(10s);
    ASSERT_TRUE(status) << "still running 10 seconds after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    for (const auto& message : launcher.messages())
        EXPECT_FALSE(message.contains("ready") || message.contains("error")) << message.dump();
    auto postmaster = postmasterPid(data);
    EXPECT_FALSE(postmaster && processAlive(*postmaster)) << "no database is left running";
    EXPECT_TRUE(listeningAddresses(port).empty());
    // The stop came while the database was being made (which takes seconds
    // on a busy computer): that was ended, not waited for, and left nothing.
    EXPECT_FALSE(std::filesystem::exists(data / "postgres"));
    EXPECT_FALSE(std::filesystem::exists(data / "postgres.new"));
    // What the interrupted run made is whole or absent: the next run starts.
    Launcher again(data);
    EXPECT_TRUE(again.waitForOutcome().contains("ready")) << again.errorLog();
}

TEST(Launcher, StopsWhenItsParentDisappears)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    std::filesystem::create_directories(data / "logs");
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    auto root = resources();
    auto output = folder.path() / "output";
    auto pidFile = folder.path() / "launcher.pid";
    // A stand-in for Corvala: a shell that starts the launcher and is then
    // killed without a chance to stop it.
    std::string script
        = "cd \"$1/app\" && \"$1/php/php\" \"$1/app/bin/desktop.php\" --data \"$2\" --postgres \"$1/postgres/bin\" --timezone UTC"
          " </dev/null >\"$3\" 2>>\"$2/logs/desktop-errors.log\" & echo $! >\"$4\"; wait";
    pid_t parent = ::fork();
    if (parent == 0) {
        ::execl("/bin/sh", "sh", "-c", script.c_str(), "sh", root.c_str(), data.c_str(), output.c_str(), pidFile.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_TRUE(runUntil([&] { return readFile(output).find("\"ready\"") != std::string::npos; }, 60s))
        << readFile(output) << readFile(data / "logs" / "desktop-errors.log");
    pid_t launcher = std::stoi(readFile(pidFile));
    auto postmaster = postmasterPid(data);
    ASSERT_TRUE(postmaster);

    ::kill(parent, SIGKILL);
    int status;
    ::waitpid(parent, &status, 0);
    EXPECT_TRUE(runUntil([&] { return !processAlive(launcher); }, 10s)) << "the launcher outlived its parent";
    EXPECT_TRUE(runUntil([&] { return !processAlive(*postmaster); }, 1s)) << "the database outlived the launcher";
    EXPECT_TRUE(listeningAddresses(port).empty()) << "the web server outlived the launcher";
    EXPECT_EQ(backups(data).size(), 1u);
    if (processAlive(*postmaster))
        ::kill(*postmaster, SIGKILL);
}

// Corvala's last resort when the launcher does not stop: SIGKILL to its
// process group, here while the launcher is frozen and cannot help. The
// database is in that group too, so nothing of it survives.
TEST(Launcher, FrozenLauncherKilledWithItsGroupLeavesNoDatabase)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        ASSERT_FALSE(clusterProcesses(data).empty());
        // A session that keeps a database connection open, as the web application's workers do.
        Browser browser(port);
        ASSERT_EQ(browser.get("/health").status, 200u);
        launcher.signal(SIGSTOP);
        launcher.killGroup();
        EXPECT_TRUE(runUntil([&] { return clusterProcesses(data).empty(); }, 10s))
            << clusterProcesses(data).size() << " database processes outlived the group";
        EXPECT_TRUE(runUntil([&] { return listeningAddresses(port).empty(); }, 10s)) << "the web server outlived the group";
    }
    // What the killed run left (its postmaster.pid) does not keep the next one from starting.
    Launcher launcher(data);
    auto ready = launcher.waitForOutcome();
    ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
    stopAndExpectEverythingGone(launcher, data, port);
}

// A data folder too deep for a socket path has its socket elsewhere: in a
// folder of a fixed name when that is the user's own, private and not a
// link, else in a fresh folder of a random name.
TEST(Launcher, DeepDataFolderHasItsSocketInAPrivateFolderOfItsOwn)
{
    TemporaryFolder folder;
    auto data = folder.path() / std::string(100, 'd') / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    auto expectPrivate = [](const std::filesystem::path& path) {
        struct stat info { };
        ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << path;
        EXPECT_EQ(info.st_uid, ::geteuid()) << path;
        EXPECT_EQ(info.st_mode & 0777, 0700u) << path;
    };
    std::filesystem::path named;
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        named = socketFolderOf(data);
        EXPECT_NE(named, data / "run");
        expectPrivate(named);
        stopAndExpectEverythingGone(launcher, data, port);
    }
    ASSERT_FALSE(named.empty());
    {
        // The user's own folder of that name, opened to others, is closed again.
        std::filesystem::permissions(named, std::filesystem::perms(0755));
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        EXPECT_EQ(socketFolderOf(data), named);
        expectPrivate(named);
        stopAndExpectEverythingGone(launcher, data, port);
    }
    // Someone put a link at that name, to a folder of theirs.
    auto decoy = folder.path() / "decoy";
    std::filesystem::create_directory(decoy);
    std::filesystem::permissions(decoy, std::filesystem::perms(0755));
    std::filesystem::remove_all(named);
    std::filesystem::create_directory_symlink(decoy, named);
    std::filesystem::path random;
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        random = socketFolderOf(data);
        EXPECT_NE(random, named);
        EXPECT_EQ(random.parent_path(), named.parent_path());
        expectPrivate(random);
        EXPECT_TRUE(std::filesystem::is_empty(decoy)) << "the database's socket went through the link";
        EXPECT_EQ(modeOf(decoy), 0755) << "the link's target was changed";
        stopAndExpectEverythingGone(launcher, data, port);
    }
    EXPECT_FALSE(std::filesystem::exists(random)) << "the launcher's random folder is removed at the stop";
    std::filesystem::remove(named);
}

// The database's and the web server's logs are kept under 10 MiB each: a log
// that would pass it becomes NAME.1 (one older file), and the lines of the
// current run are in the logs. The web servers write their logs themselves;
// the launcher rotates them at the start and while they run, and has them
// open them anew.
TEST(Launcher, LogsStayUnderTheirBoundWithTheLinesOfThisRun)
{
    const size_t limit = 10 * 1024 * 1024;
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    auto logs = data / "logs";
    writeFile(logs / "postgres.log.1", "the oldest lines\n", 0600);
    writeFile(logs / "postgres.log", std::string(limit - 100, 'p') + "\n", 0600);
    writeFile(logs / "web.log", std::string(limit - 4000, 'w') + "\n", 0600);
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        EXPECT_TRUE(readFile(logs / "web.log.1").starts_with("www")) << "a log near its bound is rotated at the start";
        // As if the server had written for a long time: web.log nears its bound.
        {
            std::ofstream grown(logs / "web.log", std::ios::app);
            grown << std::string(limit - 100000, 'v') << "\n";
        }
        // Each request adds a line to web.log while the server runs.
        Browser browser(port);
        EXPECT_TRUE(runUntil(
            [&] {
                browser.get("/about");
                return readFile(logs / "web.log.1").find("vvv") != std::string::npos;
            },
            30s))
            << "web.log was not rotated";
        EXPECT_TRUE(runUntil(
            [&] {
                browser.get("/about?after");
                return readFile(logs / "web.log").find("GET /about?after") != std::string::npos;
            },
            10s))
            << "the server did not open its new log";
        stopAndExpectEverythingGone(launcher, data, port);
    }
    for (const char* name : { "postgres.log", "postgres.log.1", "web.log", "web.log.1", "web-errors.log", "php.log" }) {
        ASSERT_TRUE(std::filesystem::exists(logs / name)) << name;
        EXPECT_LE(std::filesystem::file_size(logs / name), limit) << name;
        EXPECT_EQ(modeOf(logs / name), 0600) << name;
    }
    auto database = readFile(logs / "postgres.log");
    auto older = readFile(logs / "postgres.log.1");
    EXPECT_TRUE(older.starts_with("ppp")) << "the earlier lines are the older file";
    EXPECT_EQ(older.find("the oldest lines"), std::string::npos) << "only one older file is kept";
    EXPECT_NE((database + older).find("database system is ready to accept connections"), std::string::npos);
    EXPECT_NE(database.find("database system is shut down"), std::string::npos) << "the last lines of the run are kept";
    EXPECT_TRUE(readFile(logs / "web.log.1").find("vvv") != std::string::npos);
    // The server logs each request it answers.
    EXPECT_NE(readFile(logs / "web.log").find("\"GET /about?after HTTP/1.1\" 200 "), std::string::npos);
}

// The web servers write their own logs: a launcher that is stopped (and so
// reads nothing) does not stall them, however much they write meanwhile.
TEST(Launcher, StoppedLauncherLeavesTheWebServerServing)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    Launcher launcher(data);
    ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
    launcher.signal(SIGSTOP);
    // Several times what a pipe holds, in log lines: each request on a
    // connection of its own, as pages of many sites would send them.
    int answered = 0;
    auto request = [&](const std::string& path) {
        return "GET " + path + "?" + std::string(2000, 'q') + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
    };
    for (int i = 0; i < 1500; ++i)
        answered += statusOf(rawRequest("127.0.0.1", port, request(i % 50 == 0 ? "/about" : "/assets/icon.svg"))) == 200;
    EXPECT_EQ(answered, 1500);
    EXPECT_GT(std::filesystem::file_size(data / "logs" / "web.log"), 256u * 1024);
    launcher.signal(SIGCONT);
    stopAndExpectEverythingGone(launcher, data, port);
}

// A run killed alone (by the out-of-memory killer, say) leaves its web
// servers running on the port; the next run ends them, found through their
// pid files and checked first, and serves on the same port. A pid file that
// names some other process gets it no signal.
TEST(Launcher, EarlierRunsWebServerIsEndedAtTheNextStart)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int port = freePort();
    writeSettings(data, "PORT=" + std::to_string(port) + "\n");
    std::vector<pid_t> earlier;
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        earlier = webServerProcesses(data);
        ASSERT_GE(earlier.size(), 3u) << "nginx, PHP-FPM and their workers";
        launcher.killAlone();
        ASSERT_TRUE(runUntil([&] { return !processAlive(launcher.pid()); }, 10s));
        EXPECT_EQ(Browser(port).get("/about").status, 200u) << "the earlier run's servers go on";
    }
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        EXPECT_EQ(ready["url"], base(port)) << "the port was freed, not replaced";
        for (pid_t pid : earlier)
            EXPECT_FALSE(processAlive(pid)) << "process " << pid << " of the earlier run";
        EXPECT_NE(launcher.errorLog().find("A web server of an earlier run still runs"), std::string::npos) << launcher.errorLog();
        EXPECT_EQ(Browser(port).get("/health").status, 200u);
        stopAndExpectEverythingGone(launcher, data, port);
    }
    EXPECT_TRUE(webServerProcesses(data).empty());
    // A stale pid file whose number now names another program of this user.
    pid_t bystander = ::fork();
    if (bystander == 0) {
        ::execl("/bin/sleep", "sleep", "60", nullptr);
        ::_exit(127);
    }
    for (const char* name : { "nginx.pid", "php-fpm.pid" })
        writeFile(data / "server" / name, std::to_string(bystander) + "\n", 0600);
    {
        Launcher launcher(data);
        ASSERT_TRUE(launcher.waitForOutcome().contains("ready")) << launcher.errorLog();
        EXPECT_TRUE(processAlive(bystander)) << "a process that is not the earlier run's web server was signalled";
        stopAndExpectEverythingGone(launcher, data, port);
    }
    ::kill(bystander, SIGKILL);
    ::waitpid(bystander, nullptr, 0);
}
