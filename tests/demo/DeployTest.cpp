// The server deployment of deploy/, run without systemd or root by
// tests/deploy/server.sh: a workspace made in local mode is moved onto it
// with deploy/restore-workspace and served by two PHP-FPM nodes behind one
// nginx, round robin.
#include "tests/demo/DemoSupport.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <regex>

using namespace corvala::testing;
using namespace corvala::testing::demo;
using namespace std::chrono_literals;

namespace {

std::filesystem::path source()
{
    const char* folder = std::getenv("CORVALA_DEPLOY_SOURCE");
    return folder ? folder : CORVALA_TEST_SOURCE_DIR;
}

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a command to its end; its standard output and error together.
Outcome run(std::vector<std::string> command)
{
    std::vector<char*> argv;
    for (auto& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    Outcome outcome;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &outcome.status, nullptr))
        return outcome;
    outcome.output = std::string(out ? out : "") + (err ? err : "");
    g_free(out);
    g_free(err);
    return outcome;
}

bool succeeded(const Outcome& outcome)
{
    return WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The server of tests/deploy/server.sh in a folder of its own, stopped at the end.
class Server {
public:
    explicit Server(std::filesystem::path folder)
        : m_folder(std::move(folder))
    {
        auto started = run({ script(), "start", m_folder.string(), (resources() / "app").string() });
        if (succeeded(started))
            port = std::atoi(started.output.c_str());
        log = started.output;
    }
    ~Server() { run({ script(), "stop", m_folder.string() }); }
    std::string sql(const std::string& statement) { return run({ script(), "sql", m_folder.string(), statement }).output; }
    std::filesystem::path environment() const { return m_folder / "a" / "corvala.env"; }

    int port = 0;
    std::string log;

private:
    static std::string script() { return (source() / "tests/deploy/server.sh").string(); }
    std::filesystem::path m_folder;
};

Outcome restore(const Server& server, const std::filesystem::path& data, const std::filesystem::path& backup, bool replace)
{
    std::vector<std::string> command { (source() / "deploy/restore-workspace").string(), "--env", server.environment().string(), "--app",
        (resources() / "app").string(), "--uploads", (data / "uploads").string() };
    if (replace)
        command.push_back("--replace");
    command.push_back(backup.string());
    return run(command);
}

} // namespace

// A local run makes an account, records and a file, and quits (taking its
// backup); the backup is restored onto the server, which then serves the
// same account, records and file through either node: a user signs in
// through one and goes on through the other, and a record added through one
// is seen through the other. A second restore is refused unless told to
// replace what the server holds.
TEST(DeployedServer, TakesALocalWorkspaceAndServesItFromEveryNode)
{
    TemporaryFolder folder;
    auto data = folder.path() / "data";
    int localPort = freePort();
    writeSettings(data, "PORT=" + std::to_string(localPort) + "\n");
    {
        Launcher launcher(data);
        auto ready = launcher.waitForOutcome();
        ASSERT_TRUE(ready.contains("ready")) << ready.dump() << launcher.errorLog();
        Browser local(localPort);
        local.get(pathOf(ready["open"].get<std::string>()));
        auto setup = local.get("/setup");
        ASSERT_EQ(local
                      .post("/setup",
                          { { "csrf", Browser::csrf(setup.body) }, { "name", "ada" }, { "password", "correct horse" },
                              { "repeat", "correct horse" } })
                      .status,
            303u);
        for (const char* title : { "Alpha from this computer", "Beta from this computer" })
            ASSERT_EQ(local.post("/records", { { "csrf", Browser::csrf(local.get("/").body) }, { "title", title } }).status, 303u);
        ASSERT_EQ(local.upload("/files", { { "csrf", Browser::csrf(local.get("/files").body) } }, "notes.txt", "hello").status, 303u);
        launcher.signal(SIGTERM);
        ASSERT_TRUE(launcher.waitForExit(20s));
    }
    std::vector<std::filesystem::path> backups;
    for (const auto& entry : std::filesystem::directory_iterator(data / "backups"))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u) << "the quit took a backup";

    Server server(folder.path() / "server");
    ASSERT_GT(server.port, 0) << server.log;
    auto restored = restore(server, data, backups[0], false);
    ASSERT_TRUE(succeeded(restored)) << restored.output;
    auto again = restore(server, data, backups[0], false);
    EXPECT_FALSE(succeeded(again)) << "a database that holds data is not overwritten";
    EXPECT_TRUE(contains(again.output, "holds data already")) << again.output;
    auto replaced = restore(server, data, backups[0], true);
    EXPECT_TRUE(succeeded(replaced)) << replaced.output;
    EXPECT_EQ(server.sql("SELECT count(*) FROM record"), "2\n");

    Browser browser(server.port);
    auto login = browser.get("/login");
    ASSERT_EQ(login.status, 200u) << login.body;
    auto signedIn = browser.post("/login", { { "csrf", Browser::csrf(login.body) }, { "name", "ada" }, { "password", "correct horse" } });
    ASSERT_EQ(signedIn.status, 303u) << "the account came with the workspace: " << signedIn.body;
    auto first = signedIn.header("x-corvala-node");
    std::vector<std::string> nodes { first };
    for (int i = 0; i < 3; ++i) {
        auto page = browser.get("/");
        ASSERT_EQ(page.status, 200u) << "signed in on node " << page.header("x-corvala-node");
        EXPECT_TRUE(contains(page.body, "Alpha from this computer"));
        EXPECT_TRUE(contains(page.body, "Beta from this computer"));
        nodes.push_back(page.header("x-corvala-node"));
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    EXPECT_EQ(nodes, (std::vector<std::string> { "a", "b" })) << "both nodes answered";

    auto added = browser.post("/records", { { "csrf", Browser::csrf(browser.get("/").body) }, { "title", "Gamma on the server" } });
    ASSERT_EQ(added.status, 303u);
    for (int i = 0; i < 2; ++i) {
        auto page = browser.get("/");
        EXPECT_TRUE(contains(page.body, "Gamma on the server")) << "node " << page.header("x-corvala-node");
    }
    auto files = browser.get("/files");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(files.body, match, std::regex(R"(/files/(\d+)/download)"))) << files.body;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(browser.get(match[0].str()).body, "hello") << "the file came along, on the folder the nodes share";
}
