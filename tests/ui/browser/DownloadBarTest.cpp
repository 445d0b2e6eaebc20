/*
 * Runs real downloads through a browser window and checks what the download bar, the Downloads
 * window, the disk and a screen reader have to say about them. A small HTTP server holds responses
 * back half sent or unanswered, so that a test can look at a running download for as long as it
 * likes and then let it end; quick attachments come from the fixture's ordinary server instead.
 * Helpers walk the widget tree for labels, buttons and rows, and clicks go through the X server.
 * The server and the interface share the main loop, so nothing moves on until a test runs it, and
 * results are waited for rather than read at once.
 */
#include "tests/support/gui/Screenshot.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include "core/browser/DownloadText.h"
#include "ui/base/Accessibility.h"
#include "ui/browser/DownloadBar.h"
#include "ui/browser/Downloads.h"
#include "ui/browser/DownloadsWindow.h"

#include <gdk/gdkx.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;

namespace {

namespace fs = std::filesystem;

fs::path downloadFolder()
{
    // tests/gui-run.sh gives every test a download folder of its own.
    return g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
}

// Serves downloads that stop halfway until the test lets each go on: a
// named file with a size ("/big"), and one without ("/stream").
class SlowServer {
    // Carries one request from the accept to the end of its asynchronous read. It lives on the
    // heap because the buffer must outlast the function that starts the read, and it holds its own
    // reference to the connection, which would otherwise be closed once the signal handler
    // returns.
    struct Exchange {
        SlowServer* server;
        GObjectPtr<GSocketConnection> connection;
        char request[4096];
    };

public:
    SlowServer()
    {
        m_service = GObjectPtr<GSocketService>::adopt(g_socket_service_new());
        g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        // Port 0 lets the system choose a free port, so tests that run side by side do not
        // collide. The chosen port is read back from the bound address.
        g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, 0);
        g_autoptr(GSocketAddress) bound = nullptr;
        EXPECT_TRUE(g_socket_listener_add_address(
            G_SOCKET_LISTENER(m_service.get()), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound, nullptr));
        m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        // The handler keeps a plain pointer to this object, so the server must stay at its address
        // and outlive the service's signals.
        g_signal_connect(m_service.get(), "incoming", G_CALLBACK(incoming), this);
        g_socket_service_start(m_service.get());
    }
    ~SlowServer()
    {
        // Connections that a test never finished or released are closed here, so that the
        // browser's side sees an end instead of waiting for more.
        for (auto& [path, connection] : m_open)
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        for (auto& connection : m_held)
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        g_socket_service_stop(m_service.get());
        g_socket_listener_close(G_SOCKET_LISTENER(m_service.get()));
    }
    unsigned port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // True from the moment the first part has been sent until finish() takes the connection away.
    bool answered(const std::string& path) const { return m_open.contains(path); }

    // Sends the rest of the body and ends the response.
    void finish(const std::string& path)
    {
        auto it = m_open.find(path);
        if (it == m_open.end())
            return;
        // The lengths complete what answer() sent: 3400000 - 1200000 = 2200000 bytes for "/big",
        // which then matches its Content-Length, and 30000 more for "/stream", which makes 80000
        // with the first 50000.
        const std::string rest(path == "/big" ? bigSize - firstPart : 30000, 'y');
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(it->second.get()));
        g_output_stream_write_all(out, rest.data(), rest.size(), nullptr, nullptr, nullptr);
        // For "/stream" the close is the end of the body, because that response named no length.
        // The entry is erased after it, so a second finish() for the path does nothing.
        g_io_stream_close(G_IO_STREAM(it->second.get()), nullptr, nullptr);
        m_open.erase(it);
    }

    // Counts requests that have arrived and got no byte of an answer, so a test can wait until a
    // click has reached the server.
    std::size_t heldCount() const { return m_held.size(); }
    // Answers every request for "/held" with a small attachment.
    void releaseHeld()
    {
        // The Content-Length of 3 is the size of "a,b", so each released download is complete at
        // once.
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
                                     "Content-Disposition: attachment; filename=\"export.csv\"\r\nContent-Length: 3\r\n\r\na,b";
        for (auto& connection : m_held) {
            g_output_stream_write_all(
                g_io_stream_get_output_stream(G_IO_STREAM(connection.get())), response.data(), response.size(), nullptr, nullptr, nullptr);
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        }
        // Emptied so that the destructor does not close these connections again and the count
        // starts from zero.
        m_held.clear();
    }

    // The bar shows these two as "1.2 MB of 3.4 MB", and the tests look for that exact text.
    // Change a number here and the text there must follow.
    static constexpr std::size_t bigSize = 3400000;
    static constexpr std::size_t firstPart = 1200000;

private:
    static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data)
    {
        // Ownership passes through a raw pointer, as the C callback needs, and answer() takes it
        // back. The read returns at once, and its result comes later through the main loop.
        auto* exchange = new Exchange { static_cast<SlowServer*>(data), GObjectPtr<GSocketConnection>::ref(connection), {} };
        g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), exchange->request, sizeof exchange->request,
            G_PRIORITY_DEFAULT, nullptr, answer, exchange);
        return TRUE;
    }

    static void answer(GObject* stream, GAsyncResult* result, gpointer data)
    {
        // Taking ownership first frees the exchange on every way out, also on the early returns.
        std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
        const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
        // Zero means that the other side closed without asking anything, and a negative number is
        // a read error. Neither leaves a request to answer.
        if (read <= 0) {
            g_io_stream_close(G_IO_STREAM(exchange->connection.get()), nullptr, nullptr);
            return;
        }
        // The buffer is not ended by a null from the read, so the string is made with the number
        // of bytes that arrived.
        const std::string request(exchange->request, static_cast<std::size_t>(read));
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(exchange->connection.get()));
        // The space after the slash makes this match the root alone; without it "GET /big" would
        // get the page too. Searching backwards from position 0 is a test for a prefix.
        if (request.rfind("GET / ", 0) == 0) {
            const std::string page = "<!doctype html><title>Ledger</title><p>Exports</p><a id='export' href='/held'>Export</a>";
            const std::string whole = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                + std::to_string(page.size()) + "\r\n\r\n" + page;
            g_output_stream_write_all(out, whole.data(), whole.size(), nullptr, nullptr, nullptr);
            g_io_stream_close(G_IO_STREAM(exchange->connection.get()), nullptr, nullptr);
            return;
        }
        if (request.rfind("GET /held ", 0) == 0) {
            // Nothing until the test lets it go: the engine sees no response yet.
            exchange->server->m_held.push_back(std::move(exchange->connection));
            return;
        }
        // Whatever was not caught above and is not "/big" is answered as "/stream" and kept under
        // that path.
        const bool big = request.rfind("GET /big ", 0) == 0;
        const std::string path = big ? "/big" : "/stream";
        std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (big)
            response += "Content-Disposition: attachment; filename=\"ledger.pdf\"\r\nContent-Length: " + std::to_string(bigSize)
                + "\r\n\r\n" + std::string(firstPart, 'x');
        else
            response += "Content-Disposition: attachment; filename=\"export.csv\"\r\n\r\n" + std::string(50000, 'x');
        g_output_stream_write_all(out, response.data(), response.size(), nullptr, nullptr, nullptr);
        g_output_stream_flush(out, nullptr, nullptr);
        // Moving the connection into the map keeps it open after the exchange is freed at the end
        // of this function. That is what leaves the download running.
        exchange->server->m_open.emplace(path, std::move(exchange->connection));
    }

    GObjectPtr<GSocketService> m_service;
    guint16 m_port = 0;
    // Responses that have been started and not ended, by path. Each entry is a download that is
    // still running from the engine's point of view.
    std::map<std::string, GObjectPtr<GSocketConnection>> m_open;
    // Requests for "/held" that have got no response at all, in the order they arrived.
    std::vector<GObjectPtr<GSocketConnection>> m_held;
};

// The widgets under a widget, depth first.
void collect(GtkWidget* widget, std::vector<GtkWidget*>& out)
{
    // A widget comes before its children, so results follow the order on the interface's tree. The
    // pointers are borrowed and hold only until a widget is destroyed; the list freed below is
    // GTK's copy, not the children.
    out.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            collect(GTK_WIDGET(child->data), out);
        g_list_free(children);
    }
}

std::vector<std::string> visibleLabels(GtkWidget* root)
{
    std::vector<GtkWidget*> widgets;
    collect(root, widgets);
    std::vector<std::string> texts;
    for (GtkWidget* widget : widgets) {
        // This form of visible looks at the parents too, so a label inside a hidden row does not
        // count. Empty labels are left out.
        if (GTK_IS_LABEL(widget) && gtk_widget_is_visible(widget) && *gtk_label_get_text(GTK_LABEL(widget)))
            texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    }
    return texts;
}

// Compares whole label texts, not parts: "50.0 kB" does not match a label that reads "Finished,
// 50.0 kB".
bool shows(GtkWidget* root, const std::string& text)
{
    const auto texts = visibleLabels(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Lists the visible texts for failure messages, for example "[ledger.pdf][Cancelled]", so that a
// timeout tells what was on screen instead.
std::string joined(GtkWidget* root)
{
    std::string out;
    for (const auto& text : visibleLabels(root))
        out += "[" + text + "]";
    return out;
}

// The visible buttons in the row that shows the name (a row carries its
// download's number).
std::vector<GtkWidget*> buttonsBeside(GtkWidget* root, const std::string& name)
{
    std::vector<GtkWidget*> widgets;
    collect(root, widgets);
    for (GtkWidget* widget : widgets) {
        if (!GTK_IS_LABEL(widget) || name != gtk_label_get_text(GTK_LABEL(widget)))
            continue;
        GtkWidget* row = widget;
        // Climbs from the label to the nearest widget that carries a number. The number is stored
        // as a pointer, so 0 would read as no number at all.
        while (row && !g_object_get_data(G_OBJECT(row), "corvala-download-number"))
            row = gtk_widget_get_parent(row);
        if (!row)
            return {};
        std::vector<GtkWidget*> inside;
        collect(row, inside);
        std::vector<GtkWidget*> buttons;
        for (GtkWidget* candidate : inside) {
            if (GTK_IS_BUTTON(candidate) && gtk_widget_is_visible(candidate))
                buttons.push_back(candidate);
        }
        return buttons;
    }
    // An empty list can mean that no label has the name or that its row has no visible button. A
    // test that expects no buttons should also check that the name or its state is shown.
    return {};
}

std::string labelOf(GtkWidget* button)
{
    // A button built around its own child widget has no label text and gives null, which
    // std::string cannot take.
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    return label ? label : "";
}

// A real click on the widget through the X server.
void click(GtkWidget* widget)
{
    int x = 0, y = 0;
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    gdk_window_get_origin(gtk_widget_get_window(toplevel), &x, &y);
    int wx = 0, wy = 0;
    gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &wx, &wy);
    // Adds the window's place on the screen, the widget's place in the window and half its size,
    // to hit the middle. With a window at 100, 50 and an 80 by 30 button at 20, 300 in it, the
    // click lands on 160, 365.
    x += wx + gtk_widget_get_allocated_width(widget) / 2;
    y += wy + gtk_widget_get_allocated_height(widget) / 2;
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    // The command has ended when this returns, but GTK handles the click only when the main loop
    // runs again, so callers wait for the effect. A failed assertion leaves this function and not
    // the test that called it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Gives a visible message dialog of any window in the process, or null. The tests call it after a
// pause to show that no alert came up.
GtkWidget* openMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    return found;
}

// The first widget under root that the test picks, depth first.
GtkWidget* findWidget(GtkWidget* root, const std::function<bool(GtkWidget*)>& wanted)
{
    std::vector<GtkWidget*> widgets;
    collect(root, widgets);
    for (GtkWidget* widget : widgets) {
        if (wanted(widget))
            return widget;
    }
    return nullptr;
}

// What a screen reader reads as the widget's name.
std::string accessibleName(GtkWidget* widget)
{
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name ? name : "";
}

// The bar's live status line, which a screen reader speaks as it changes.
std::string announced(GtkWidget* bar)
{
    GtkWidget* live = findWidget(bar, [](GtkWidget* widget) { return ui::isLiveLabel(widget); });
    // The fallback is a text that no download produces, so a missing status line shows up as such
    // in the failed comparison.
    return live ? gtk_label_get_text(GTK_LABEL(live)) : "no live status line";
}

// The rows of the Downloads window (each carries its download's number).
std::size_t rowsIn(GtkWidget* window)
{
    std::vector<GtkWidget*> widgets;
    collect(window, widgets);
    // Asking for a box as well keeps a numbered widget of another kind from being counted as a
    // row.
    return std::count_if(widgets.begin(), widgets.end(),
        [](GtkWidget* widget) { return GTK_IS_BOX(widget) && g_object_get_data(G_OBJECT(widget), "corvala-download-number"); });
}

LocalServer::Response attachment(const std::string& name, const std::string& body)
{
    return LocalServer::Response { body, "application/octet-stream",
        { { "Content-Disposition", "attachment; filename=\"" + name + "\"" } } };
}

// A page whose frames each load one of the paths at once.
std::string framesPage(const std::vector<std::string>& paths)
{
    // The frames start their requests without waiting for each other, and a response that is an
    // attachment becomes a download while the page around it stays.
    std::string page = "<!doctype html><title>Exports</title>";
    for (const auto& path : paths)
        page += "<iframe src='" + path + "' width=10 height=10></iframe>";
    return page;
}

// The fixture has the same name as the bar's own class, so the tests must write ui::DownloadBar to
// reach the real one.
class DownloadBar : public BrowserTest { };

TEST_F(DownloadBar, RunningDownloadsShowTogetherACancelLeavesNothingAndTheBarGoesAfterTheLast)
{
    SlowServer slow;
    OpenRecorder recorder;
    // The slow server's addresses are the window's own.
    owner = std::make_shared<Owner>(slow.port());
    auto window = shownWindow();
    window->load(*URL::parse(slow.url("/")));
    ASSERT_TRUE(waitForPage(window->webView(), slow.url("/")));
    auto& bar = window->downloadBar();
    GtkWidget* barWidget = bar.widget();
    EXPECT_FALSE(bar.isShown());

    window->load(*URL::parse(slow.url("/big")));
    ASSERT_TRUE(runUntil([&] { return bar.isShown() && shows(barWidget, "1.2 MB of 3.4 MB"); })) << joined(barWidget);
    EXPECT_TRUE(shows(barWidget, "ledger.pdf"));
    window->load(*URL::parse(slow.url("/stream")));
    // Without a Content-Length there is no total to show, so the row gives just the 50000 bytes
    // that have arrived.
    ASSERT_TRUE(runUntil([&] { return bar.rowCount() == 2 && shows(barWidget, "50.0 kB"); })) << joined(barWidget);
    EXPECT_TRUE(shows(barWidget, "export.csv"));
    ASSERT_TRUE(fs::exists(downloadFolder() / "ledger.pdf"));
    // A screen reader hears each start, and each cancel button and progress
    // bar says which download it is about.
    EXPECT_EQ(announced(barWidget), "Downloading export.csv");
    {
        const auto buttons = buttonsBeside(barWidget, "ledger.pdf");
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(accessibleName(buttons[0]), "Cancel download ledger.pdf");
        // Goes up two levels from the cancel button to reach the part of the row that also holds
        // the progress bar. A change in how the row is nested would break this step.
        GtkWidget* row = gtk_widget_get_parent(gtk_widget_get_parent(buttons[0]));
        GtkWidget* progress = findWidget(row, [](GtkWidget* widget) { return GTK_IS_PROGRESS_BAR(widget); });
        ASSERT_TRUE(progress);
        EXPECT_EQ(accessibleName(progress), "ledger.pdf");
        EXPECT_EQ(accessibleName(buttonsBeside(barWidget, "export.csv").at(0)), "Cancel download export.csv");
    }
    screenshot("download-bar-light");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    screenshot("download-bar-dark");
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);

    // The Downloads window lists both, newest first, each with Cancel.
    ui::DownloadsWindow::present(window->window());
    GtkWindow* list = ui::DownloadsWindow::current();
    ASSERT_TRUE(list);
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(list)); }));
    for (const char* name : { "ledger.pdf", "export.csv" }) {
        const auto buttons = buttonsBeside(GTK_WIDGET(list), name);
        ASSERT_EQ(buttons.size(), 1u) << name;
        EXPECT_EQ(labelOf(buttons[0]), "Cancel") << name;
    }
    screenshot("downloads-window-running");
    // Escape closes it, as a dialog closes.
    EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(list), GDK_KEY_Escape, GdkModifierType(0)));
    EXPECT_EQ(ui::DownloadsWindow::current(), nullptr);

    // The bar's cancel stops the download with no alert and leaves no partial file.
    const auto cancel = buttonsBeside(barWidget, "ledger.pdf");
    // The list must have one button before it is clicked, or the index below would reach past its
    // end.
    ASSERT_EQ(cancel.size(), 1u);
    click(cancel[0]);
    ASSERT_TRUE(runUntil([&] { return shows(barWidget, "Cancelled"); })) << joined(barWidget);
    EXPECT_EQ(announced(barWidget), "ledger.pdf cancelled");
    // The file may go a little after the row says "Cancelled", so its removal is waited for on its
    // own.
    ASSERT_TRUE(runUntil([&] { return !fs::exists(downloadFolder() / "ledger.pdf"); }));
    EXPECT_TRUE(buttonsBeside(barWidget, "ledger.pdf").empty()) << "an ended download has nothing to cancel";
    // An alert that should not appear gives no event to wait for, so it gets 300 ms to show
    // itself.
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openMessageDialog(), nullptr);
    EXPECT_TRUE(bar.isShown()) << "the other download still runs";

    // The other one finishes: the bar stays a moment, then goes.
    slow.finish("/stream");
    // The 50000 bytes sent at first and the 30000 from finish() make 80.0 kB, and the file's size
    // is checked against the same sum further down.
    ASSERT_TRUE(runUntil([&] { return shows(barWidget, "Finished, 80.0 kB"); })) << joined(barWidget);
    EXPECT_EQ(announced(barWidget), "export.csv downloaded");
    // A third of the lingering time is well before its end, so the bar must still be there. The
    // wait after it then covers the rest.
    runFor(std::chrono::milliseconds(ui::DownloadBar::lingerMilliseconds / 3));
    EXPECT_TRUE(bar.isShown()) << "it lingers after the last one ends";
    ASSERT_TRUE(runUntil([&] { return !bar.isShown(); }));
    EXPECT_EQ(bar.rowCount(), 0u);
    EXPECT_EQ(readFile(downloadFolder() / "export.csv").size(), 80000u);

    // The Downloads window keeps the run's downloads: Open and Show in Folder for
    // the finished one, nothing for the cancelled one.
    ui::DownloadsWindow::present(window->window());
    list = ui::DownloadsWindow::current();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(list)); }));
    EXPECT_TRUE(shows(GTK_WIDGET(list), "Cancelled"));
    EXPECT_TRUE(buttonsBeside(GTK_WIDGET(list), "ledger.pdf").empty());
    const auto finished = buttonsBeside(GTK_WIDGET(list), "export.csv");
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(labelOf(finished[0]), "Open");
    EXPECT_EQ(labelOf(finished[1]), "Show in Folder");
    screenshot("downloads-window-ended");
    click(finished[0]);
    const std::string file = (downloadFolder() / "export.csv").string();
    ASSERT_TRUE(runUntil([&] {
        // One copy is kept for both iterators, so that they belong to the same list.
        const auto opened = recorder.opened();
        return std::any_of(opened.begin(), opened.end(), [&](const std::string& o) { return o.find("export.csv") != std::string::npos; });
    })) << "the file opens in its default application";
    // Without a file manager on the bus, Show in Folder opens the folder.
    click(finished[1]);
    ASSERT_TRUE(runUntil([&] {
        const auto opened = recorder.opened();
        // The first click's entry is still in the record, so an entry counts for the folder only
        // if it names Downloads and not the file.
        return std::any_of(opened.begin(), opened.end(),
            [&](const std::string& o) { return o.find("export.csv") == std::string::npos && o.find("Downloads") != std::string::npos; });
    }));
    // The menu's Close Window (Ctrl+W, "win.close") closes it too.
    GActionGroup* actions = gtk_widget_get_action_group(GTK_WIDGET(list), "win");
    ASSERT_TRUE(actions && g_action_group_has_action(actions, "close"));
    g_action_group_activate_action(actions, "close", nullptr);
    EXPECT_EQ(ui::DownloadsWindow::current(), nullptr);
}

TEST_F(DownloadBar, QuickRepeatedClicksOnADownloadLinkSayThatTheyStartedNothing)
{
    SlowServer slow;
    owner = std::make_shared<Owner>(slow.port());
    auto window = shownWindow();
    window->load(*URL::parse(slow.url("/")));
    ASSERT_TRUE(waitForPage(window->webView(), slow.url("/")));

    // Four clicks before the server answers the first: the engine drops each
    // navigation that the next one replaces, and one download starts.
    for (int click = 0; click < 4; ++click)
        evaluate(window->webView(), "document.getElementById('export').click(); 'clicked'");
    ASSERT_TRUE(runUntil([&] { return slow.heldCount() > 0; }));
    // The pause lets requests from the later clicks arrive as well, so that releaseHeld() answers
    // everything the engine sent.
    runFor(std::chrono::milliseconds(300));
    slow.releaseHeld();
    GtkWidget* barWidget = window->downloadBar().widget();
    // Four clicks and one download leave three that started nothing, and the bar must say so
    // rather than seem to ignore them.
    ASSERT_TRUE(runUntil([&] { return shows(barWidget, "3 more clicks started no other download"); })) << joined(barWidget);
    EXPECT_EQ(ui::RunDownloads::get().list().entries().size(), 1u);
    ASSERT_TRUE(runUntil([&] { return ui::RunDownloads::get().list().entries().front().ended; }));
    EXPECT_EQ(readFile(downloadFolder() / "export.csv"), "a,b");
    EXPECT_EQ(announced(barWidget), "export.csv downloaded");
}

TEST_F(DownloadBar, TenDownloadsOfOneNameStartedTogetherKeepTenFiles)
{
    // A page whose frames each fetch an attachment of the same name, all at once.
    std::vector<std::string> paths;
    std::set<std::string> bodies;
    for (int i = 1; i <= 10; ++i) {
        const std::string path = "/attachment/" + std::to_string(i);
        // Every body starts with its own number and has its own length, from 200001 to 200010
        // letters. Two files that got mixed up or cut short would therefore not match the set.
        const std::string body = "file " + std::to_string(i) + " " + std::string(200000 + i, 'x');
        server.route(path, attachment("same.bin", body));
        paths.push_back(path);
        bodies.insert(body);
    }
    server.route("/burst", framesPage(paths));
    auto window = openPage("/burst");
    auto& list = ui::RunDownloads::get().list();
    ASSERT_TRUE(runUntil([&] {
        // The count is checked first because "all have ended" is also true of an empty or
        // half-filled list.
        return list.entries().size() == 10
            && std::all_of(list.entries().begin(), list.entries().end(), [](const DownloadEntry& e) { return e.ended; });
    })) << list.entries().size()
        << " downloads";

    // Ten complete files, each under a name of its own; nothing failed and no alert.
    std::set<std::string> names;
    std::set<std::string> contents;
    // Reads everything in the folder, so a leftover partial file would add a name and fail the
    // comparison just as a missing file would.
    for (const auto& entry : fs::directory_iterator(downloadFolder())) {
        names.insert(entry.path().filename().string());
        contents.insert(readFile(entry.path()));
    }
    std::set<std::string> expected { "same.bin" };
    // The first file keeps the plain name and the numbering starts at 2, so the last of the ten is
    // "same 10.bin".
    for (int i = 2; i <= 10; ++i)
        expected.insert("same " + std::to_string(i) + ".bin");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(contents, bodies);
    for (const auto& entry : list.entries())
        EXPECT_EQ(entry.state, DownloadState::Finished) << entry.name << ": " << DownloadText::problem(entry);
    EXPECT_EQ(openMessageDialog(), nullptr);

    // The bar shows a few of them and sends the user to the Downloads window,
    // which lists all ten.
    GtkWidget* barWidget = window->downloadBar().widget();
    EXPECT_EQ(window->downloadBar().rowCount(), ui::DownloadBar::shownRows);
    // Ten downloads less the three rows that the bar shows leave seven for the line.
    EXPECT_TRUE(shows(barWidget, "7 more in Downloads")) << joined(barWidget);
    screenshot("download-bar-more");
    // Looks for the button itself, since a click needs its position and a label with the same text
    // would not prove that it can be pressed.
    GtkWidget* more = findWidget(barWidget, [](GtkWidget* widget) {
        return GTK_IS_BUTTON(widget) && gtk_widget_is_visible(widget) && labelOf(widget) == "7 more in Downloads";
    });
    ASSERT_TRUE(more);
    // GTK gives a widget a size of 1 before its first real layout. Clicking earlier would send the
    // pointer to a wrong place.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(more) && gtk_widget_get_allocated_width(more) > 1; }));
    runFor(std::chrono::milliseconds(300));
    click(more);
    ASSERT_TRUE(
        runUntil([] { return ui::DownloadsWindow::current() && gtk_widget_get_mapped(GTK_WIDGET(ui::DownloadsWindow::current())); }));
    EXPECT_EQ(rowsIn(GTK_WIDGET(ui::DownloadsWindow::current())), 10u);
    gtk_widget_destroy(GTK_WIDGET(ui::DownloadsWindow::current()));

    // A download that fails says so in its row and to a screen reader, with no alert.
    const fs::path folder = downloadFolder();
    fs::remove_all(folder);
    // A plain file now stands at the folder's path, so the next download cannot be written there.
    // This wipes the ten files, so it has to come after their checks.
    writeFile(folder, "a file where the folder should be");
    server.route("/report", attachment("report.csv", "a,b"));
    window->load(address("/report"));
    const std::string reason = "“" + folder.string() + "” is not a folder.";
    ASSERT_TRUE(runUntil([&] { return shows(barWidget, reason); })) << joined(barWidget);
    EXPECT_TRUE(shows(barWidget, "Failed"));
    // The spoken line carries the same reason as the row, so a listener learns as much as a
    // reader.
    EXPECT_EQ(announced(barWidget), "report.csv failed: " + reason);
    runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openMessageDialog(), nullptr);
}

TEST_F(DownloadBar, AHundredDownloadsKeepTheWindowsSizeAndThePagesHeight)
{
    std::vector<std::string> paths;
    for (int i = 1; i <= 100; ++i) {
        const std::string path = "/item/" + std::to_string(i);
        server.route(path, attachment("item " + std::to_string(i) + ".txt", "item " + std::to_string(i)));
        paths.push_back(path);
    }
    server.route("/", "<!doctype html><title>Items</title>");
    server.route("/four", framesPage({ paths.begin(), paths.begin() + 4 }));
    // The first four paths are in one page and the other 96 in this one, so the bar can be
    // measured once when it is full and again with many more downloads.
    server.route("/rest", framesPage({ paths.begin() + 4, paths.end() }));
    auto window = openPage("/");
    auto& list = ui::RunDownloads::get().list();
    GtkWidget* page = GTK_WIDGET(window->webView());
    const auto size = [&] {
        int width = 0, height = 0;
        gtk_window_get_size(window->window(), &width, &height);
        return std::pair { width, height };
    };
    // Both sizes are taken before the first download, while there is no bar, and are what the end
    // of the test compares with.
    const auto windowSize = size();
    const int pageHeight = gtk_widget_get_allocated_height(page);
    // The total goes on counting across both pages, so the second wait asks for 100 and not for
    // 96.
    const auto allEnded = [&](std::size_t count) {
        return list.entries().size() == count
            && std::all_of(list.entries().begin(), list.entries().end(), [](const DownloadEntry& e) { return e.ended; });
    };

    // Four: the bar at its full height, three rows and the line for the fourth.
    window->load(address("/four"));
    ASSERT_TRUE(runUntil([&] { return allEnded(4); }));
    // Four downloads less three rows leave one, so both the rows and the extra line are on screen
    // when the height is measured.
    ASSERT_TRUE(runUntil([&] { return shows(window->downloadBar().widget(), "1 more in Downloads"); }));
    runFor(std::chrono::milliseconds(300));
    const int pageHeightWithBar = gtk_widget_get_allocated_height(page);
    EXPECT_LT(pageHeightWithBar, pageHeight);
    EXPECT_GT(pageHeightWithBar, pageHeight * 2 / 3) << "the page keeps most of the window";

    // A hundred: the bar is no taller, the page keeps its height and the window its size.
    window->load(address("/rest"));
    ASSERT_TRUE(runUntil([&] { return allEnded(100); })) << list.entries().size();
    ASSERT_TRUE(runUntil([&] { return shows(window->downloadBar().widget(), "97 more in Downloads"); }));
    runFor(std::chrono::milliseconds(300));
    screenshot("download-bar-hundred");
    EXPECT_EQ(window->downloadBar().rowCount(), ui::DownloadBar::shownRows);
    // The height from the time with four downloads is the measure: 96 more may change the number
    // in the line but must not take another pixel from the page.
    EXPECT_EQ(gtk_widget_get_allocated_height(page), pageHeightWithBar);
    EXPECT_EQ(size(), windowSize);

    // Once the bar has gone, the page has the whole window again.
    ASSERT_TRUE(runUntil([&] { return !window->downloadBar().isShown(); }));
    // Hiding the bar and giving its space back to the page are separate steps, so the layout gets
    // time before the height is read.
    runFor(std::chrono::milliseconds(500));
    EXPECT_EQ(gtk_widget_get_allocated_height(page), pageHeight);
    EXPECT_EQ(size(), windowSize);
}

} // namespace
