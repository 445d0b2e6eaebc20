// Closing the last window while the server is shared on the network leaves
// Corvala running, and a desktop notification says so; its buttons bring a
// window back or quit.
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/NotificationServer.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

TEST(SharingNotice, TheLastWindowClosingWhileSharedSendsANoticeWhoseButtonsReopenAndQuit)
{
    StandInNotifications notifications;
    ASSERT_TRUE(runUntil([&] { return notifications.owned(); }));

    LocalServer server;
    server.route("/", "<!doctype html><title>Local Base Page</title>");
    server.route("/open", "<!doctype html><title>Local Open Page</title>");
    const std::string network = "http://studio.local:" + std::to_string(server.port()) + "/";
    Package package("trap 'echo TERM >> \"$2/terms\"; exit 0' TERM\n"
                    "echo '{\"ready\":true,\"url\":\""
        + server.url("/") + "\",\"open\":\"" + server.url("/open") + "\",\"network\":\"" + network
        + "\"}'\n"
          "while :; do sleep 0.05; done\n");
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));
    EXPECT_TRUE(notifications.sent.empty()) << "nothing to say while a window shows";

    drive("Local Open Page", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([&] { return notifications.sent.size() == 1; }, 10s)) << "the last window's close sends the notice";
    EXPECT_FALSE(corvala.ended());
    const auto first = notifications.sent[0];
    EXPECT_EQ(first.summary, "Corvala keeps sharing on the network");
    EXPECT_NE(first.body.find(network), std::string::npos) << first.body;
    EXPECT_EQ(first.actions, (std::vector<std::string> { "app.reopen", "Open Corvala", "app.quit", "Quit" }));

    // Open Corvala: a window comes back on base, as for a second launch, and the notice goes.
    notifications.invoke(first.id, "app.reopen");
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Base Page"); }, 20s));
    EXPECT_TRUE(runUntil([&] { return notifications.closed == std::vector<guint> { first.id }; }, 5s)) << notifications.closed.size();
    screenshot("sharing-reopened");

    // Closing it again tells again; Quit then stops the server and Corvala.
    drive("Local Base Page", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([&] { return notifications.sent.size() == 2; }, 10s));
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms"));
    notifications.invoke(notifications.sent[1].id, "app.quit");
    ASSERT_TRUE(corvala.waitForEnd(15s)) << "Quit ends Corvala";
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n") << "the server was stopped first";
}

} // namespace
