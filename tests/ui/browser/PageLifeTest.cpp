// While a page loads, a line along its top edge shows how far; a page whose
// script never ends gets a cover that says so, with Wait and Reload.
#include "tests/ui/browser/BrowserTestSupport.h"

#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace corvala::ui {
namespace {

using namespace std::chrono_literals;
using testing::evaluate;
using testing::runUntil;
using testing::waitForPage;

// A server on 127.0.0.1 that takes connections and never answers, so that a
// page with a resource there keeps loading until it is stopped.
class SilentServer {
public:
    SilentServer()
    {
        m_service = g_socket_service_new();
        m_port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(m_service), nullptr, nullptr);
        g_signal_connect(m_service, "incoming", G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
            static_cast<SilentServer*>(data)->m_held.push_back(G_SOCKET_CONNECTION(g_object_ref(connection)));
            return TRUE;
        }),
            this);
        g_socket_service_start(m_service);
    }
    ~SilentServer() { stop(); }
    // Drops every connection: the waiting requests fail.
    void stop()
    {
        for (GSocketConnection* connection : m_held) {
            g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
            g_object_unref(connection);
        }
        m_held.clear();
        if (m_service) {
            g_socket_service_stop(m_service);
            g_socket_listener_close(G_SOCKET_LISTENER(m_service));
            g_clear_object(&m_service);
        }
    }
    unsigned port() const { return m_port; }

private:
    GSocketService* m_service = nullptr;
    unsigned m_port = 0;
    std::vector<GSocketConnection*> m_held;
};

class PageLife : public testing::BrowserTest {
protected:
    // Clicks the page's button, then types into the page, as a user would
    // while waiting: the engine notices a hang when its input goes unanswered.
    static void clickAndType(BrowserWindow& window)
    {
        webkit_web_view_evaluate_javascript(
            window.webView(), "document.querySelector('button').click()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        gtk_widget_grab_focus(GTK_WIDGET(window.webView()));
        const auto xid = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window.window()))));
        const std::string command = "xdotool windowfocus " + xid + " mousemove --window " + xid + " 200 200 key a";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(PageLife, ALoadThatTakesAWhileShowsItsProgressUntilItEnds)
{
    SilentServer silent;
    server.route("/quick", "<title>Quick</title>");
    server.route("/slow", "<title>Slow</title><img src='http://127.0.0.1:" + std::to_string(silent.port()) + "/picture.png'>");
    auto window = openPage("/quick");
    EXPECT_FALSE(window->loadProgress().isShown()) << "a quick load shows no line";

    window->load(address("/slow"));
    ASSERT_TRUE(runUntil([&] { return window->loadProgress().isShown(); })) << "a load that goes on shows its line";
    GtkWidget* line = window->loadProgress().widget();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(line) && gtk_widget_get_allocated_width(line) > 1; }));
    GtkAllocation lineAt, pageAt;
    gtk_widget_get_allocation(line, &lineAt);
    gtk_widget_get_allocation(GTK_WIDGET(window->webView()), &pageAt);
    EXPECT_EQ(lineAt.y, pageAt.y) << "along the page's top edge";
    EXPECT_EQ(lineAt.width, pageAt.width);
    EXPECT_LE(lineAt.height, 4) << "a thin line, not a bar";
    EXPECT_GT(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(line)), 0.0);

    silent.stop();
    ASSERT_TRUE(runUntil([&] { return !webkit_web_view_is_loading(window->webView()); }));
    EXPECT_TRUE(runUntil([&] { return !window->loadProgress().isShown(); })) << "gone when the load ends";
}

TEST_F(PageLife, APageThatStopsAnsweringIsSaidToAndComesBackByItselfOrAfterWait)
{
    // The script works for a while after the click, then the page answers again.
    server.route("/", "<title>Busy</title><button onclick='const end = Date.now() + 14000; while (Date.now() < end) {}'>Work</button>");
    auto window = openPage("/");
    clickAndType(*window);
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown(); }, 15s)) << "the cover tells of the hang";
    EXPECT_EQ(window->cover().state(), CoverView::State::NotResponding);
    EXPECT_EQ(window->cover().text(), "127.0.0.1:" + std::to_string(server.port()) + " is not responding");
    EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(window->cover().button()))), "Wait");
    EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(window->cover().trustButton()))), "Reload");
    // Wait: the cover goes for now, and comes back while the page still does not answer.
    window->cover().tryAgain();
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown(); }, 15s));
    EXPECT_EQ(window->cover().state(), CoverView::State::NotResponding);
    // The page answers again: the cover goes by itself.
    ASSERT_TRUE(runUntil([&] { return !window->cover().isShown(); }, 20s));
    EXPECT_TRUE(webkit_web_view_get_is_web_process_responsive(window->webView()));
    EXPECT_EQ(evaluate(window->webView(), "document.title"), "Busy");
}

TEST_F(PageLife, ReloadEndsTheStuckProcessAndTheWindowStillCloses)
{
    server.route("/", "<title>Stuck</title><button onclick='for (;;) {}'>Loop</button>");
    auto window = openPage("/");
    clickAndType(*window);
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown(); }, 15s));
    ASSERT_EQ(window->cover().state(), CoverView::State::NotResponding);
    window->cover().trust();
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(runUntil(
        [&] {
            return webkit_web_view_get_is_web_process_responsive(window->webView())
                && evaluate(window->webView(), "document.title") == "Stuck";
        },
        20s))
        << "a new process shows the page again";
    EXPECT_FALSE(window->cover().isShown()) << "a reload on purpose is no crash";

    // It hangs again; closing the window does not wait for the page.
    clickAndType(*window);
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown(); }, 15s));
    window->requestClose();
    EXPECT_TRUE(runUntil([&] { return owner->closes == 1; }));
}

} // namespace
} // namespace corvala::ui
