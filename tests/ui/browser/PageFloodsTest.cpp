// Pages that ask for windows or hand out addresses in a loop: one click gets
// one window, a page without the user gets one address out, and the window
// says what it blocked.
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <string>

using namespace corvala;
using namespace corvala::testing;

namespace {

constexpr const char* windowsNotice = "This page tried to open more windows; Corvala blocked them.";
constexpr const char* addressesNotice = "This page tried to open more addresses; Corvala blocked them.";

class PageFloods : public BrowserTest {
protected:
    // A real click of the mouse at a point of the page, through the X server.
    static void clickPage(ui::BrowserWindow& window, int x, int y)
    {
        GtkWidget* view = GTK_WIDGET(window.webView());
        int left = 0, top = 0;
        gdk_window_get_origin(gtk_widget_get_window(view), &left, &top);
        if (!gtk_widget_get_has_window(view)) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(view, &allocation);
            left += allocation.x;
            top += allocation.y;
        }
        const std::string command = "xdotool mousemove " + std::to_string(left + x) + " " + std::to_string(top + y) + " click 1";
        int status = 0;
        ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, &status, nullptr) && status == 0);
    }

    OpenRecorder recorder;
};

TEST_F(PageFloods, OneClickOnAPageThatOpensWindowsInALoopOpensOne)
{
    server.route("/",
        "<!doctype html><title>Flood</title><body style='margin:0'><button id='open' style='width:300px;height:200px'>Open</button>"
        "<script>document.getElementById('open').onclick = () => { for (let i = 0; i < 20; i++) window.open('/popup'); };</script>");
    server.route("/popup", "<title>Popup</title>");
    auto window = openPage("/");
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
    EXPECT_FALSE(window->blockedNotice().isShown());

    clickPage(*window, 100, 100);
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return window->blockedNotice().isShown(); }));
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(owner->windows.size(), 2u) << "one window for one click";
    EXPECT_EQ(window->blockedNotice().text(), windowsNotice);
    ASSERT_TRUE(waitForPage(owner->windows[1]->webView(), server.url("/popup")));
    screenshot("windows-blocked");

    // The notice goes with its close button; the next click gets its one window.
    gtk_info_bar_response(GTK_INFO_BAR(window->blockedNotice().widget()), GTK_RESPONSE_CLOSE);
    EXPECT_FALSE(window->blockedNotice().isShown());
    gtk_window_present(window->window());
    clickPage(*window, 100, 100);
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 3; }));
    ASSERT_TRUE(waitForPage(owner->windows[2]->webView(), server.url("/popup")));
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(owner->windows.size(), 3u);
    EXPECT_TRUE(window->blockedNotice().isShown());
    EXPECT_EQ(server.hits("/popup"), 2);
}

TEST_F(PageFloods, APageSendingItselfElsewhereInALoopHandsOutOneAddress)
{
    // Without any click: the page sends itself to another site again and again.
    server.route("/",
        "<!doctype html><title>Away</title><script>let n = 0; function go() { location.href = '" + foreign("/away")
            + "?n=' + n; if (++n < 30) setTimeout(go, 30); } setTimeout(go, 100);</script>");
    server.route("/away", "<title>Away</title>");
    auto window = openPage("/");
    // A busy engine may let a later try overtake the first before it is decided.
    ASSERT_TRUE(runUntil([&] { return !recorder.opened().empty(); }));
    EXPECT_EQ(recorder.opened()[0].rfind(foreign("/away?n="), 0), 0u) << recorder.opened()[0];
    ASSERT_TRUE(runUntil([&] { return window->blockedNotice().isShown(); }));
    EXPECT_EQ(window->blockedNotice().text(), addressesNotice);
    // Every try has been made by now (a busy engine drops a try that the next
    // one overtakes before its request leaves, so the server's count is no
    // measure), and the last ones have had time to be decided.
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "String(n)") == "30"; }));
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(recorder.opened().size(), 1u);
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));
    screenshot("addresses-blocked");

    // What the user asks for still goes out.
    window->openInBrowser();
    ASSERT_TRUE(runUntil([&] { return recorder.opened().size() == 2; }));
    // Another page starts afresh, without the notice.
    window->load(address("/"));
    ASSERT_TRUE(runUntil([&] { return !window->blockedNotice().isShown(); }));
}

} // namespace
