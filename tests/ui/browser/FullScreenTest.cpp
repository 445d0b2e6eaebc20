// A page's element.requestFullscreen() makes its window full screen, and
// leaving it (Escape, F11, the menu) tells the page.
#include "tests/ui/browser/BrowserTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <gdk/gdkx.h>

#include <signal.h>

namespace corvala::ui {
namespace {

using testing::evaluate;
using testing::runUntil;

// Full screen needs a window manager to grant it: a small one runs on the
// test's X server for these tests.
class FullScreen : public testing::BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        const char* argv[] = { "matchbox-window-manager", "-use_titlebar", "no", nullptr };
        g_autoptr(GError) error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &m_manager, &error))
            << (error ? error->message : "");
    }
    void TearDown() override
    {
        BrowserTest::TearDown();
        if (m_manager > 0) {
            kill(m_manager, SIGTERM);
            g_spawn_close_pid(m_manager);
        }
    }

    GPid m_manager = 0;
};

bool isFullScreen(BrowserWindow& window)
{
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.window()));
    return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
}

TEST_F(FullScreen, APagesRequestMakesTheWindowFullScreenAndLeavingTellsThePage)
{
    server.route("/",
        "<title>Slides</title><div id=slide>Slide</div><script>window.changes = [];"
        "document.addEventListener('fullscreenchange', () => changes.push(document.fullscreenElement ? 'in' : 'out'));</script>");
    auto window = openPage("/");
    evaluate(window->webView(), "document.getElementById('slide').requestFullscreen(); 'asked'");
    ASSERT_TRUE(runUntil([&] { return isFullScreen(*window); })) << "the window is full screen";
    EXPECT_TRUE(runUntil([&] { return evaluate(window->webView(), "changes.join(',')") == "in"; }))
        << evaluate(window->webView(), "changes.join(',')");

    // Escape leaves it, and the page hears of it. The engine takes the key
    // itself, and only while its own entry has settled: a second entry made
    // at once after a leave may ignore Escape for good under load, so this
    // comes first, while the page has been full screen once.
    const auto xid = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window()))));
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + xid).c_str()), 0);
    // The key goes where the focus is once the toolkit has taken it in.
    ASSERT_TRUE(runUntil([&] { return gtk_window_is_active(window->window()) && gtk_widget_has_focus(GTK_WIDGET(window->webView())); }));
    // A busy X server may drop a key sent in the middle of the window's change
    // of state; a user would press it again.
    bool left = false;
    for (int press = 0; press < 3 && !left; ++press) {
        ASSERT_EQ(std::system("xdotool key Escape"), 0);
        left = runUntil([&] { return !isFullScreen(*window) && evaluate(window->webView(), "changes.join(',')") == "in,out"; },
            std::chrono::seconds(5));
    }
    EXPECT_TRUE(left) << evaluate(window->webView(), "changes.join(',')");
    EXPECT_EQ(evaluate(window->webView(), "String(document.fullscreenElement)"), "null");

    // The window's own command (F11, the menu) leaves it too.
    evaluate(window->webView(), "document.getElementById('slide').requestFullscreen(); 'asked'");
    ASSERT_TRUE(runUntil([&] { return isFullScreen(*window) && evaluate(window->webView(), "changes.join(',')") == "in,out,in"; }));
    g_action_group_activate_action(window->actions(), "fullscreen", nullptr);
    ASSERT_TRUE(runUntil([&] { return !isFullScreen(*window); }));
    EXPECT_TRUE(runUntil([&] { return evaluate(window->webView(), "changes.join(',')") == "in,out,in,out"; }))
        << evaluate(window->webView(), "changes.join(',')");
    EXPECT_EQ(evaluate(window->webView(), "String(document.fullscreenElement)"), "null");
}

} // namespace
} // namespace corvala::ui
