/*
 * Drives a real browser window with xdotool, so keys and clicks pass through the X server, GTK and
 * the application's accelerators as a user's would. The fixture registers an application, serves
 * small pages from a local server and leaves the window focused on /two with /one behind it in the
 * history. Input arrives asynchronously, so the tests poll for the result with runUntil(), and
 * where nothing more should happen they wait a fixed time before looking again.
 */
#include "core/app/Menus.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/Screenshot.h"
#include "ui/app/MenuBar.h"
#include "ui/app/WindowStateItems.h"
#include "ui/browser/BrowserWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

// Xlib defines None and Bool, which GoogleTest uses as names: it comes last.
#include <gdk/gdkx.h>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;

namespace {

// Returns void because ASSERT_EQ needs that. A failure ends only this helper; the calling test is
// marked as failed but goes on.
void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string currentURI(BrowserWindow& window)
{
    // The address is null until something has been loaded, and a std::string cannot be built from
    // null.
    const char* uri = webkit_web_view_get_uri(window.webView());
    return uri ? uri : "";
}

// A label of the menu model, found by its detailed action.
std::string labelOf(GMenuModel* model, const std::string& detailedAction)
{
    for (int index = 0; index < g_menu_model_get_n_items(model); ++index) {
        for (const char* link : { G_MENU_LINK_SECTION, G_MENU_LINK_SUBMENU }) {
            if (auto linked = GObjectPtr<GMenuModel>::adopt(g_menu_model_get_item_link(model, index, link))) {
                // Sections and submenus are searched before the item's own action. An empty result
                // means not found, so the search moves on to the next link.
                if (auto label = labelOf(linked.get(), detailedAction); !label.empty())
                    return label;
            }
        }
        g_autofree char* action = nullptr;
        g_autofree char* label = nullptr;
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        g_menu_model_get_item_attribute(model, index, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        if (action && detailedAction == action)
            return label ? label : "";
    }
    return {};
}

// A window of an application that carries the menu's keys as Corvala's does,
// pressed as a user presses them: through the X server.
class LinuxKeys : public ::testing::Test {
protected:
    // The order matters: the application is registered and has its accelerators before the window
    // exists, the window is mapped before its X id is read, and it has the focus before a test
    // presses a key.
    void SetUp() override
    {
        // Non-unique, so that a test run beside another does not hand its activation over to the
        // first. Registering it by hand runs its startup without g_application_run.
        m_application = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.corvala.KeysTest", G_APPLICATION_NON_UNIQUE));
        ASSERT_TRUE(g_application_register(G_APPLICATION(m_application.get()), nullptr, nullptr));
        g_application_set_default(G_APPLICATION(m_application.get()));
        m_menu = Menus::build(false);
        ui::installAccelerators(m_application.get());

        for (const char* path : { "/one", "/two", "/home" })
            server.route(path, std::string("<html><body style='height:3000px'><title>") + (path + 1) + "</title></body></html>");
        WindowHooks hooks;
        const unsigned port = server.port();
        // The port is captured by value because the hook outlives SetUp's local variable.
        hooks.isOurs = [port](const URL& url) { return url.lowerHost() == "127.0.0.1" && url.port() == static_cast<long>(port); };
        window = BrowserWindow::create(nullptr, hooks);
        ASSERT_TRUE(GTK_IS_APPLICATION_WINDOW(window->window()));
        window->setHome(*URL::parse(server.url("/home")));
        window->showWindow();
        ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
        load("/one");
        load("/two");
        xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window())));
        // windowfocus sets the X input focus directly, which works without a window manager.
        xdotool("windowfocus " + std::to_string(xid));
        // Keys go to whichever window has the focus, so a key pressed before it arrives would be
        // lost.
        ASSERT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(window->window()); }));
    }

    void TearDown() override
    {
        window.reset();
        // Lets the main loop handle what closing the window has queued while the application is
        // still there.
        runFor(std::chrono::milliseconds(50));
        // GIO holds the default application without a reference of its own, so it is cleared
        // before m_application lets go of it.
        g_application_set_default(nullptr);
    }

    void load(const std::string& path)
    {
        window->load(*URL::parse(server.url(path)));
        ASSERT_TRUE(waitFor(path));
    }
    bool waitFor(const std::string& path)
    {
        const std::string url = server.url(path);
        // WebKit changes the address as soon as a load gets under way, so the address alone would
        // let the next key land in the middle of loading.
        return runUntil([&] { return currentURI(*window) == url && !webkit_web_view_is_loading(window->webView()); });
    }
    // A real key press, through XTest, to the focused window.
    void press(const char* keys) { xdotool("key --clearmodifiers " + std::string(keys)); }

    // Members are destroyed from the bottom up, so the server outlives the window and the
    // application.
    LocalServer server;
    std::shared_ptr<BrowserWindow> window;
    unsigned long xid = 0;
    Menu m_menu;
    GObjectPtr<GtkApplication> m_application;
};

TEST_F(LinuxKeys, AltArrowsAndTheBrowserKeysGoBackAndForward)
{
    struct Case {
        const char* back;
        const char* forward;
    };
    // Each case starts on /two, goes back to /one and returns to /two, which leaves the history as
    // the next case needs it.
    for (const Case& c :
        { Case { "alt+Left", "alt+Right" }, Case { "XF86Back", "XF86Forward" }, Case { "ctrl+bracketleft", "ctrl+bracketright" } }) {
        press(c.back);
        EXPECT_TRUE(waitFor("/one")) << c.back << " " << currentURI(*window);
        press(c.forward);
        EXPECT_TRUE(waitFor("/two")) << c.forward << " " << currentURI(*window);
    }
}

TEST_F(LinuxKeys, MouseSideButtonsGoBackAndForwardOverThePageAndTheCover)
{
    int x = 0, y = 0;
    // The origin is in screen coordinates, which mousemove expects; 200 pixels in from the corner
    // puts the pointer over the page.
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window->window())), &x, &y);
    xdotool("mousemove " + std::to_string(x + 200) + " " + std::to_string(y + 200));
    // X numbers the side buttons 8 for back and 9 for forward.
    xdotool("click 8");
    EXPECT_TRUE(waitFor("/one")) << currentURI(*window);
    xdotool("click 9");
    EXPECT_TRUE(waitFor("/two")) << currentURI(*window);
    // Exactly one step each: the page does not take the press as well.
    xdotool("click 8");
    EXPECT_TRUE(waitFor("/one")) << currentURI(*window);
    // waitFor() returns at the first match, so a second step arriving late would go unseen without
    // this pause. The forward entry then shows that /two is still ahead.
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(currentURI(*window), server.url("/one"));
    EXPECT_TRUE(webkit_web_view_can_go_forward(window->webView()));

    window->showStatus("Stopping Corvala");
    // The pointer has not moved, so once the cover is mapped it lies under the pointer and gets
    // the click. Clicking earlier would test the page again.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window->cover().widget()); }));
    xdotool("click 9");
    EXPECT_TRUE(waitFor("/two")) << currentURI(*window);
}

TEST_F(LinuxKeys, F5ReloadsAndCtrlOrShiftF5ReloadFromTheOrigin)
{
    // A picture any cache may keep for an hour: a reload takes it from the
    // cache, a reload from the origin fetches it again.
    LocalServer::Response picture;
    picture.contentType = "image/svg+xml";
    picture.body = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>";
    picture.headers = { { "Cache-Control", "max-age=3600" } };
    server.route("/picture.svg", picture);
    server.route("/page", "<html><body><img src='/picture.svg'></body></html>");

    struct Case {
        const char* keys;
        bool fromOrigin;
    };
    int page = 0;
    // The counts carry over from case to case. The first starts with loaded at 0, has 1 page hit
    // after loading and 2 after F5; the second starts at 2 and goes to 3 and then 4.
    for (const Case& c : { Case { "F5", false }, Case { "ctrl+F5", true }, Case { "shift+F5", true }, Case { "ctrl+r", false } }) {
        // Each key reloads a page of its own.
        const std::string url = server.url("/page?" + std::to_string(++page));
        const int loaded = server.hits("/page");
        window->load(*URL::parse(url));
        ASSERT_TRUE(runUntil([&] {
            // The picture need only have been fetched at some time, since later pages may take it
            // from the cache.
            return currentURI(*window) == url && server.hits("/page") == loaded + 1 && server.hits("/picture.svg") > 0
                && !webkit_web_view_is_loading(window->webView());
        }));
        const int pictures = server.hits("/picture.svg");
        press(c.keys);
        EXPECT_TRUE(runUntil([&] { return server.hits("/page") == loaded + 2 && !webkit_web_view_is_loading(window->webView()); }))
            << c.keys;
        // A picture request that should not happen can only be ruled out by waiting. Starting from
        // 1 hit, the four cases should end at 1, 2, 3 and 3.
        runFor(std::chrono::milliseconds(200));
        EXPECT_EQ(server.hits("/picture.svg"), pictures + (c.fromOrigin ? 1 : 0)) << c.keys;
        // From the origin, WebKit asks every cache on the way not to answer.
        EXPECT_EQ(server.lastCacheControl("/page") == "no-cache", c.fromOrigin) << c.keys << ": " << server.lastCacheControl("/page");
    }
}

TEST_F(LinuxKeys, AltHomeGoesHomeAndCtrlPlusZoomsIn)
{
    press("alt+Home");
    EXPECT_TRUE(waitFor("/home")) << currentURI(*window);

    struct Case {
        const char* keys;
        double zoom;
    };
    // The cases build on one another: from 1.0 the three ways to zoom in give 1.1, 1.2 and 1.3,
    // then minus gives 1.2 and 0 resets it. Reordering them would change the expected values.
    for (const Case& c : { Case { "ctrl+plus", 1.1 }, Case { "ctrl+equal", 1.2 }, Case { "ctrl+KP_Add", 1.3 }, Case { "ctrl+minus", 1.2 },
             Case { "ctrl+0", 1.0 } }) {
        press(c.keys);
        // Compared with a tolerance because steps of 0.1 are not exact in binary.
        EXPECT_TRUE(runUntil([&] { return std::abs(webkit_web_view_get_zoom_level(window->webView()) - c.zoom) < 1e-6; }))
            << c.keys << " " << webkit_web_view_get_zoom_level(window->webView());
    }
}

TEST_F(LinuxKeys, F11TogglesFullScreenAndTheMenuSaysWhatFullScreenAndMaximizeWillDo)
{
    int toggles = 0;
    GAction* toggle = g_action_map_lookup_action(G_ACTION_MAP(window->window()), "fullscreen");
    ASSERT_TRUE(toggle);
    // Counts activations of the action, so the key is tested even though the window's state cannot
    // change here.
    const gulong counted = g_signal_connect(
        toggle, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) { ++*static_cast<int*>(data); }), &toggles);
    press("F11");
    EXPECT_TRUE(runUntil([&] { return toggles == 1; }));
    // The handler writes to a local variable of this test, so it is removed once the key has been
    // counted.
    g_signal_handler_disconnect(toggle, counted);

    // A bare X server has no window manager to make a window full screen; a
    // window that is not mapped changes its state at once, as it would
    // under one.
    auto model = ui::menuModel(m_menu);
    ui::WindowStateItems item(m_application.get(), model.get());
    EXPECT_EQ(labelOf(model.get(), "win.fullscreen"), "Enter _Full Screen");
    gtk_widget_hide(GTK_WIDGET(window->window()));
    ASSERT_EQ(gtk_application_get_active_window(m_application.get()), window->window());
    gtk_window_fullscreen(window->window());
    EXPECT_TRUE(runUntil([&] { return labelOf(model.get(), "win.fullscreen") == "Exit _Full Screen"; }))
        << labelOf(model.get(), "win.fullscreen");
    // The way back is tested too, so a label that changed once and then stuck would fail.
    gtk_window_unfullscreen(window->window());
    EXPECT_TRUE(runUntil([&] { return labelOf(model.get(), "win.fullscreen") == "Enter _Full Screen"; }))
        << labelOf(model.get(), "win.fullscreen");

    // Maximize reads Restore while the window is maximized.
    EXPECT_EQ(labelOf(model.get(), "win.maximize"), "Ma_ximize");
    gtk_window_maximize(window->window());
    EXPECT_TRUE(runUntil([&] { return labelOf(model.get(), "win.maximize") == "_Restore"; })) << labelOf(model.get(), "win.maximize");
    gtk_window_unmaximize(window->window());
    EXPECT_TRUE(runUntil([&] { return labelOf(model.get(), "win.maximize") == "Ma_ximize"; })) << labelOf(model.get(), "win.maximize");
}

} // namespace
