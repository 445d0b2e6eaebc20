// A page's notifications reach the desktop's notification server: its title
// and body, a tag that replaces, a click that raises the window and tells
// the page, and the window's end that takes them away.
#include "tests/support/gui/NotificationServer.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include "core/browser/PermissionStore.h"
#include "ui/base/SitePermissions.h"

#include <gtest/gtest.h>

#include <string>

namespace corvala::ui {
namespace {

using testing::evaluate;
using testing::runUntil;

class PageNotificationsTest : public testing::BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_TRUE(runUntil([&] { return server.owned(); }));
        m_application = gtk_application_new("org.corvala.PageNotificationsTest", G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(G_APPLICATION(m_application), nullptr, nullptr));
        g_application_set_default(G_APPLICATION(m_application));
        // The page may notify, as after an Allow remembered earlier.
        SitePermissions::remember(
            "http://127.0.0.1:" + std::to_string(BrowserTest::server.port()), PermissionKind::Notifications, PermissionDecision::Allow);
    }
    void TearDown() override
    {
        BrowserTest::TearDown();
        g_application_set_default(nullptr);
        g_object_unref(m_application);
    }

    testing::StandInNotifications server;
    GtkApplication* m_application = nullptr;
};

TEST_F(PageNotificationsTest, ReachTheDesktopReplaceByTagAndAClickReachesThePage)
{
    BrowserTest::server.route("/", "<title>Chat</title><script>window.clicks = 0;</script>");
    auto window = openPage("/");
    auto other = openPage("/");
    evaluate(window->webView(),
        "window.first = new Notification('New message', {body: 'Ada: are you there?', tag: 'chat'});"
        "window.first.onclick = () => window.clicks++; 'sent'");
    ASSERT_TRUE(runUntil([&] { return server.sent.size() == 1; }));
    ASSERT_TRUE(server.answersArrived());
    EXPECT_EQ(server.sent[0].summary, "New message");
    EXPECT_EQ(server.sent[0].body, "Ada: are you there?");

    // The same tag replaces the one on the desktop.
    evaluate(window->webView(),
        "window.second = new Notification('2 new messages', {body: 'Ada: hello?', tag: 'chat'});"
        "window.second.onclick = () => window.clicks += 10; 'sent'");
    ASSERT_TRUE(runUntil([&] { return server.sent.size() == 2; }));
    EXPECT_EQ(server.sent[1].summary, "2 new messages");
    EXPECT_EQ(server.sent[1].id, server.sent[0].id) << "replaced, not added";

    // A click reaches the page's handler, in the window it came from.
    server.invoke(server.sent[1].id, "default");
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "window.clicks") == "10"; }));

    // The page's close takes one off the desktop.
    evaluate(window->webView(), "window.third = new Notification('Typing…'); 'sent'");
    ASSERT_TRUE(runUntil([&] { return server.sent.size() == 3; }));
    ASSERT_TRUE(server.answersArrived());
    EXPECT_EQ(server.sent[2].body, "");
    evaluate(window->webView(), "window.third.close(); 'closed'");
    ASSERT_TRUE(runUntil([&] { return server.closed.size() == 1; }));
    EXPECT_EQ(server.closed[0], server.sent[2].id);

    // So does the end of the window that sent it.
    evaluate(other->webView(), "new Notification('Reminder', {body: 'Stand-up at ten'}); 'sent'");
    ASSERT_TRUE(runUntil([&] { return server.sent.size() == 4; }));
    ASSERT_TRUE(server.answersArrived());
    other->close();
    ASSERT_TRUE(runUntil([&] { return server.closed.size() == 2; }));
    EXPECT_EQ(server.closed[1], server.sent[3].id);
}

} // namespace
} // namespace corvala::ui
