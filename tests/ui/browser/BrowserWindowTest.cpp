#include "tests/ui/browser/BrowserTestSupport.h"

#include "core/browser/WindowCommands.h"

#include <gdk/gdkx.h>

#include <cmath>
#include <cstdlib>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindowController;
using corvala::ui::CoverView;

namespace {

class BrowserWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = std::make_shared<Owner>(server.port());
        ui::PrintHandler::setRunDialogForTesting([this](WebKitPrintOperation*, GtkWindow* window) {
            printed.push_back(window);
        });
    }
    void TearDown() override
    {
        ui::PrintHandler::setRunDialogForTesting(nullptr);
        owner->windows.clear();
        runFor(std::chrono::milliseconds(20));
    }

    std::shared_ptr<BrowserWindowController> shownWindow()
    {
        auto window = owner->makeWindow();
        window->showWindow();
        return window;
    }

    URL address(const std::string& path) const { return *URL::parse(server.url(path)); }

    std::string foreign(const std::string& path) const { return "http://localhost:" + std::to_string(server.port()) + path; }

    LocalServer server;
    std::shared_ptr<Owner> owner;
    std::vector<GtkWindow*> printed;
};

TEST_F(BrowserWindow, NewWindowStartsCoveredBusyAndTitled)
{
    auto window = owner->makeWindow();
    CoverView& cover = window->cover();
    EXPECT_TRUE(cover.isShown());
    EXPECT_EQ(cover.state(), CoverView::State::Busy);
    EXPECT_EQ(cover.text(), "Starting Corvala");
    EXPECT_TRUE(cover.isSpinning());
    EXPECT_FALSE(cover.isButtonShown());
    EXPECT_STREQ(gtk_window_get_title(window->window()), "Corvala");
    int width = 0, height = 0;
    gtk_window_get_default_size(window->window(), &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 860);
    EXPECT_EQ(BrowserWindowController::fromWindow(window->window()), window.get());
    EXPECT_FALSE(window->isVisible());
    // The cover lies over the page in one overlay.
    EXPECT_EQ(gtk_widget_get_parent(cover.widget()), gtk_widget_get_parent(GTK_WIDGET(window->webView())));
    EXPECT_TRUE(GTK_IS_OVERLAY(gtk_widget_get_parent(cover.widget())));
}

TEST_F(BrowserWindow, CoverStatesAndRetry)
{
    auto window = owner->makeWindow();
    CoverView& cover = window->cover();
    int first = 0, second = 0;
    window->showProblem("One", [&] { first++; });
    EXPECT_EQ(cover.state(), CoverView::State::Problem);
    EXPECT_FALSE(cover.isSpinning());
    EXPECT_TRUE(cover.isButtonShown());
    window->showProblem("Two", [&] { second++; });
    gtk_button_clicked(GTK_BUTTON(cover.button()));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // Try Again by itself leaves the cover as it was.
    EXPECT_TRUE(cover.isShown());
    EXPECT_EQ(cover.text(), "Two");
    EXPECT_TRUE(cover.isButtonShown());

    window->showStatus("Stopping Corvala");
    EXPECT_EQ(cover.state(), CoverView::State::Busy);
    EXPECT_TRUE(cover.isSpinning());
    EXPECT_FALSE(cover.isButtonShown());
    cover.tryAgain();
    EXPECT_EQ(second, 1);

    // A load hides a problem at once, before anything arrives.
    server.route("/", "<title>Home</title>");
    window->showProblem("Gone", [] { });
    window->load(address("/"));
    EXPECT_FALSE(cover.isShown());
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    EXPECT_FALSE(cover.isShown());
}

TEST_F(BrowserWindow, TitleFollowsThePage)
{
    server.route("/", "<html><head><title>Ledger</title></head><body></body></html>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(runUntil([&] { return std::string(gtk_window_get_title(window->window())) == "Ledger"; }));
    evaluate(window->webView(), "document.title = 'Second'");
    ASSERT_TRUE(runUntil([&] { return std::string(gtk_window_get_title(window->window())) == "Second"; }));
    evaluate(window->webView(), "document.title = ''");
    ASSERT_TRUE(runUntil([&] { return std::string(gtk_window_get_title(window->window())) == "Corvala"; }));
}

TEST_F(BrowserWindow, ZoomStepsAreExact)
{
    auto window = owner->makeWindow();
    GActionGroup* actions = window->actions();
    double expected = 1.0;
    for (int i = 0; i < 22; ++i) {
        g_action_group_activate_action(actions, "zoomIn", nullptr);
        expected = std::min(3.0, expected + 0.1);
        EXPECT_EQ(webkit_web_view_get_zoom_level(window->webView()), expected) << i;
    }
    EXPECT_EQ(webkit_web_view_get_zoom_level(window->webView()), 3.0);
    g_action_group_activate_action(actions, "actualSize", nullptr);
    EXPECT_EQ(webkit_web_view_get_zoom_level(window->webView()), 1.0);
    const double outSteps[] = { 0.9, 0.8, 0.7000000000000001, 0.6000000000000001, 0.5000000000000001, 0.5, 0.5 };
    for (double value : outSteps) {
        window->zoomOut();
        EXPECT_EQ(webkit_web_view_get_zoom_level(window->webView()), value);
    }
    window->actualSize();
    window->zoomIn();
    window->zoomIn();
    EXPECT_EQ(webkit_web_view_get_zoom_level(window->webView()), 1.2000000000000002);
}

TEST_F(BrowserWindow, CommandEnablingFollowsThePage)
{
    server.route("/one", "<title>One</title>");
    server.route("/two", "<title>Two</title>");
    auto window = shownWindow();
    GActionGroup* actions = window->actions();
    auto enabled = [&](const char* name) { return static_cast<bool>(g_action_group_get_action_enabled(actions, name)); };
    for (const char* name : { "reloadPage", "printPage", "openInBrowser", "goBack", "goForward", "goHome" })
        EXPECT_FALSE(enabled(name)) << name;
    for (const char* name : { "actualSize", "zoomIn", "zoomOut", "performClose", "performMiniaturize", "performZoom", "toggleFullScreen" })
        EXPECT_TRUE(enabled(name)) << name;

    // Without home the command does nothing.
    window->goHome();
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), nullptr);

    window->setHome(address("/one"));
    EXPECT_TRUE(enabled("goHome"));
    g_action_group_activate_action(actions, "goHome", nullptr);
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/one")));
    EXPECT_TRUE(enabled("reloadPage"));
    EXPECT_TRUE(enabled("printPage"));
    EXPECT_TRUE(enabled("openInBrowser"));
    EXPECT_FALSE(enabled("goBack"));

    window->load(address("/two"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/two")));
    ASSERT_TRUE(runUntil([&] { return enabled("goBack"); }));
    EXPECT_FALSE(enabled("goForward"));
    g_action_group_activate_action(actions, "goBack", nullptr);
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/one")));
    ASSERT_TRUE(runUntil([&] { return enabled("goForward"); }));
    EXPECT_FALSE(enabled("goBack"));
    g_action_group_activate_action(actions, "goForward", nullptr);
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/two")));

    const int before = server.hits("/two");
    g_action_group_activate_action(actions, "reloadPage", nullptr);
    ASSERT_TRUE(runUntil([&] { return server.hits("/two") > before; }));
}

TEST_F(BrowserWindow, PrintReachesThePrintPathWithTheWindow)
{
    server.route("/", "<title>Print</title><iframe id='f' srcdoc='<p>inner</p>'></iframe>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    evaluate(window->webView(), "window.print(); 'ok'");
    ASSERT_TRUE(runUntil([&] { return printed.size() == 1; }));
    EXPECT_EQ(printed[0], window->window());

    g_action_group_activate_action(window->actions(), "printPage", nullptr);
    ASSERT_TRUE(runUntil([&] { return printed.size() == 2; }));
    EXPECT_EQ(printed[1], window->window());

    // The embedded frame keeps its own print, which prints nothing.
    evaluate(window->webView(), "document.getElementById('f').contentWindow.print(); 'ok'");
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(printed.size(), 2u);

    // A web view that is in no window prints nothing.
    GtkWidget* loose = g_object_ref_sink(webkit_web_view_new());
    ui::PrintHandler::print(WEBKIT_WEB_VIEW(loose));
    runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(printed.size(), 2u);
    gtk_widget_destroy(loose);
    g_object_unref(loose);
}

} // namespace
