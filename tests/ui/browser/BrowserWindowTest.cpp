#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include "core/base/UserDefaults.h"
#include "core/browser/PrintOutput.h"
#include "core/browser/WindowCommands.h"

#include <gdk/gdkx.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;
using corvala::ui::CoverView;

namespace {

class BrowserWindowTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ui::PrintHandler::setRunDialogForTesting([this](WebKitPrintOperation*, GtkWindow* window) { printed.push_back(window); });
    }
    void TearDown() override
    {
        ui::PrintHandler::setRunDialogForTesting(nullptr);
        BrowserTest::TearDown();
    }

    std::vector<GtkWindow*> printed;
};

TEST_F(BrowserWindowTest, NewWindowStartsCoveredBusyAndTitled)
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
    EXPECT_EQ(BrowserWindow::fromWindow(window->window()), window.get());
    EXPECT_FALSE(window->isVisible());
    // The cover lies over the page in one overlay.
    EXPECT_EQ(gtk_widget_get_parent(cover.widget()), gtk_widget_get_parent(GTK_WIDGET(window->webView())));
    EXPECT_TRUE(GTK_IS_OVERLAY(gtk_widget_get_parent(cover.widget())));
}

TEST_F(BrowserWindowTest, CoverStatesAndRetry)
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
    EXPECT_EQ(cover.detail(), "");
    cover.tryAgain();
    EXPECT_EQ(second, 1);

    // A second line under a busy text, still busy; a status without one, or a
    // problem, takes it away.
    const std::string detail = "This is taking longer than usual. The logs may say why: /home/ada/.local/share/Corvala/logs";
    window->showStatus("Starting Corvala", detail);
    EXPECT_EQ(cover.state(), CoverView::State::Busy);
    EXPECT_EQ(cover.text(), "Starting Corvala");
    EXPECT_EQ(cover.detail(), detail);
    EXPECT_TRUE(cover.isSpinning());
    EXPECT_FALSE(cover.isButtonShown());
    window->showStatus("Migrating", detail);
    EXPECT_EQ(cover.detail(), detail);
    window->showStatus("Migrating");
    EXPECT_EQ(cover.detail(), "");
    window->showStatus("Starting Corvala", detail);
    window->showProblem("Three", [] {});
    EXPECT_EQ(cover.detail(), "");

    // An address in the cover's text keeps its scheme with its host as the
    // text wraps: the label holds the no-break spans that say so, which
    // follow its text.
    const auto holdsNoBreakSpans = [&] {
        PangoAttrList* attributes = gtk_label_get_attributes(GTK_LABEL(cover.statusLabel()));
        if (!attributes)
            return false;
        PangoAttrIterator* iterator = pango_attr_list_get_iterator(attributes);
        bool found = false;
        do
            found = found || pango_attr_iterator_get(iterator, PANGO_ATTR_ALLOW_BREAKS);
        while (pango_attr_iterator_next(iterator));
        pango_attr_iterator_destroy(iterator);
        return found;
    };
    window->showProblem("books.example cannot be reached.\nInvalid URI “https://books.example/a” in Location response header", [] {});
    EXPECT_TRUE(holdsNoBreakSpans());
    window->showProblem("Three", [] {});
    EXPECT_FALSE(holdsNoBreakSpans());

    // A load hides a problem at once, before anything arrives.
    server.route("/", "<title>Home</title>");
    window->showProblem("Gone", [] {});
    window->load(address("/"));
    EXPECT_FALSE(cover.isShown());
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    EXPECT_FALSE(cover.isShown());
}

TEST_F(BrowserWindowTest, TitleFollowsThePage)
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

TEST_F(BrowserWindowTest, ZoomCommandsTakeThePageThroughTheZoomStepsToTheirBounds)
{
    auto window = owner->makeWindow();
    GActionGroup* actions = window->actions();
    auto zoom = [&] { return webkit_web_view_get_zoom_level(window->webView()); };
    // Steps until the bound is reached, and once more to see it hold; each
    // step gives what the zoom rule gives.
    auto stepToBound = [&](const std::function<void()>& command, double (*rule)(double), double bound) {
        for (int step = 0, pastBound = 0; step < 100 && pastBound < 2; ++step) {
            const double before = zoom();
            command();
            EXPECT_EQ(zoom(), rule(before)) << step;
            pastBound += zoom() == bound;
        }
        EXPECT_EQ(zoom(), bound);
    };
    EXPECT_EQ(zoom(), Zoom::actual);
    stepToBound([&] { g_action_group_activate_action(actions, "zoom-in", nullptr); }, Zoom::in, Zoom::largest);
    g_action_group_activate_action(actions, "zoom-reset", nullptr);
    EXPECT_EQ(zoom(), Zoom::actual);
    stepToBound([&] { window->zoomOut(); }, Zoom::out, Zoom::smallest);
    window->resetZoom();
    window->zoomIn();
    window->zoomIn();
    EXPECT_EQ(zoom(), Zoom::in(Zoom::in(Zoom::actual)));
}

TEST_F(BrowserWindowTest, CommandEnablingFollowsThePage)
{
    server.route("/one", "<title>One</title>");
    server.route("/two", "<title>Two</title>");
    auto window = shownWindow();
    GActionGroup* actions = window->actions();
    auto enabled = [&](const char* name) { return static_cast<bool>(g_action_group_get_action_enabled(actions, name)); };
    for (const char* name : { "reload", "print", "open-in-browser", "go-back", "go-forward", "go-home" })
        EXPECT_FALSE(enabled(name)) << name;
    for (const char* name : { "zoom-reset", "zoom-in", "zoom-out", "close", "minimize", "maximize", "fullscreen" })
        EXPECT_TRUE(enabled(name)) << name;

    // Without home the command does nothing.
    window->goHome();
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), nullptr);

    window->setHome(address("/one"));
    EXPECT_TRUE(enabled("go-home"));
    g_action_group_activate_action(actions, "go-home", nullptr);
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/one")));
    EXPECT_TRUE(enabled("reload"));
    EXPECT_TRUE(enabled("print"));
    EXPECT_TRUE(enabled("open-in-browser"));
    EXPECT_FALSE(enabled("go-back"));

    window->load(address("/two"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/two")));
    ASSERT_TRUE(runUntil([&] { return enabled("go-back"); }));
    EXPECT_FALSE(enabled("go-forward"));
    g_action_group_activate_action(actions, "go-back", nullptr);
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/one")));
    ASSERT_TRUE(runUntil([&] { return enabled("go-forward"); }));
    EXPECT_FALSE(enabled("go-back"));
    g_action_group_activate_action(actions, "go-forward", nullptr);
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/two")));

    const int before = server.hits("/two");
    g_action_group_activate_action(actions, "reload", nullptr);
    ASSERT_TRUE(runUntil([&] { return server.hits("/two") > before; }));
}

TEST_F(BrowserWindowTest, PrintReachesThePrintPathWithTheWindow)
{
    server.route("/", "<title>Print</title><iframe id='f' srcdoc='<p>inner</p>'></iframe>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    evaluate(window->webView(), "window.print(); 'ok'");
    ASSERT_TRUE(runUntil([&] { return printed.size() == 1; }));
    EXPECT_EQ(printed[0], window->window());

    g_action_group_activate_action(window->actions(), "print", nullptr);
    ASSERT_TRUE(runUntil([&] { return printed.size() == 2; }));
    EXPECT_EQ(printed[1], window->window());

    // The embedded frame keeps its own print, which prints nothing.
    evaluate(window->webView(), "document.getElementById('f').contentWindow.print(); 'ok'");
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(printed.size(), 2u);

    // A web view that is in no window prints nothing.
    const auto loose = GObjectPtr<GtkWidget>::sink(webkit_web_view_new());
    ui::PrintHandler::print(WEBKIT_WEB_VIEW(loose.get()));
    runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(printed.size(), 2u);
    gtk_widget_destroy(loose.get());
}

} // namespace

namespace {

void xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A point inside the page, in screen coordinates.
std::pair<int, int> pagePoint(BrowserWindow& window)
{
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window.webView())), &x, &y);
    GtkAllocation allocation;
    gtk_widget_get_allocation(GTK_WIDGET(window.webView()), &allocation);
    return { x + allocation.x + allocation.width / 2, y + allocation.y + allocation.height / 2 };
}

void focus(GtkWindow* window, unsigned long xid)
{
    xdotool("windowfocus " + std::to_string(xid));
    ASSERT_TRUE(runUntil([&] { return gtk_window_has_toplevel_focus(window); }));
}

class BrowserWindowInput : public BrowserWindowTest {
protected:
    void sendInput(BrowserWindow& window)
    {
        const auto [x, y] = pagePoint(window);
        const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window.window())));
        focus(window.window(), xid);
        // (No --sync on mousemove: it waits forever when the pointer is already there.)
        xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 click 5 key a");
    }
    std::string counts(BrowserWindow& window)
    {
        return evaluate(window.webView(), "[window.clicks, window.wheels, window.keys].join(',')");
    }
};

TEST_F(BrowserWindowInput, ShownCoverKeepsClicksScrollsAndKeysFromThePage)
{
    server.route("/",
        "<html><body style='margin:0'><div style='height:4000px'>tall</div><script>"
        "window.clicks = 0; window.wheels = 0; window.keys = 0;"
        "addEventListener('mousedown', function () { clicks++; });"
        "addEventListener('wheel', function () { wheels++; });"
        "addEventListener('keydown', function () { keys++; });</script></body></html>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->webView())); }));

    window->showStatus("Stopping Corvala");
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window->cover().widget()); }));
    sendInput(*window);
    // Nothing must arrive; give the events time to be delivered if they were going to be.
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(counts(*window), "0,0,0");

    window->showProblem("Gone", [] {});
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window->cover().button()); }));
    sendInput(*window);
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(counts(*window), "0,0,0");

    // The same input reaches the page once the cover is gone, so it would have been seen.
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    sendInput(*window);
    ASSERT_TRUE(runUntil([&] { return counts(*window) == "1,1,1"; })) << counts(*window);
}

TEST_F(BrowserWindowInput, ReturnActivatesTryAgain)
{
    auto window = shownWindow();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->window())); }));
    int retried = 0;
    window->showProblem("Gone", [&] { retried++; });
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window->cover().button()); }));
    const auto xid = GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->window())));
    focus(window->window(), xid);
    xdotool("key Return");
    ASSERT_TRUE(runUntil([&] { return retried == 1; }));
}

TEST_F(BrowserWindowTest, CoverIsOpaqueInThePageColourLightAndDark)
{
    server.route("/", "<html><body style='background:#ff0000'></body></html>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    ASSERT_TRUE(runUntil([&] { return pixelAtPage(*window) == std::array<int, 3> { 255, 0, 0 }; }));

    window->showStatus("Starting Corvala");
    ASSERT_TRUE(runUntil([&] {
        return near(pixelAtPage(*window), { 245, 244, 240 });
    })) << pixelAtPage(*window)[0]
        << " " << pixelAtPage(*window)[1] << " " << pixelAtPage(*window)[2];
    screenshot("cover-busy-light");
    window->showProblem("127.0.0.1 cannot be reached.\nCould not connect to 127.0.0.1: Connection refused", [] {});
    screenshot("cover-problem-light");

    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 13, 13, 13 }); })) << pixelAtPage(*window)[0];
    screenshot("cover-problem-dark");
    window->showStatus("Stopping Corvala");
    screenshot("cover-busy-dark");
    window->showStatus(
        "Starting Corvala", "This is taking longer than usual. The logs may say why: /var/lib/corvala/.local/share/Corvala/logs");
    screenshot("cover-busy-slow-dark");

    // A long text wraps onto centred lines, never closer than 24 points to an edge.
    std::string longText = "127.0.0.1 cannot be reached.\n";
    for (int i = 0; i < 12; ++i)
        longText += "The server did not answer in time. ";
    window->showProblem(longText, [] {});
    gtk_window_resize(window->window(), 600, 500);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_allocated_width(window->cover().widget()) <= 600; }));
    // The button sits in the row of the cover's buttons, inside the stack.
    GtkWidget* stack = gtk_widget_get_parent(gtk_widget_get_parent(window->cover().button()));
    // The wrapped text settles a layout pass after the cover's own size.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_allocated_height(stack) > 100; }));
    screenshot("cover-long-dark");
    EXPECT_LE(gtk_widget_get_allocated_width(stack), gtk_widget_get_allocated_width(window->cover().widget()) - 48);
    EXPECT_GT(gtk_widget_get_allocated_height(stack), 100);
    EXPECT_EQ(gtk_widget_get_allocated_height(window->cover().widget()), gtk_widget_get_allocated_height(GTK_WIDGET(window->webView())));

    GdkRGBA background;
    webkit_web_view_get_background_color(window->webView(), &background);
    EXPECT_NEAR(background.red, 0.051, 1.0 / 255);
    EXPECT_NEAR(background.blue, 0.051, 1.0 / 255);
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
    webkit_web_view_get_background_color(window->webView(), &background);
    EXPECT_NEAR(background.red, 0.961, 1.0 / 255);
    EXPECT_NEAR(background.green, 0.957, 1.0 / 255);
    EXPECT_NEAR(background.blue, 0.941, 1.0 / 255);
}

TEST_F(BrowserWindowTest, FrameIsSavedAndRestoredUnderItsName)
{
    {
        auto window = shownWindow();
        window->rememberFrame("Corvala");
        gtk_window_move(window->window(), 40, 60);
        gtk_window_resize(window->window(), 900, 700);
        ASSERT_TRUE(runUntil([&] {
            auto saved = UserDefaults::string("frame.Corvala");
            return saved && *saved == "40 60 900 700";
        })) << UserDefaults::string("frame.Corvala").value_or("none");
        window->close();
        ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    }
    auto again = owner->makeWindow();
    again->center();
    again->rememberFrame("Corvala");
    again->showWindow();
    ASSERT_TRUE(runUntil([&] {
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(again->window(), &x, &y);
        gtk_window_get_size(again->window(), &width, &height);
        return x == 40 && y == 60 && width == 900 && height == 700;
    }));
}

// A frame saved on a larger screen, and a window placed beside one at the
// screen's corner, come up inside this screen (1920x1200 here).
TEST_F(BrowserWindowTest, RestoredAndNewWindowsStayOnTheScreen)
{
    const auto frameOf = [](GtkWindow* window) {
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(window, &x, &y);
        gtk_window_get_size(window, &width, &height);
        return std::array<int, 4> { x, y, width, height };
    };
    UserDefaults::setString("frame.Corvala", "3000 200 1280 860");
    auto restored = owner->makeWindow();
    restored->rememberFrame("Corvala");
    restored->showWindow();
    EXPECT_TRUE(runUntil([&] {
        return frameOf(restored->window()) == std::array<int, 4> { 640, 200, 1280, 860 };
    })) << frameOf(restored->window())[0]
        << "," << frameOf(restored->window())[1];

    gtk_window_move(restored->window(), 640, 340);
    ASSERT_TRUE(runUntil([&] { return frameOf(restored->window())[1] == 340; }));
    auto beside = owner->makeWindow();
    beside->placeBeside(*restored);
    beside->showWindow();
    // Beside would be 664,364, whose bottom right is off the screen.
    EXPECT_TRUE(runUntil([&] {
        return frameOf(beside->window()) == std::array<int, 4> { 640, 340, 1280, 860 };
    })) << frameOf(beside->window())[0]
        << "," << frameOf(beside->window())[1];
}

TEST_F(BrowserWindowTest, BackAndForwardSwipesAreOffSoNoPageSnapshotsAreKept)
{
    auto window = shownWindow();
    WebKitSettings* settings = webkit_web_view_get_settings(window->webView());
    EXPECT_FALSE(webkit_settings_get_enable_back_forward_navigation_gestures(settings));
}

} // namespace

namespace {

TEST_F(BrowserWindowTest, ClosedWindowReleasesItsControllerAfterward)
{
    server.route("/", "<title>Page</title>");
    std::weak_ptr<BrowserWindow> weak;
    {
        auto window = shownWindow();
        weak = window;
        window->load(address("/"));
        ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
        // Still loading something when it goes.
        window->load(address("/"));
    }
    ASSERT_FALSE(weak.expired()) << "an open window keeps its controller";
    g_action_group_activate_action(weak.lock()->actions(), "close", nullptr);
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    EXPECT_TRUE(owner->windows.empty());
    ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(owner->closes, 1);
}

TEST_F(BrowserWindowTest, DroppedBeforeShowingGoesAtOnce)
{
    std::weak_ptr<BrowserWindow> weak;
    {
        auto window = owner->makeWindow();
        weak = window;
        owner->windows.clear();
    }
    EXPECT_TRUE(weak.expired());
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(owner->closes, 0);
}

} // namespace

namespace {

TEST_F(BrowserWindowTest, LoginFormKeepsTheUserSignedInInTheMainFrameOnly)
{
    const std::string form = "<form action='/login' method='post'><input type='checkbox' name='keep' id='keep'></form>"
                             "<form action='/other'><input type='checkbox' name='keep' id='otherKeep'></form>";
    server.route("/frame", form);
    server.route("/", form + "<iframe id='f' src='/frame'></iframe>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    ASSERT_TRUE(
        runUntil([&] { return evaluate(window->webView(), "document.getElementById('f').contentDocument.readyState") == "complete"; }));
    EXPECT_EQ(evaluate(window->webView(), "String(document.getElementById('keep').checked)"), "true");
    EXPECT_EQ(evaluate(window->webView(), "String(document.getElementById('otherKeep').checked)"), "false");
    EXPECT_EQ(evaluate(window->webView(), "String(document.getElementById('f').contentDocument.getElementById('keep').checked)"), "false");
    // Once per document: the user may untick it.
    evaluate(window->webView(), "document.getElementById('keep').checked = false; 'ok'");
    runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(evaluate(window->webView(), "String(document.getElementById('keep').checked)"), "false");
}

} // namespace

namespace {

GtkMessageDialog* shownMessageDialog()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkMessageDialog* found = nullptr;
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_MESSAGE_DIALOG(item->data);
    }
    g_list_free(toplevels);
    return found;
}

std::string messageOf(GtkMessageDialog* dialog)
{
    g_autofree char* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    return text ? text : "";
}

} // namespace

// Print to File writes where the user can find it, named after the page, and
// a job that fails says so instead of leaving the user waiting for a file.
TEST_F(BrowserWindowTest, PrintToFileOffersThePageTitleInTheDocumentsFolderAndReportsAFailure)
{
    std::string offered;
    ui::PrintHandler::setRunDialogForTesting([&](WebKitPrintOperation* operation, GtkWindow*) {
        GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
        offered = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) ?: "";
        // What the user would get by picking Print to File and a folder that cannot be written.
        g_autoptr(GtkPrintSettings) failing = gtk_print_settings_copy(settings);
        gtk_print_settings_set_printer(failing, "Print to File");
        gtk_print_settings_set(failing, GTK_PRINT_SETTINGS_OUTPUT_URI, "file:///proc/corvala-cannot-write/page.pdf");
        webkit_print_operation_set_print_settings(operation, failing);
        webkit_print_operation_print(operation);
    });
    server.route("/", "<title>Quarterly 2026/4</title><p>numbers</p>");
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    ASSERT_TRUE(runUntil([&] { return g_strcmp0(webkit_web_view_get_title(window->webView()), "Quarterly 2026/4") == 0; }));
    g_action_group_activate_action(window->actions(), "print", nullptr);
    ASSERT_TRUE(runUntil([&] { return !offered.empty(); }));

    const auto folder = PrintOutput::folder(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir());
    g_autofree char* expected = g_filename_to_uri((folder / "Quarterly 2026-4.pdf").c_str(), nullptr, nullptr);
    EXPECT_EQ(offered, expected);

    GtkMessageDialog* alert = nullptr;
    ASSERT_TRUE(runUntil([&] { return (alert = shownMessageDialog()) != nullptr; }));
    EXPECT_EQ(messageOf(alert), PrintOutput::failureText);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(alert)), window->window());
    screenshot("print-failure");
    gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_OK);
    EXPECT_TRUE(runUntil([&] { return shownMessageDialog() == nullptr; }));
}
