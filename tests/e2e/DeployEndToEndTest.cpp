// Corvala in hosted mode against the server deployment of deploy/: nginx,
// two PHP-FPM nodes and PostgreSQL, configured from the package's templates
// by deploy/configure and run without systemd or root by
// tests/deploy/server.sh. A workspace made by a local run is restored onto
// it; the window signs in with its account, shows its records and adds one,
// as a user does.
#include "tests/e2e/Accessible.h"
#include "tests/e2e/EndToEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

std::string script()
{
    return (std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/deploy/server.sh").string();
}

// The deployment in a folder of its own, stopped at the end.
class Server {
public:
    explicit Server(std::filesystem::path folder, const std::filesystem::path& app)
        : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder.parent_path());
        std::filesystem::permissions(m_folder.parent_path(), std::filesystem::perms(0755));
        auto started = run({ script(), "start", m_folder.string(), app.string() });
        port = started ? std::atoi(started->c_str()) : 0;
    }
    ~Server() { run({ script(), "stop", m_folder.string() }); }
    std::string sql(const std::string& statement) { return run({ script(), "sql", m_folder.string(), statement }).value_or(""); }
    // A local run of the launcher that makes the account ada and two records
    // and quits, taking its backup, which is then restored onto the server.
    bool takeLocalWorkspace(const std::filesystem::path& resources)
    {
        auto backup = run({ script(), "workspace", m_folder.string(), resources.string() });
        if (!backup || backup->empty())
            return false;
        return run({ script(), "restore", m_folder.string(), backup->substr(0, backup->find('\n')) }).has_value();
    }

    int port = 0;

private:
    std::filesystem::path m_folder;
};

// Whether the page in Corvala's window shows the text, as a screen reader reads it.
bool pageShows(const std::string& text)
{
    const auto nodes = accessibleNodes("corvala");
    return std::any_of(nodes.begin(), nodes.end(),
        [&](const AccessibleNode& node) { return node.name.find(text) != std::string::npos || node.text.find(text) != std::string::npos; });
}

} // namespace

TEST(DeployEndToEnd, HostedCorvalaSignsInToARestoredWorkspaceOnTheDeployedServer)
{
    // A hosted-mode build stages no application to deploy.
    const auto stage = std::filesystem::path(CORVALA_TEST_EXECUTABLE).parent_path().parent_path();
    if (!std::filesystem::exists(stage / "share/corvala/app/bin/migrate.php"))
        GTEST_SKIP() << "this build carries no demonstration application";
    TemporaryFolder folder;
    // Under root the deployment runs as another user, who must get through.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
    Server server(folder.path() / "deployment" / "server", stage / "share/corvala/app");
    ASSERT_GT(server.port, 0) << "the deployment did not start";
    ASSERT_TRUE(server.takeLocalWorkspace(stage / "share/corvala")) << "the local workspace was not restored onto the server";

    Package package { std::nullopt };
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    writeFile(defaultsFile(), "[Corvala]\naddress=" + address + "\n", 0600);
    // With its accessibility bridge, which tests/gui-run.sh turns off, so that the page's text can be read.
    Process corvala(std::vector<std::string> { "/usr/bin/env", "-u", "NO_AT_BRIDGE", "-u", "GTK_A11Y", package.executable().string() });
    ASSERT_TRUE(runUntil([] { return hasWindow("Sign in · Corvala Demo"); }, 30s)) << "the window shows the server's sign-in page";
    drive("Sign in · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Records · Corvala Demo"); }, 20s)) << "signed in with the account of the local run";
    EXPECT_TRUE(runUntil([] { return pageShows("Alpha from this computer") && pageShows("Beta from this computer"); }, 20s))
        << "the window shows the records of the local run";
    screenshot("deploy-records");

    // Brand, four sections, Sign out, Print, Export CSV, then the title field.
    drive("Records · Corvala Demo",
        { "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "Added from Corvala", "<Return>" });
    EXPECT_TRUE(runUntil([&] { return server.sql("SELECT count(*) FROM record WHERE title = 'Added from Corvala'") == "1\n"; }, 20s))
        << "the record is in the server's database: " << server.sql("SELECT title FROM record");
    EXPECT_TRUE(runUntil([] { return pageShows("Added from Corvala"); }, 20s));
    drive("Records · Corvala Demo", { "<ctrl+q>" });
    EXPECT_TRUE(corvala.waitForEnd(30s));
}
