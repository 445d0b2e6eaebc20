/*
 * Drives real browser windows for tests from the thread that runs the main loop: a call starts
 * work in the web view, then runUntil turns the loop until a condition holds. An Owner makes the
 * windows and hands each a set of hooks that reach back to it, so that what a window asks or
 * reports ends up in the Owner's fields, where a test reads it. Settings on the Owner are read
 * while a window is being made, so a test changes them before that. The fixture gives each test a
 * new Owner and at the end checks that its windows are gone.
 */
#include "tests/ui/browser/BrowserTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace corvala::testing {

std::string evaluate(WebKitWebView* webView, const std::string& script)
{
    struct State {
        bool done = false;
        std::string value;
    };
    // The state is shared between this call and the callback, so if the wait ends first, a late
    // callback still writes to live memory. The caller then gets an empty string.
    auto state = std::make_shared<State>();
    webkit_web_view_evaluate_javascript(
        webView, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes over the heap-allocated shared_ptr passed as user data, so the callback's
            // share is dropped on leaving, whether the script succeeded or not.
            std::unique_ptr<std::shared_ptr<State>> held(static_cast<std::shared_ptr<State>*>(data));
            State& s = **held;
            g_autoptr(GError) error = nullptr;
            g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // A null value here means the evaluation failed. A script whose result is JavaScript's
            // null still gives a value, and its text is "null".
            if (value) {
                g_autofree char* text = jsc_value_to_string(value);
                s.value = text ? text : "";
            } else {
                s.value = std::string("error: ") + (error ? error->message : "?");
            }
            s.done = true;
        },
        new std::shared_ptr<State>(state));
    runUntil([&] { return state->done; });
    return state->value;
}

bool waitForPage(WebKitWebView* webView, const std::string& url)
{
    return runUntil([&] {
        const char* uri = webkit_web_view_get_uri(webView);
        // The address can already be the new one while the page is still loading, so both are
        // checked. The comparison is of exact text: a missing final slash keeps it waiting.
        return uri && url == uri && !webkit_web_view_is_loading(webView);
    });
}

std::shared_ptr<ui::BrowserWindow> Owner::makeWindow(std::shared_ptr<WindowConfiguration> configuration)
{
    // The Owner holds its windows strongly, so hooks holding the Owner strongly would form a cycle
    // and neither would be freed. The Owner must itself be held by a shared_ptr, or this pointer
    // is empty and the hooks find no Owner.
    std::weak_ptr<Owner> weak = weak_from_this();
    WindowHooks hooks;
    hooks.isOurs = [weak](const URL& url) {
        auto self = weak.lock();
        return self && self->isOurs(url);
    };
    hooks.isSignInHost = isSignInHost;
    if (withMakeWindow) {
        hooks.makeWindow = [weak](std::shared_ptr<WindowConfiguration> pageConfiguration) -> std::shared_ptr<AppWindow> {
            auto self = weak.lock();
            return self ? self->makeWindow(std::move(pageConfiguration)) : nullptr;
        };
    }
    hooks.homeRedirected = [weak](const std::vector<URL>& chain, bool arrived) {
        auto self = weak.lock();
        if (!self)
            return OwnOrigins::HomeRedirect::AnotherSite;
        // The verdict is taken before the chain may be adopted, so it reflects the origins as they
        // stood when the redirect happened.
        const auto verdict = self->origins.judgeHomeRedirect(chain);
        if (arrived && self->origins.adoptHomeRedirect(chain))
            self->redirectedTo.push_back(chain.back().absoluteString());
        return verdict;
    };
    if (withSignInHosts) {
        hooks.addSignInHost = [weak](const URL& origin) {
            auto self = weak.lock();
            if (!self)
                return;
            self->signInHostsAdded.push_back(origin.absoluteString());
            auto hosts = self->origins.signInHosts();
            hosts.push_back(origin);
            self->origins.setSignInHosts(hosts);
        };
    }
    hooks.mode = mode;
    hooks.network = network;
    hooks.onClose = [weak](AppWindow& closedWindow) {
        auto self = weak.lock();
        if (!self)
            return;
        self->closes++;
        // Kept to tell which window closed, by its address: the window may be gone by the time a
        // test looks.
        self->closed.push_back(&closedWindow);
        // As the application controller does: the window goes once its close
        // handler has returned.
        auto* released = new std::vector<std::shared_ptr<ui::BrowserWindow>>;
        // The strong pointer is moved out before its slot is erased, so erasing does not destroy
        // the window inside its own close handler.
        std::erase_if(self->windows, [&](auto& w) {
            if (w.get() != &closedWindow)
                return false;
            released->push_back(std::move(w));
            return true;
        });
        // The idle source runs once and is removed; its destroy notify then deletes the vector,
        // and with it the Owner's last hold on the window.
        g_idle_add_full(
            G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, released,
            [](gpointer data) { delete static_cast<std::vector<std::shared_ptr<ui::BrowserWindow>>*>(data); });
    };
    auto window = ui::BrowserWindow::create(std::move(configuration), std::move(hooks));
    if (barHeight > 0) {
        GtkWidget* content = gtk_bin_get_child(GTK_BIN(window->window()));
        // Removing the content drops the container's reference. This one keeps the widget alive
        // until the box has taken it.
        auto held = GObjectPtr<GtkWidget>::ref(content);
        gtk_container_remove(GTK_CONTAINER(window->window()), content);
        GtkWidget* bar = gtk_drawing_area_new();
        gtk_widget_set_size_request(bar, -1, barHeight);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), content, TRUE, TRUE, 0);
        // Only the bar and the box are shown here, so the widgets within the content keep the
        // visibility the window gave them.
        gtk_widget_show_all(bar);
        gtk_widget_show(box);
        gtk_container_add(GTK_CONTAINER(window->window()), box);
    }
    windows.push_back(window);
    // A weak entry, so that watching for a window's end does not itself keep it alive.
    made.push_back(window);
    return window;
}

bool Owner::isOurs(const URL& url) const
{
    // Only the test server's own name and port: its other loopback names are
    // foreign here, so that tests have a foreign address on 127.0.0.1.
    if (url.lowerScheme() == m_scheme && url.lowerHost() == "127.0.0.1" && url.port() && static_cast<unsigned>(*url.port()) == m_port)
        return true;
    const auto& adopted = origins.adopted();
    return origins.isSignInHost(url)
        || std::any_of(adopted.begin(), adopted.end(), [&](const URL& origin) { return OwnOrigins::sameOrigin(url, origin); });
}

void BrowserTest::SetUp()
{
    owner = std::make_shared<Owner>(server.port());
}

void BrowserTest::TearDown()
{
    // Drops the fixture's strong references; a window still held elsewhere, say by a hook or a
    // pending callback, makes the check below fail.
    owner->windows.clear();
    // Closed windows are let go on the main loop.
    EXPECT_TRUE(runUntil([&] {
        return std::all_of(owner->made.begin(), owner->made.end(), [](const auto& window) { return window.expired(); });
    })) << "a window outlived its owner";
}

std::shared_ptr<ui::BrowserWindow> BrowserTest::shownWindow()
{
    auto window = owner->makeWindow();
    window->showWindow();
    return window;
}

std::shared_ptr<ui::BrowserWindow> BrowserTest::openPage(const std::string& path)
{
    auto window = shownWindow();
    window->load(address(path));
    EXPECT_TRUE(waitForPage(window->webView(), server.url(path)));
    return window;
}

void userActivation(ui::BrowserWindow& window)
{
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.window()));
    ASSERT_NE(surface, nullptr) << "the window is not shown";
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    event->key.window = GDK_WINDOW(g_object_ref(surface));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    // A key the page and the window have no use for.
    event->key.keyval = GDK_KEY_F13;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(surface))));
    // Delivers the event directly, without the X server, so the window need not have the X focus
    // and its handlers have run on return.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int i = 0; i < 3; ++i) {
        // One step per channel is allowed: 254 agrees with 255, 253 does not.
        if (std::abs(a[i] - b[i]) > 1)
            return false;
    }
    return true;
}

std::array<int, 3> pixelAtPage(ui::BrowserWindow& window)
{
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window.window()));
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(window.webView()), &allocation);
    // The offset is taken from the web view's allocation, so a bar above the page is skipped: a
    // view starting at (0, 40) is read at (10, 50).
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_get_from_window(gdkWindow, allocation.x + 10, allocation.y + 10, 1, 1);
    if (!pixbuf)
        return { -1, -1, -1 };
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    return { p[0], p[1], p[2] };
}

} // namespace corvala::testing
