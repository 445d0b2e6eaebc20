// The habits of real web applications that a browser window must keep: home
// pages that redirect, windows opened blank, only to download or at a size of
// their own, and links opened in a new window with the middle button or Ctrl.
#include "core/browser/TrustedCertificates.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/Widgets.h"
#include "tests/ui/browser/BrowserTestSupport.h"
#include "ui/browser/WebContext.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace corvala;
using namespace corvala::testing;

namespace {

namespace fs = std::filesystem;

LocalServer::Response redirectTo(const std::string& location)
{
    LocalServer::Response response { "moved", "text/plain" };
    response.status = 302;
    response.headers.emplace_back("Location", location);
    return response;
}

LocalServer::Response attachment(const std::string& name, const std::string& body)
{
    LocalServer::Response response { body, "application/gzip" };
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return response;
}

std::string certificateFixture()
{
    return (fs::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls/server-first.pem").string();
}

// The fixture's certificate is accepted for the host, as once the user has
// trusted it.
void trustFixtureFor(const std::string& host)
{
    const std::string pem = readFile(certificateFixture());
    const std::string certificate = pem.substr(0, pem.find("-----BEGIN PRIVATE KEY"));
    g_autoptr(GTlsCertificate) parsed = g_tls_certificate_new_from_pem(certificate.c_str(), -1, nullptr);
    const auto details = Certificates::describe(certificate);
    ASSERT_TRUE(parsed && details);
    ASSERT_TRUE(ui::WebContext::allowCertificate(host, parsed, details->fingerprint));
}

// Waits for the dialog with the title and gives it the response.
std::string answerDialog(const std::string& title, int response)
{
    const auto find = [&] { return GTK_DIALOG(shownWindowTitled(title, GTK_TYPE_DIALOG)); };
    GtkDialog* dialog = nullptr;
    if (!runUntil([&] { return (dialog = find()) != nullptr; }))
        return "no dialog " + title;
    gtk_dialog_response(dialog, response);
    runUntil([&] { return !find(); });
    return "ok";
}

fs::path downloadFolder()
{
    return g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
}

class WebApplications : public BrowserTest {
protected:
    void click(WebKitWebView* webView, const std::string& id) { evaluate(webView, "document.getElementById('" + id + "').click(); 'ok'"); }

    // A real click of the element, as the display server would deliver it:
    // pointer motion, press and release of the button with the modifiers held.
    void clickWithMouse(WebKitWebView* webView, const std::string& id, unsigned button, GdkModifierType state)
    {
        const std::string centre = evaluate(webView,
            "(function () { var r = document.getElementById('" + id
                + "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()");
        int x = 0, y = 0;
        ASSERT_EQ(std::sscanf(centre.c_str(), "%d,%d", &x, &y), 2) << centre;
        GtkWidget* view = GTK_WIDGET(webView);
        if (!gtk_widget_get_has_window(view)) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(view, &allocation);
            x += allocation.x;
            y += allocation.y;
        }
        GdkWindow* surface = gtk_widget_get_window(view);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
        int rootX = 0, rootY = 0;
        gdk_window_get_root_coords(surface, x, y, &rootX, &rootY);
        const auto send = [&](GdkEventType type, unsigned mask) {
            GdkEvent* event = gdk_event_new(type);
            if (type == GDK_MOTION_NOTIFY) {
                event->motion.window = GDK_WINDOW(g_object_ref(surface));
                event->motion.time = GDK_CURRENT_TIME;
                event->motion.x = x;
                event->motion.y = y;
                event->motion.x_root = rootX;
                event->motion.y_root = rootY;
                event->motion.state = state;
            } else {
                event->button.window = GDK_WINDOW(g_object_ref(surface));
                event->button.time = GDK_CURRENT_TIME;
                event->button.x = x;
                event->button.y = y;
                event->button.x_root = rootX;
                event->button.y_root = rootY;
                event->button.button = button;
                event->button.state = GdkModifierType(state | mask);
            }
            gdk_event_set_device(event, pointer);
            gtk_main_do_event(event);
            gdk_event_free(event);
        };
        send(GDK_MOTION_NOTIFY, 0);
        send(GDK_BUTTON_PRESS, 0);
        send(GDK_BUTTON_RELEASE, button == 2 ? GDK_BUTTON2_MASK : GDK_BUTTON1_MASK);
    }

    static std::string sizeOf(GtkWindow* window)
    {
        int w = 0, h = 0;
        gtk_window_get_size(window, &w, &h);
        return std::to_string(w) + "x" + std::to_string(h);
    }

    static bool hasSize(GtkWindow* window, int width, int height)
    {
        return runUntil([&] {
            int w = 0, h = 0;
            gtk_window_get_size(window, &w, &h);
            return w == width && h == height;
        });
    }

    OpenRecorder recorder;
};

TEST_F(WebApplications, AHomePageThatRedirectsIsFollowedAndWhereItEndsIsOurs)
{
    // Home on this server moves the window to https on the same host, as a
    // server does for its own secure port (another port: another origin).
    LocalServer elsewhere { 0, certificateFixture() };
    trustFixtureFor("127.0.0.1");
    LocalServer farAway;
    const std::string arrived = elsewhere.url("/app");
    server.route("/", redirectTo(arrived));
    server.route("/elsewhere", redirectTo(farAway.url("/outside")));
    server.route("/links", "<a id='jump' href='/elsewhere'>jump</a>");
    elsewhere.route("/app", "<title>Application</title><a id='next' href='/next'>next</a>");
    elsewhere.route("/next", "<title>Next</title>");
    farAway.route("/outside", "<title>Outside</title>");

    auto window = shownWindow();
    window->setHome(address("/"));
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), arrived));
    EXPECT_EQ(owner->redirectedTo, std::vector<std::string> { arrived });
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_EQ(evaluate(window->webView(), "document.title"), "Application");
    corvala::testing::screenshot("redirected-home");
    // Its pages stay in the window from then on.
    click(window->webView(), "next");
    ASSERT_TRUE(waitForPage(window->webView(), elsewhere.url("/next")));

    // Home starts from the stored address again, and is followed again.
    g_action_group_activate_action(window->actions(), "go-home", nullptr);
    ASSERT_TRUE(runUntil([&] { return server.hits("/") == 2; }));
    ASSERT_TRUE(waitForPage(window->webView(), arrived));

    // Any other load that redirects away goes outside, as before: a link...
    window->load(address("/links"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/links")));
    click(window->webView(), "jump");
    ASSERT_TRUE(recorder.waitFor(farAway.url("/outside")));
    EXPECT_EQ(farAway.hits("/outside"), 0);
    // ... and an address loaded that is not home (decided at its response,
    // so that request reaches the other server).
    window->load(address("/elsewhere"));
    ASSERT_TRUE(runUntil([&] { return recorder.opened().size() == 2; }));
    EXPECT_EQ(recorder.opened(), (std::vector<std::string> { farAway.url("/outside"), farAway.url("/outside") }));
    // The second load of home arrived where the first did, which is ours by now.
    EXPECT_EQ(owner->redirectedTo, std::vector<std::string> { arrived });
    // The window shows the address of its load until the engine has stopped it.
    EXPECT_TRUE(runUntil([&] { return webkit_web_view_get_uri(window->webView()) == server.url("/links"); }))
        << webkit_web_view_get_uri(window->webView());
}

TEST_F(WebApplications, AHomePageSentToAnotherSiteToSignInAsksBeforeThatSiteIsLetIn)
{
    // Another server on this computer is another site (another loopback
    // port), named localhost so that its host differs in the texts.
    LocalServer plain;
    LocalServer provider { 0, certificateFixture() };
    trustFixtureFor("localhost");
    const std::string plainSignIn = "http://localhost:" + std::to_string(plain.port()) + "/signin";
    const std::string secureSignIn = "https://localhost:" + std::to_string(provider.port()) + "/authorize";
    server.route("/", redirectTo(plainSignIn));
    server.route("/secure", redirectTo(secureSignIn));
    plain.route("/signin", "<title>Plain Sign-In</title>");
    provider.route("/authorize", "<title>Identity Provider</title>");

    // An http site: the cover says where the application sends the user,
    // and offers the browser alone.
    auto window = shownWindow();
    window->setHome(address("/"));
    window->load(address("/"));
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown() && window->cover().state() == ui::CoverView::State::SignIn; }));
    EXPECT_EQ(window->cover().text(), "127.0.0.1 sends you to localhost to sign in.");
    EXPECT_EQ(window->cover().detail(), "localhost opens in your browser.");
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(window->cover().button())), std::string("Open in Browser"));
    EXPECT_FALSE(gtk_widget_get_visible(window->cover().trustButton()));
    EXPECT_EQ(plain.hits("/signin"), 0) << "the other site was not asked";
    EXPECT_TRUE(owner->redirectedTo.empty()) << "nor made the application's own";
    gtk_button_clicked(GTK_BUTTON(window->cover().button()));
    ASSERT_TRUE(recorder.waitFor(plainSignIn));

    // An https site may be let in as a sign-in host, after one more question
    // that names it; nothing is added without the answer.
    window->setHome(address("/secure"));
    window->load(address("/secure"));
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown() && gtk_widget_get_visible(window->cover().trustButton()); }));
    EXPECT_EQ(window->cover().state(), ui::CoverView::State::SignIn);
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(window->cover().trustButton())), std::string("Sign In Here"));
    corvala::testing::screenshot("home-sent-to-sign-in");
    window->cover().trust();
    EXPECT_EQ(answerDialog("Sign in at localhost in Corvala?", GTK_RESPONSE_CANCEL), "ok");
    EXPECT_TRUE(owner->signInHostsAdded.empty()) << "cancelled: nothing added";
    EXPECT_EQ(provider.hits("/authorize"), 0);

    window->cover().trust();
    EXPECT_EQ(answerDialog("Sign in at localhost in Corvala?", GTK_RESPONSE_ACCEPT), "ok");
    EXPECT_EQ(owner->signInHostsAdded, std::vector<std::string> { "https://localhost:" + std::to_string(provider.port()) + "/" });
    ASSERT_TRUE(waitForPage(window->webView(), secureSignIn)) << "and the sign-in goes on in the window";
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_EQ(evaluate(window->webView(), "document.title"), "Identity Provider");
    EXPECT_EQ(recorder.opened(), std::vector<std::string> { plainSignIn });

    // An owner that keeps no sign-in hosts (local mode) offers the browser alone.
    owner->withSignInHosts = false;
    auto local = shownWindow();
    local->setHome(address("/secure"));
    owner->origins.setSignInHosts({});
    local->load(address("/secure"));
    ASSERT_TRUE(runUntil([&] { return local->cover().isShown() && local->cover().state() == ui::CoverView::State::SignIn; }));
    EXPECT_FALSE(gtk_widget_get_visible(local->cover().trustButton()));
}

TEST_F(WebApplications, BlankWindowOpenGivesARelatedWindowWhoseNavigationsAreDecidedAsEver)
{
    server.route("/", "<title>Opener</title>");
    server.route("/second", "<title>Second</title>");
    auto window = openPage("/");

    // window.open('') gives a window the opener writes into.
    userActivation(*window);
    EXPECT_EQ(evaluate(window->webView(),
                  "window.written = window.open(''); if (window.written) { window.written.document.write('<title>Written</title>'); "
                  "window.written.document.close(); } String(window.written !== null)"),
        "true");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    auto written = owner->windows[1];
    EXPECT_EQ(webkit_web_view_get_context(written->webView()), webkit_web_view_get_context(window->webView()));
    ASSERT_TRUE(runUntil([&] { return written->isVisible(); }));
    EXPECT_TRUE(runUntil([&] { return g_strcmp0(gtk_window_get_title(written->window()), "Written") == 0; }));
    EXPECT_FALSE(written->cover().isShown());
    EXPECT_EQ(evaluate(window->webView(), "String(window.written.opener === window)"), "true");

    // window.open('about:blank') gives a window the opener navigates.
    userActivation(*window);
    EXPECT_EQ(evaluate(window->webView(), "window.blank = window.open('about:blank'); String(window.blank !== null)"), "true");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 3; }));
    auto blank = owner->windows[2];
    evaluate(window->webView(), "window.blank.location.href = '/second'; 'ok'");
    ASSERT_TRUE(waitForPage(blank->webView(), server.url("/second")));
    // Its navigations go through the window's rules: a foreign address goes outside.
    evaluate(window->webView(), "window.blank.location.href = '" + foreign("/away") + "'; 'ok'");
    ASSERT_TRUE(recorder.waitFor(foreign("/away")));
    EXPECT_EQ(server.hits("/away"), 0);
    EXPECT_EQ(webkit_web_view_get_uri(blank->webView()), server.url("/second"));
}

TEST_F(WebApplications, APopUpWhoseFirstLoadGoesToTheBrowserCloses)
{
    // An own page opens its sign-in pop-up, which the server sends to a
    // sign-in site that is not among the sign-in hosts: it goes to the
    // browser, and the empty window goes too.
    server.route(
        "/", "<a id='login' href='/login?popup=1' target='_blank'>sign in</a><a id='out' href='" + foreign("/after") + "'>out</a>");
    server.route("/login", redirectTo(foreign("/authorize")));
    auto window = openPage("/");
    userActivation(*window);
    click(window->webView(), "login");
    ASSERT_TRUE(recorder.waitFor(foreign("/authorize")));
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    EXPECT_EQ(owner->windows.size(), 1u);
    EXPECT_NE(owner->closed.front(), window.get());

    // A window that has shown its page stays when a link of it goes out.
    userActivation(*window);
    click(window->webView(), "out");
    ASSERT_TRUE(recorder.waitFor(foreign("/after")));
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(owner->closes, 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WebApplications, AWindowForOneAddressClosesWhenItOnlyDownloadsOrGoesOut)
{
    // As for an address from the command line: a download, or a redirect to
    // another site, leaves no empty window behind.
    server.route("/export.csv", attachment("export.csv", "a,b\n"));
    server.route("/away", redirectTo(foreign("/elsewhere")));
    auto downloading = shownWindow();
    downloading->closeWhenFirstLoadLeaves();
    downloading->load(address("/export.csv"));
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    ASSERT_TRUE(runUntil([&] { return readFile(downloadFolder() / "export.csv") == "a,b\n"; }));

    auto leaving = shownWindow();
    leaving->closeWhenFirstLoadLeaves();
    leaving->load(address("/away"));
    ASSERT_TRUE(recorder.waitFor(foreign("/elsewhere")));
    ASSERT_TRUE(runUntil([&] { return owner->closes == 2; }));
    EXPECT_TRUE(owner->windows.empty());

    // The first window, which the address took from its first page, shows
    // that page instead of closing.
    server.route("/home", "<title>Home</title>");
    for (const char* path : { "/export.csv", "/away" }) {
        auto first = shownWindow();
        first->loadWhenFirstLoadLeaves(address("/home"));
        first->load(address(path));
        EXPECT_TRUE(waitForPage(first->webView(), server.url("/home"))) << path;
        EXPECT_TRUE(first->isVisible()) << path;
        EXPECT_EQ(owner->closes, 2) << path;
    }
}

TEST_F(WebApplications, AWindowOpenedOnlyToDownloadClosesOnceTheDownloadIsHandedOver)
{
    const std::string dump(4096, 'x');
    server.route("/",
        "<a id='link' href='/item.sql.gz' target='_blank'>dump</a>"
        "<form id='form' method='post' action='/export' target='_blank'><input name='table' value='item'></form>");
    server.route("/item.sql.gz", attachment("item.sql.gz", dump));
    server.route("/export", attachment("item.sql.gz", "exported"));
    server.route("/page", "<a id='again' href='/item.sql.gz'>again</a>");
    auto window = openPage("/");
    const fs::path folder = downloadFolder();

    userActivation(*window);
    click(window->webView(), "link");
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    ASSERT_TRUE(runUntil([&] { return readFile(folder / "item.sql.gz") == dump; }));
    EXPECT_EQ(owner->windows.size(), 1u);
    EXPECT_EQ(owner->closed.size(), 1u);
    EXPECT_NE(owner->closed.front(), window.get());
    // The download shows in the bar of the window the link was clicked in.
    ASSERT_TRUE(runUntil([&] { return window->downloadBar().isShown() && window->downloadBar().rowCount() == 1; }));

    // A POST form into a new window, answered as an attachment: the second
    // download keeps its compressed extension whole.
    userActivation(*window);
    evaluate(window->webView(), "document.getElementById('form').submit(); 'ok'");
    ASSERT_TRUE(runUntil([&] { return owner->closes == 2; }));
    ASSERT_TRUE(runUntil([&] { return readFile(folder / "item 2.sql.gz") == "exported"; }));
    EXPECT_FALSE(fs::exists(folder / "item.sql 2.gz"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(runUntil([&] { return window->downloadBar().rowCount() == 2; }));
    corvala::testing::screenshot("download-window-handed-over");

    // A page window that showed a page stays when that page downloads.
    userActivation(*window);
    evaluate(window->webView(), "window.open('/page'); 'ok'");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    auto page = owner->windows[1];
    ASSERT_TRUE(waitForPage(page->webView(), server.url("/page")));
    click(page->webView(), "again");
    ASSERT_TRUE(runUntil([&] { return readFile(folder / "item 3.sql.gz") == dump; }));
    runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(owner->closes, 2);
    EXPECT_TRUE(page->isVisible());
}

TEST_F(WebApplications, APopUpTakesTheSizeItAsksForWithinLimits)
{
    for (const char* path : { "/", "/sized", "/tiny", "/huge", "/unsized", "/wide" })
        server.route(path, "<title>Page</title>");
    auto window = openPage("/");
    gtk_window_move(window->window(), 100, 120);
    int openerWidth = 0, openerHeight = 0;
    gtk_window_get_size(window->window(), &openerWidth, &openerHeight);
    GdkRectangle area {};
    gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
    ASSERT_GT(area.width, 900);

    struct Row {
        const char* path;
        const char* features;
        int width;
        int height;
    };
    const std::vector<Row> rows {
        { "/sized", "width=750,height=500", 750, 500 },
        { "/tiny", "width=200,height=100", 480, 400 },
        { "/huge", "width=9000,height=9000", area.width, area.height },
        { "/unsized", "", openerWidth, openerHeight },
        { "/wide", "width=900", 900, openerHeight },
    };
    for (const Row& row : rows) {
        userActivation(*window);
        evaluate(window->webView(), std::string("window.open('") + row.path + "', '', '" + row.features + "'); 'ok'");
        ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; })) << row.path;
        auto popup = owner->windows.back();
        ASSERT_TRUE(waitForPage(popup->webView(), server.url(row.path))) << row.path;
        ASSERT_TRUE(runUntil([&] { return popup->isVisible(); })) << row.path;
        // A window is never narrower than what its content needs (its bars may
        // need more than the smallest window), whatever was asked.
        GtkRequisition least {};
        gtk_widget_get_preferred_size(GTK_WIDGET(popup->window()), &least, nullptr);
        EXPECT_TRUE(hasSize(popup->window(), std::max(row.width, least.width), std::max(row.height, least.height)))
            << row.path << ": " << sizeOf(popup->window()) << ", content needs " << least.width << "x" << least.height;
        // It stands beside its opener, as before.
        EXPECT_TRUE(runUntil([&] {
            int x = 0, y = 0;
            gtk_window_get_position(popup->window(), &x, &y);
            return x == 124 && y == 144;
        })) << row.path;
        if (std::string(row.path) == "/sized")
            corvala::testing::screenshot("sized-pop-up");
        popup->close();
        ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 1; }));
    }
}

TEST_F(WebApplications, APopUpsPageGetsTheInnerSizeItAsksForBelowTheWindowsBars)
{
    for (const char* path : { "/", "/sized", "/tiny" })
        server.route(path, "<title>Page</title>");
    // Each window has a bar above its page, as the menu bar is in Corvala's.
    constexpr int bar = 25;
    owner->barHeight = bar;
    auto window = openPage("/");
    struct Row {
        const char* path;
        const char* features;
        int width;
        int height;
        int pageHeight;
    };
    // The limits are the whole window's: a tiny request gets the smallest
    // window, whose page is that much smaller than the window.
    for (const Row& row : std::initializer_list<Row> {
             { "/sized", "width=600,height=450", 600, 450 + bar, 450 },
             { "/tiny", "width=200,height=100", 480, 400, 400 - bar },
         }) {
        userActivation(*window);
        evaluate(window->webView(), std::string("window.open('") + row.path + "', '', '" + row.features + "'); 'ok'");
        ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; })) << row.path;
        auto popup = owner->windows.back();
        ASSERT_TRUE(waitForPage(popup->webView(), server.url(row.path))) << row.path;
        ASSERT_TRUE(runUntil([&] { return popup->isVisible(); })) << row.path;
        // The window is never narrower than what its content needs.
        GtkRequisition least {};
        gtk_widget_get_preferred_size(GTK_WIDGET(popup->window()), &least, nullptr);
        const int width = std::max(row.width, least.width);
        const std::string page = std::to_string(width) + "x" + std::to_string(row.pageHeight);
        EXPECT_TRUE(runUntil([&] { return evaluate(popup->webView(), "innerWidth + 'x' + innerHeight") == page; }))
            << row.path << ": the page has " << evaluate(popup->webView(), "innerWidth + 'x' + innerHeight") << ", not " << page;
        EXPECT_TRUE(hasSize(popup->window(), width, row.height)) << row.path << ": " << sizeOf(popup->window());
        popup->close();
        ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 1; }));
    }
}

TEST_F(WebApplications, MiddleAndControlClicksOpenOwnLinksInANewWindowAndForeignOnesOutside)
{
    server.route("/",
        "<body style='margin:0'><p><a id='own' href='/next' style='font-size:40px'>own</a></p>"
        "<p><a id='far' href='"
            + foreign("/far") + "' style='font-size:40px'>far</a></p></body>");
    server.route("/next", "<title>Next</title>");
    auto window = openPage("/");
    gtk_window_move(window->window(), 100, 120);
    gtk_window_resize(window->window(), 820, 640);
    ASSERT_TRUE(runUntil([&] { return hasSize(window->window(), 820, 640); }));

    clickWithMouse(window->webView(), "own", 2, GdkModifierType(0));
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    auto middle = owner->windows[1];
    ASSERT_TRUE(waitForPage(middle->webView(), server.url("/next")));
    ASSERT_TRUE(runUntil([&] { return middle->isVisible(); }));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));
    // It stands beside the window it came from, at that window's size.
    EXPECT_TRUE(runUntil([&] {
        int x = 0, y = 0;
        gtk_window_get_position(middle->window(), &x, &y);
        return x == 124 && y == 144 && hasSize(middle->window(), 820, 640);
    })) << sizeOf(middle->window());

    clickWithMouse(window->webView(), "own", 1, GDK_CONTROL_MASK);
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 3; }));
    ASSERT_TRUE(waitForPage(owner->windows[2]->webView(), server.url("/next")));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));

    // A foreign link goes to the default application, as a plain click does.
    clickWithMouse(window->webView(), "far", 2, GdkModifierType(0));
    ASSERT_TRUE(recorder.waitFor(foreign("/far")));
    clickWithMouse(window->webView(), "far", 1, GDK_CONTROL_MASK);
    ASSERT_TRUE(runUntil([&] { return recorder.opened().size() == 2; }));
    EXPECT_EQ(owner->windows.size(), 3u);
    EXPECT_EQ(server.hits("/far"), 0);

    // A plain click stays in the window.
    clickWithMouse(window->webView(), "own", 1, GdkModifierType(0));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/next")));
    EXPECT_EQ(owner->windows.size(), 3u);
}

} // namespace
