// Corvala in hosted mode against the server deployment of deploy/: nginx,
// two PHP-FPM nodes and PostgreSQL, configured from the package's templates
// by deploy/configure and run without systemd or root by
// tests/deploy/server.sh. The window signs in and adds a record as a user does.
#include "tests/e2e/EndToEnd.h"

#include <gtest/gtest.h>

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
    bool makeAccount(const std::string& name, const std::string& password)
    {
        return run({ script(), "account", m_folder.string(), name, password }).has_value();
    }

    int port = 0;

private:
    std::filesystem::path m_folder;
};

} // namespace

TEST(DeployEndToEnd, HostedCorvalaSignsInOnTheDeployedServerAndAddsARecord)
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
    ASSERT_TRUE(server.makeAccount("ada", "correct-horse-battery"));

    Package package { std::nullopt };
    const std::string address = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    writeFile(defaultsFile(), "[Corvala]\naddress=" + address + "\n", 0600);
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Sign in · Corvala Demo"); }, 30s)) << "the window shows the server's sign-in page";
    drive("Sign in · Corvala Demo", { "ada", "<Tab>", "correct-horse-battery", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Records · Corvala Demo"); }, 20s)) << "signed in";
    screenshot("deploy-records");

    // Brand, four sections, Sign out, Print, Export CSV, then the title field.
    drive("Records · Corvala Demo",
        { "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "<Tab>", "Added from Corvala", "<Return>" });
    EXPECT_TRUE(runUntil([&] { return server.sql("SELECT title FROM record") == "Added from Corvala\n"; }, 20s))
        << "the record is in the server's database: " << server.sql("SELECT title FROM record");
    drive("Records · Corvala Demo", { "<ctrl+q>" });
    EXPECT_TRUE(corvala.waitForEnd(30s));
}
