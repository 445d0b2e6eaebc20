/*
 * Checks where a browser window's navigations end up: in the window, in a new window, in the
 * download directory, with the desktop's default application, or on the cover that reports a
 * problem. Pages come from a local server whose hit counts show which addresses were really
 * requested, while the recorder lists what was handed outside and the owner keeps the windows and
 * counts their closes. Loads and clicks finish later, so the tests wait for a visible result;
 * where nothing should happen, they wait for a later marker or a short time first. Tests for
 * failing loads put an owner for a closed port in place before they make the window.
 */
#include "tests/support/SetNetwork.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;
using corvala::ui::CoverView;

namespace {

class Navigation : public BrowserTest {
protected:
    // The click is made by script, which the engine does not take for a user's gesture; tests that
    // open windows call userActivation first. The final 'ok' gives evaluate a plain value to
    // return. The id is put between single quotes and must hold none.
    void click(WebKitWebView* webView, const std::string& id) { evaluate(webView, "document.getElementById('" + id + "').click(); 'ok'"); }

    // GoogleTest builds a new fixture for each test, so every test starts with an empty list of
    // its own.
    OpenRecorder recorder;
};

TEST_F(Navigation, OwnLinksStayForeignOnesGoToTheDefaultApplication)
{
    server.route("/",
        "<a id='own' href='/next'>own</a><a id='web' href='" + foreign("/outside")
            + "'>web</a>"
              "<a id='mail' href='mailto:someone@example.org'>mail</a><a id='file' href='file:///etc/hostname'>file</a>"
              "<a id='smb' href='smb://server/share'>smb</a><a id='blank' href='about:blank#x'>blank</a>");
    server.route("/next", "<title>Next</title>");
    auto window = openPage("/");

    click(window->webView(), "web");
    ASSERT_TRUE(recorder.waitFor(foreign("/outside")));
    // A foreign address reaches this same server, as the foreign download further down shows, so a
    // count of zero means that the page was not requested at all.
    EXPECT_EQ(server.hits("/outside"), 0);
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));

    // Refused schemes open nothing: the mail link after them is the first and only other thing opened.
    click(window->webView(), "file");
    click(window->webView(), "smb");
    click(window->webView(), "mail");
    ASSERT_TRUE(recorder.waitFor("mailto:someone@example.org"));
    EXPECT_EQ(recorder.opened(), (std::vector<std::string> { foreign("/outside"), "mailto:someone@example.org" }));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));
    EXPECT_FALSE(window->cover().isShown());

    click(window->webView(), "own");
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/next")));
    // Still the two from before: following an own link hands nothing outside.
    EXPECT_EQ(recorder.opened().size(), 2u);

    // Open in Browser hands the page's own address to the default browser.
    g_action_group_activate_action(window->actions(), "open-in-browser", nullptr);
    ASSERT_TRUE(recorder.waitFor(server.url("/next")));
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/next"));
}

TEST_F(Navigation, ForeignFrameIsCancelledAndOpensNothing)
{
    // Each frame that runs this script reports its own path to the parent, so window.loaded lists
    // the frames that really loaded.
    const std::string reporter = "<script>parent.postMessage(location.pathname, '*');</script>";
    server.route("/frame", reporter);
    server.route("/foreign-frame", reporter);
    server.route("/",
        "<script>window.loaded = [];"
        "addEventListener('message', function (e) { window.loaded.push(e.data); });</script>"
        "<iframe src='"
            + foreign("/foreign-frame") + "'></iframe><iframe id='own' src='/frame'></iframe>");
    auto window = openPage("/");
    // The foreign frame comes first in the page, and the comparison is with the whole list: had it
    // loaded too, the list would hold "/foreign-frame" as well and never equal "/frame".
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "window.loaded.join(',')") == "/frame"; }));
    // A scripted navigation of the main frame to a foreign address goes outside; it is
    // the marker that anything the frame would have opened has been opened by now.
    evaluate(window->webView(), "setTimeout(function () { location.href = '" + foreign("/scripted") + "'; }, 0); 'ok'");
    // The zero timeout lets evaluate return its 'ok' before the page starts to navigate.
    ASSERT_TRUE(recorder.waitFor(foreign("/scripted")));
    EXPECT_EQ(recorder.opened(), std::vector<std::string> { foreign("/scripted") });
    // Checked again after the marker, in case the foreign frame reported late.
    EXPECT_EQ(evaluate(window->webView(), "window.loaded.join(',')"), "/frame");
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));
    EXPECT_FALSE(window->cover().isShown());
}

TEST_F(Navigation, PageWindowsOnOwnAddressesAreRegisteredAndOffset)
{
    server.route("/",
        "<a id='blank' href='/popup' target='_blank'>new</a>"
        "<a id='foreign' href='"
            + foreign("/away") + "' target='_blank'>away</a>");
    server.route("/popup", "<title>Popup</title>");
    server.route("/opened", "<title>Opened</title>");
    auto window = openPage("/");
    // A known position makes the new window's offset exact. The move takes effect later, so the
    // test waits until GTK reports it; a popup opened sooner could be placed beside the old
    // position.
    gtk_window_move(window->window(), 100, 120);
    ASSERT_TRUE(runUntil([&] {
        int x = 0, y = 0;
        gtk_window_get_position(window->window(), &x, &y);
        return x == 100 && y == 120;
    }));

    // The engine blocks windows that a page opens without a user's gesture, so each opening below
    // gets its own activation.
    userActivation(*window);
    click(window->webView(), "blank");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    auto popup = owner->windows[1];
    ASSERT_TRUE(waitForPage(popup->webView(), server.url("/popup")));
    ASSERT_TRUE(runUntil([&] { return popup->isVisible(); }));
    EXPECT_FALSE(popup->cover().isShown());
    // A shared web context keeps both windows in one set of engine settings and processes.
    EXPECT_EQ(webkit_web_view_get_context(popup->webView()), webkit_web_view_get_context(window->webView()));
    ASSERT_TRUE(runUntil([&] {
        int x = 0, y = 0;
        gtk_window_get_position(popup->window(), &x, &y);
        // The new window stands 24 pixels right of and below its opener: 100 + 24 = 124 and 120 +
        // 24 = 144.
        return x == 124 && y == 144;
    }));
    int width = 0, height = 0, popupWidth = 0, popupHeight = 0;
    gtk_window_get_size(window->window(), &width, &height);
    gtk_window_get_size(popup->window(), &popupWidth, &popupHeight);
    EXPECT_EQ(popupWidth, width);
    EXPECT_EQ(popupHeight, height);

    userActivation(*window);
    evaluate(window->webView(), "window.open('/opened'); 'ok'");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 3; }));
    ASSERT_TRUE(waitForPage(owner->windows[2]->webView(), server.url("/opened")));

    // Foreign addresses make no window; they go outside.
    userActivation(*window);
    click(window->webView(), "foreign");
    ASSERT_TRUE(recorder.waitFor(foreign("/away")));
    userActivation(*window);
    evaluate(window->webView(), "window.open('" + foreign("/opened-away") + "'); 'ok'");
    ASSERT_TRUE(recorder.waitFor(foreign("/opened-away")));
    EXPECT_EQ(owner->windows.size(), 3u);
    // Counts can't be negative, so a sum of zero means that neither address was requested.
    EXPECT_EQ(server.hits("/away") + server.hits("/opened-away"), 0);

    // A page's close closes its window and tells the owner once.
    AppWindow* opened = owner->windows[2].get();
    evaluate(owner->windows[2]->webView(), "window.close(); 'ok'");
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    // The pointer was taken before the close and is only compared here. The owner has dropped the
    // window from its list, so it must not be followed any more.
    EXPECT_EQ(owner->closed, std::vector<AppWindow*> { opened });
    EXPECT_EQ(owner->windows.size(), 2u);
    // Time for a second notice, which would raise the count to 2.
    runFor(std::chrono::milliseconds(100));
    EXPECT_EQ(owner->closes, 1);

    // A close from the program's side reaches the owner by the same count as one from the page.
    window->close();
    ASSERT_TRUE(runUntil([&] { return owner->closes == 2; }));
    EXPECT_FALSE(window->isVisible());
}

// The web processes this test program runs (they are its descendants,
// started through the sandbox).
int webProcesses()
{
    // One pass over /proc notes each process's parent and name; a walk down from this process then
    // counts the matching names. Going by descent keeps the web processes of other programs on the
    // computer out of the count.
    std::map<int, std::vector<int>> children;
    std::map<int, std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        // /proc also holds entries that are not processes; only all-digit names are process ids.
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        g_autofree char* stat = nullptr;
        // A process may end between the listing and this read, and is then left out.
        if (!g_file_get_contents((entry.path() / "stat").c_str(), &stat, nullptr, nullptr))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const std::string text = stat;
        // The first "(" and the last ")" enclose the name whatever it holds: "42 (a) b) S 7" gives
        // the name "a) b".
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        int parent = 0;
        // close + 2 skips the parenthesis and the space after it. In "42 (a) b) S 7" the scan
        // starts at "S 7", passes over the state letter and reads 7 as the parent.
        if (std::sscanf(text.c_str() + close + 2, "%*c %d", &parent) != 1)
            continue;
        children[parent].push_back(std::stoi(pid));
        names[std::stoi(pid)] = text.substr(open + 1, close - open - 1);
    }
    int count = 0;
    // The list of processes still to visit starts with this one and takes in the children of each
    // process visited, so processes started through helpers at any depth are reached.
    std::vector<int> todo { static_cast<int>(getpid()) };
    while (!todo.empty()) {
        const int pid = todo.back();
        todo.pop_back();
        // Linux keeps only the first 15 characters of a process name, so "WebKitWebProcess" shows
        // up without its last letter. Writing the name out in full here would count nothing.
        count += names[pid].starts_with("WebKitWebProces") ? 1 : 0;
        for (int child : children[pid])
            todo.push_back(child);
    }
    return count;
}

TEST_F(Navigation, TargetBlankLinksGetAProcessOfTheirOwnOpenerLinksAndWindowOpenShareTheOpeners)
{
    // "_BLANK" and "Opener" are written in unusual case on purpose of the check: HTML compares
    // both without regard to case. The third link carries both rel words at once.
    server.route("/",
        "<a id='apart' href='/apart' target='_blank'>report</a>"
        "<a id='related' href='/related' target='_BLANK' rel='Opener'>related</a>"
        "<a id='neither' href='/neither' target='_blank' rel='opener noopener'>neither</a>");
    for (const char* path : { "/apart", "/related", "/neither", "/opened" })
        server.route(path, "<title>Opened</title>");
    auto window = openPage("/");
    // The later counts are relative to this one, so the test does not depend on how many processes
    // the engine starts with. With 1 here, the expected totals are 2 after the first link, 2 after
    // the related link and window.open, and 3 after the last.
    const int before = webProcesses();
    // Shows that the counting works at all: if it found none, the differences below would mean
    // nothing.
    ASSERT_GE(before, 1);

    // A target=_blank link's page has no opener: it runs apart, in a window
    // the page opened all the same (beside its opener, counted as a page's).
    userActivation(*window);
    click(window->webView(), "apart");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 2; }));
    auto apart = owner->windows[1];
    ASSERT_TRUE(waitForPage(apart->webView(), server.url("/apart")));
    // The old and the new page may be ready before the process list has settled, so the count is
    // awaited and not read once.
    ASSERT_TRUE(runUntil([&] { return webProcesses() == before + 1; })) << webProcesses();
    EXPECT_EQ(evaluate(apart->webView(), "String(window.opener)"), "null");
    EXPECT_EQ(webkit_web_view_get_context(apart->webView()), webkit_web_view_get_context(window->webView()));

    // rel="opener" asks for the opener, which only a related view can give.
    userActivation(*window);
    click(window->webView(), "related");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 3; }));
    ASSERT_TRUE(waitForPage(owner->windows[2]->webView(), server.url("/related")));
    // Reading the opener's path works because both pages have the same origin; a missing opener
    // would give "none".
    EXPECT_EQ(evaluate(owner->windows[2]->webView(), "window.opener ? window.opener.location.pathname : 'none'"), "/");

    // window.open's window may be scripted by its opener.
    userActivation(*window);
    evaluate(window->webView(), "window.opened = window.open('/opened'); 'ok'");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 4; }));
    ASSERT_TRUE(waitForPage(owner->windows[3]->webView(), server.url("/opened")));
    EXPECT_EQ(evaluate(window->webView(), "window.opened.document.title"), "Opened");
    // Still one more than at the start: that one belongs to the first link, while the related page
    // and the window.open page run in the opener's process.
    EXPECT_EQ(webProcesses(), before + 1);

    // noopener outweighs opener.
    userActivation(*window);
    click(window->webView(), "neither");
    ASSERT_TRUE(runUntil([&] { return owner->windows.size() == 5; }));
    ASSERT_TRUE(waitForPage(owner->windows[4]->webView(), server.url("/neither")));
    ASSERT_TRUE(runUntil([&] { return webProcesses() == before + 2; })) << webProcesses();
}

TEST_F(Navigation, OwnNewWindowWithoutMakeWindowGoesOutside)
{
    // Set before the window is made. Without a way to make windows, even an own address has to go
    // outside.
    owner->withMakeWindow = false;
    server.route("/", "<a id='blank' href='/popup' target='_blank'>new</a>");
    auto window = openPage("/");
    userActivation(*window);
    click(window->webView(), "blank");
    ASSERT_TRUE(recorder.waitFor(server.url("/popup")));
    // Only the opener is left in the list, so no empty window was registered on the way.
    EXPECT_EQ(owner->windows.size(), 1u);
}

TEST_F(Navigation, AttachmentsDownloadInlineShows)
{
    // GLib returns null when no download directory is known, so the test's environment has to
    // provide one.
    const std::filesystem::path downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    server.route(
        "/", "<a id='dl' href='" + foreign("/attribute.txt") + "' download>dl</a><a id='own' href='/own.txt' download='mine.txt'>own</a>");
    // Linked from the page by its foreign address, yet served by this server.
    server.route("/attribute.txt", LocalServer::Response { "by attribute", "text/plain" });
    server.route("/own.txt", LocalServer::Response { "own by attribute", "text/plain" });
    server.route(
        "/lower", LocalServer::Response { "lower", "text/plain", { { "Content-Disposition", "attachment; filename=\"lower.txt\"" } } });
    // The disposition's type is in capitals and the file name is unquoted; both are valid in the
    // header.
    server.route(
        "/upper", LocalServer::Response { "upper", "text/plain", { { "Content-Disposition", "ATTACHMENT; filename=upper.txt" } } });
    server.route(
        "/inline", LocalServer::Response { "shown inline", "text/plain", { { "Content-Disposition", "inline; filename=inline.txt" } } });
    auto window = openPage("/");

    window->load(address("/lower"));
    // Comparing the whole content keeps the wait going while the file is missing or only partly
    // written.
    ASSERT_TRUE(runUntil([&] { return readFile(downloads / "lower.txt") == "lower"; }));
    window->load(address("/upper"));
    ASSERT_TRUE(runUntil([&] { return readFile(downloads / "upper.txt") == "upper"; }));
    EXPECT_FALSE(window->cover().isShown());

    // Tables, calendars and cards are files, though the engine could show them as text.
    for (const auto& file : { std::pair { "/export.csv", "text/csv" }, std::pair { "/meeting.ics", "text/calendar" },
             std::pair { "/card.vcf", "text/vcard" } }) {
        // Each body names its type, so a file can't pass for another one: "/export.csv" must end
        // up as "export.csv", without the slash, holding "file of text/csv".
        const std::string path = file.first;
        const std::string body = std::string("file of ") + file.second;
        server.route(path, LocalServer::Response { body, file.second });
        window->load(address(path));
        ASSERT_TRUE(runUntil([&] { return readFile(downloads / path.substr(1)) == body; })) << path;
    }
    // None of these downloads replaced the page from which they were started.
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));

    window->load(address("/inline"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/inline")));
    EXPECT_EQ(evaluate(window->webView(), "document.body.innerText"), "shown inline");
    EXPECT_FALSE(std::filesystem::exists(downloads / "inline.txt"));

    // A link with a download attribute downloads, even to a foreign address.
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    click(window->webView(), "dl");
    ASSERT_TRUE(runUntil([&] { return readFile(downloads / "attribute.txt") == "by attribute"; }));
    click(window->webView(), "own");
    // The attribute's value names the file: the address ends in own.txt, but mine.txt is saved.
    ASSERT_TRUE(runUntil([&] { return readFile(downloads / "mine.txt") == "own by attribute"; }));
    // (Finished downloads may show their folder; no address went outside.)
    for (const std::string& opened : recorder.opened())
        EXPECT_EQ(opened.rfind("http", 0), std::string::npos) << opened;
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), server.url("/"));

    // A download click that the page cancels leaves nothing behind: a plain
    // link to the same address afterwards is shown, not downloaded.
    server.route("/twice",
        "<a id='cancelled' href='/again.txt' download onclick='event.preventDefault()'>x</a><a id='plain' href='/again.txt'>y</a>");
    server.route("/again.txt", LocalServer::Response { "shown again", "text/plain" });
    window->load(address("/twice"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/twice")));
    click(window->webView(), "cancelled");
    // The cancelled click should cause no request, so there is only time to let pass before the
    // hits are read.
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.hits("/again.txt"), 0);
    click(window->webView(), "plain");
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/again.txt")));
    EXPECT_EQ(evaluate(window->webView(), "document.body.innerText"), "shown again");
    // Being shown is not enough; the plain link must leave no file either.
    EXPECT_FALSE(std::filesystem::exists(downloads / "again.txt"));
}

// WebKit hands over some addresses with characters that RFC 3986 would have
// escaped; the application's own are still its own, and foreign ones still
// go outside.
TEST_F(Navigation, OwnAddressesWithCharactersWebKitLeavesLiteralLoad)
{
    server.route("/",
        "<script>window.loaded = [];"
        "addEventListener('message', function (e) { window.loaded.push(e.data); });</script>"
        "<a id='pipe' href='/x?q=a|b'>pipe</a><a id='brackets' href='/list?where[0][val]=pear'>brackets</a>"
        "<a id='foreign' href='"
            + foreign("/away?q=a|b")
            + "'>away</a><iframe src=\"data:text/html,<script>parent.postMessage('data-frame', '*')</script>\"></iframe>");
    // The server's routes and hit counts go by the path alone: "/x?q=a|b" is answered by "/x" and
    // counted there.
    server.route("/x", "<title>X</title>");
    server.route("/list", "<title>List</title>");
    auto window = openPage("/");
    // The frame's own report shows that a data: frame is let through, unlike a frame with a
    // foreign address.
    ASSERT_TRUE(runUntil([&] { return evaluate(window->webView(), "window.loaded.join(',')") == "data-frame"; }));

    userActivation(*window);
    click(window->webView(), "foreign");
    // The address handed outside has its "|" escaped as %7C, while the own address below keeps the
    // character as it is.
    ASSERT_TRUE(recorder.waitFor(foreign("/away?q=a%7Cb")));
    EXPECT_EQ(server.hits("/away"), 0);

    click(window->webView(), "pipe");
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/x?q=a|b")));
    EXPECT_EQ(server.hits("/x"), 1);
    // The query arrives unchanged in the page, so an own address is not rewritten on its way.
    EXPECT_EQ(evaluate(window->webView(), "new URLSearchParams(location.search).get('q')"), "a|b");

    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    click(window->webView(), "brackets");
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/list?where[0][val]=pear")));
    EXPECT_EQ(server.hits("/list"), 1);
    EXPECT_EQ(evaluate(window->webView(), "location.search"), "?where[0][val]=pear");
    EXPECT_FALSE(window->cover().isShown());
    // Only the foreign link went outside; neither own address was mistaken for one.
    EXPECT_EQ(recorder.opened(), std::vector<std::string> { foreign("/away?q=a%7Cb") });
}

TEST_F(Navigation, RefusedConnectionShowsTheProblemAndTryAgainLoadsIt)
{
    const unsigned port = LocalServer::closedPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/start";
    // The owner is replaced before the window is made, so that an address on the closed port
    // counts as the application's own and its failure is shown on the cover.
    owner = std::make_shared<Owner>(port);
    auto window = shownWindow();
    window->load(*URL::parse(url));
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown() && window->cover().state() == CoverView::State::Problem; }));
    const std::string text = window->cover().text();
    // rfind with position 0 looks only at the very start, so the result is 0 only when the text
    // begins with this line.
    EXPECT_EQ(text.rfind("127.0.0.1 cannot be reached.\n", 0), 0u) << text;
    // Some explanation must follow the first line; its wording is left open.
    EXPECT_GT(text.size(), std::string("127.0.0.1 cannot be reached.\n").size()) << text;
    EXPECT_TRUE(window->cover().isButtonShown());

    // The server comes up on that port; Try Again loads the same address.
    LocalServer late(port);
    // The route is in place before the button is pressed, so the first request already finds the
    // page.
    late.route("/start", "<title>Up</title>");
    gtk_button_clicked(GTK_BUTTON(window->cover().button()));
    // The cover goes as soon as the new attempt starts, not when the page has arrived.
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(waitForPage(window->webView(), url));
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_EQ(late.hits("/start"), 1);
}

TEST_F(Navigation, OfflineCoverSaysSoAndLoadsByItselfWhenTheNetworkIsBack)
{
    const unsigned port = LocalServer::closedPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/start";
    const std::string offline = "This computer is offline\nCorvala tries 127.0.0.1 again as soon as the network is back.";
    auto network = std::make_shared<corvala::testing::SetNetwork>();
    // Makes a window whose load has failed, with a new owner each time: the mode and the network
    // are set on the owner before the window is made. It returns once the cover shows the problem.
    const auto failedLoad = [&](OwnOrigins::Mode mode) {
        owner = std::make_shared<Owner>(port);
        owner->mode = mode;
        owner->network = network;
        auto window = shownWindow();
        window->load(*URL::parse(url));
        EXPECT_TRUE(runUntil([&] { return window->cover().isShown() && window->cover().state() == CoverView::State::Problem; }));
        return window;
    };

    // Hosted, with the network there: the service itself is down, and only
    // Try Again loads it again.
    auto online = failedLoad(OwnOrigins::Mode::Hosted);
    EXPECT_EQ(online->cover().text().rfind("127.0.0.1 cannot be reached.\n", 0), 0u) << online->cover().text();
    // The network goes and comes back. This window failed while the network was there, so the
    // change must not start a load.
    network->set(false);
    network->set(true);
    EXPECT_TRUE(online->cover().isShown());
    // Closed before the network is switched for the next case, which then has only its own window
    // to look at.
    online->close();

    // Local mode's server is on this computer: never offline.
    network->set(false);
    auto local = failedLoad(OwnOrigins::Mode::Local);
    EXPECT_EQ(local->cover().text().rfind("127.0.0.1 cannot be reached.\n", 0), 0u) << local->cover().text();
    // The same change that reloads a hosted window further down leaves this one on its cover.
    network->set(true);
    EXPECT_TRUE(local->cover().isShown());
    local->close();

    // Hosted while offline: the cover says so, keeps Try Again, and waits
    // through a change that leaves the computer offline.
    network->set(false);
    auto window = failedLoad(OwnOrigins::Mode::Hosted);
    EXPECT_EQ(window->cover().text(), offline);
    EXPECT_TRUE(window->cover().isButtonShown());
    screenshot("cover-offline");
    // Reports "offline" a second time, so that a notice without the network being back is covered
    // too.
    network->set(false);
    EXPECT_TRUE(window->cover().isShown());

    // The network comes back, and with it the service: the window loads the
    // address without Try Again, once.
    LocalServer late(port);
    late.route("/start", "<title>Up</title>");
    // The server is already listening, because the load starts within this call: the next line
    // finds the cover gone without waiting.
    network->set(true);
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(waitForPage(window->webView(), url));
    EXPECT_EQ(late.hits("/start"), 1);
    // The window waits for the network only while its offline cover is up. After a successful
    // load, another drop and return must not fetch the page again, so the hits stay at 1.
    network->set(false);
    network->set(true);
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_EQ(late.hits("/start"), 1);
    EXPECT_EQ(webkit_web_view_get_uri(window->webView()), url);
}

TEST_F(Navigation, TryAgainAfterTheWindowClosedDoesNothing)
{
    const unsigned port = LocalServer::closedPort();
    owner = std::make_shared<Owner>(port);
    auto window = shownWindow();
    window->load(*URL::parse("http://127.0.0.1:" + std::to_string(port) + "/"));
    ASSERT_TRUE(runUntil([&] { return window->cover().isButtonShown(); }));
    // The test's own pointer keeps the window object alive after the close, so that tryAgain can
    // still be called on its cover.
    window->close();
    ASSERT_TRUE(runUntil([&] { return owner->closes == 1; }));
    LocalServer late(port);
    late.route("/", "<title>Up</title>");
    // Called on the cover directly, since the closed window offers no button to press. The server
    // is up by now, so that any load would be counted.
    window->cover().tryAgain();
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(late.hits("/"), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Navigation, KilledWebProcessReloadsOnceThenShowsTheProblem)
{
    // Not cached, so that every reload reaches the server.
    server.route("/", LocalServer::Response { "<title>Alive</title>", "text/html", { { "Cache-Control", "no-store" } } });
    auto window = openPage("/");
    // Opening the page has already made a request, so the counts are taken from here. With 1 at
    // this point, the reload after the first kill makes 2, the second kill leaves 2, and Try Again
    // makes 3.
    const int before = server.hits("/");
    webkit_web_view_terminate_web_process(window->webView());
    ASSERT_TRUE(runUntil([&] { return server.hits("/") == before + 1; }));
    // The reloaded page has to be there before the second kill, so that the kill hits the new
    // process and not a load still under way.
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    EXPECT_FALSE(window->cover().isShown());

    webkit_web_view_terminate_web_process(window->webView());
    ASSERT_TRUE(runUntil([&] { return window->cover().isShown(); }));
    EXPECT_EQ(window->cover().state(), CoverView::State::Problem);
    EXPECT_TRUE(window->cover().isButtonShown());
    // The second kill only brings up the cover; a reload each time would never end for a page that
    // keeps bringing its process down.
    EXPECT_EQ(server.hits("/"), before + 1);

    gtk_button_clicked(GTK_BUTTON(window->cover().button()));
    EXPECT_FALSE(window->cover().isShown());
    ASSERT_TRUE(runUntil([&] { return server.hits("/") == before + 2; }));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
}

TEST_F(Navigation, AnAddressOnAPortTheEngineBlocksSaysSoWithTryAgain)
{
    // WebKit shows an empty page for such a port and reports nothing.
    auto window = shownWindow();
    // The cover is checked right after the call, without a wait: the window must recognise the
    // port itself, since no failure will arrive from the engine.
    window->load(*URL::parse("http://127.0.0.1:6000/"));
    ASSERT_TRUE(window->cover().isShown());
    EXPECT_EQ(window->cover().state(), CoverView::State::Problem);
    EXPECT_EQ(window->cover().text(), "127.0.0.1 cannot be reached: the port is not allowed");
    EXPECT_TRUE(window->cover().isButtonShown());
    // Try Again asks again, and says the same.
    window->cover().tryAgain();
    // Shown again at once, so repeating the attempt does not leave the user with an empty page.
    EXPECT_TRUE(window->cover().isShown());
    EXPECT_EQ(window->cover().text(), "127.0.0.1 cannot be reached: the port is not allowed");
    // Any other port loads as ever.
    window->load(address("/"));
    // An allowed address takes the cover away as soon as its load starts, so the blocked port
    // leaves nothing behind in the window.
    EXPECT_FALSE(window->cover().isShown());
}

} // namespace
