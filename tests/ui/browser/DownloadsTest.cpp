/*
 * Runs real WebKit downloads against servers on the local machine and checks what the code under
 * test leaves behind: files in the download folder, entries in the run's list, and requests to
 * show the result. A page load in the fixture's web view turns into a download, the context's
 * signal hands it to the tracker, and an outcome object collects its end for the test to read. The
 * run's list is reached through one shared accessor, so it does not start empty for each window
 * object. Everything happens on the main loop, so each check on an asynchronous effect first waits
 * for it, and a check that nothing happened lets the loop run for a while first.
 */
#include "ui/browser/Downloads.h"
#include "ui/browser/DownloadsWindow.h"

#include "core/base/GObjectPtr.h"

#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/OpenRecorder.h"
#include "tests/support/gui/Screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace corvala::ui {
namespace {

namespace fs = std::filesystem;
using testing::LocalServer;
using testing::runUntil;

// The path is built straight from GLib's answer, so a download folder must be configured in the
// environment; a null here could not become a path.
fs::path downloadFolder()
{
    // tests/gui-run.sh gives every test a download folder of its own.
    return g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
}

// Lists direct children only, folders included, as bare names. The set makes comparisons
// independent of directory order. A missing folder makes the iterator throw.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The disposition goes into the header exactly as given, so a test can choose between the plain
// filename form and the encoded filename* form.
LocalServer::Response attachment(const std::string& disposition, const std::string& body)
{
    LocalServer::Response response { body, "application/octet-stream" };
    response.headers.emplace_back("Content-Disposition", disposition);
    return response;
}

// What happened to one download, as the test sees it after the code under test.
struct Outcome {
    // Means ended, not succeeded: WebKit emits "finished" after "failed" too, so a broken download
    // sets both flags.
    bool finished = false;
    bool failed = false;
    bool created = false;
    std::string error;
    // Stays empty when the download ended before it had a destination.
    std::string destination;
};

// The file manager's reveal service, owned on the test's private session bus.
class FileManagerRecorder {
public:
    // Returns only once the name is owned, so a download started afterwards finds the service on
    // the bus. The object is registered before the name is requested, so nobody can see the name
    // without the object behind it.
    FileManagerRecorder()
    {
        static const char* xml
            = "<node><interface name='org.freedesktop.FileManager1'>"
              "<method name='ShowItems'><arg type='as' name='uris' direction='in'/><arg type='s' name='startupId' direction='in'/></method>"
              "</interface></node>";
        g_autoptr(GError) error = nullptr;
        // This is the process's shared session connection; the call returns a reference of its
        // own, which the pointer takes over.
        m_bus = GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        EXPECT_TRUE(m_bus) << (error ? error->message : "");
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = { +[](GDBusConnection*, const char*, const char*, const char*, const char* method,
                                                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
                                                        auto* self = static_cast<FileManagerRecorder*>(data);
                                                        if (g_strcmp0(method, "ShowItems") == 0) {
                                                            g_autoptr(GVariantIter) uris = nullptr;
                                                            const char* startup = nullptr;
                                                            // The array comes out as a new iterator that must be
                                                            // freed, while the startup id is only borrowed from
                                                            // the parameters. That is why both it and the URIs
                                                            // are copied into strings before the handler
                                                            // returns.
                                                            g_variant_get(parameters, "(as&s)", &uris, &startup);
                                                            std::vector<std::string> call;
                                                            const char* uri = nullptr;
                                                            while (g_variant_iter_next(uris, "&s", &uri))
                                                                call.emplace_back(uri);
                                                            self->calls.push_back(call);
                                                            self->startupIds.emplace_back(startup);
                                                        }
                                                        // Every call gets an answer, here an empty one;
                                                        // without it the caller would wait until its
                                                        // timeout.
                                                        g_dbus_method_invocation_return_value(invocation, nullptr);
                                                    },
            nullptr, nullptr, { nullptr } };
        // The handler receives this object's bare address, so the recorder must stay in place
        // until the destructor unregisters it.
        m_registration = g_dbus_connection_register_object(
            m_bus.get(), "/org/freedesktop/FileManager1", node->interfaces[0], &vtable, this, nullptr, &error);
        EXPECT_NE(m_registration, 0u) << (error ? error->message : "");
        m_owner = g_bus_own_name_on_connection(
            m_bus.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
            +[](GDBusConnection*, const char*, gpointer data) { static_cast<FileManagerRecorder*>(data)->m_owned = true; }, nullptr, this,
            nullptr);
        // The flag is set by a callback from the main loop, so the loop has to run before it can
        // change.
        EXPECT_TRUE(runUntil([this] { return m_owned; }));
    }
    // Undoes the constructor in reverse: the name goes first, then the object that served it.
    ~FileManagerRecorder()
    {
        g_bus_unown_name(m_owner);
        g_dbus_connection_unregister_object(m_bus.get(), m_registration);
    }

    // One inner list per ShowItems call, in order of arrival; the startup id at the same index
    // belongs to the same call.
    std::vector<std::vector<std::string>> calls;
    std::vector<std::string> startupIds;

private:
    GObjectPtr<GDBusConnection> m_bus;
    guint m_registration = 0;
    guint m_owner = 0;
    bool m_owned = false;
};

// Whether a visible label under the widget reads the text.
bool showsText(GtkWidget* widget, const std::string& text)
{
    // The whole text must match, not a part of it. The visibility test includes the ancestors, so
    // a label inside a hidden parent does not count.
    if (GTK_IS_LABEL(widget) && gtk_widget_is_visible(widget) && text == gtk_label_get_text(GTK_LABEL(widget)))
        return true;
    bool found = false;
    if (GTK_IS_CONTAINER(widget)) {
        // The list itself is the caller's to free, but the widgets in it still belong to the
        // container. The search goes depth first and stops at the first match.
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child && !found; child = child->next)
            found = showsText(GTK_WIDGET(child->data), text);
        g_list_free(children);
    }
    return found;
}

std::string fileURI(const fs::path& path)
{
    // Needs an absolute path. Characters such as spaces are escaped, so a file called "notes
    // 2.txt" ends in "notes%202.txt", which is the form the bus call is compared with.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    return uri;
}

// Holds the tracker by pointer so that a test can destroy it while a download is running, as a
// closing window would, and then put a new one in its place.
class Downloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 640, 480);
        m_view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        gtk_widget_show_all(m_window);
        m_downloads = std::make_unique<WindowDownloads>();
        // The signal belongs to the web context, not to the view. The context can outlive the
        // window, so the handler has to be disconnected by hand.
        m_started = g_signal_connect(webkit_web_view_get_context(m_view), "download-started",
            G_CALLBACK(
                +[](WebKitWebContext*, WebKitDownload* download, gpointer data) { static_cast<Downloads*>(data)->started(download); }),
            this);
    }

    void TearDown() override
    {
        // Must come before the window is destroyed: the view is its child and would no longer be
        // there to name its context. It also keeps late downloads from reaching a fixture that is
        // being taken apart.
        g_signal_handler_disconnect(webkit_web_view_get_context(m_view), m_started);
        m_downloads.reset();
        gtk_widget_destroy(m_window);
    }

    void started(WebKitDownload* download)
    {
        // The reference keeps the download usable for a test that hands it to a tracker again.
        m_lastDownload = GObjectPtr<WebKitDownload>::ref(download);
        // Empty while a test has dropped its tracker; the download is then recorded in an outcome
        // but not tracked.
        if (m_downloads)
            m_downloads->track(download);
        // Connected after track(), so these run once the code under test is done.
        auto* outcome = m_outcomes.emplace_back(std::make_unique<Outcome>()).get();
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
            auto* self = static_cast<Outcome*>(data);
            self->failed = true;
            // The error belongs to the signal, so its text is copied for checks made later.
            self->error = error ? error->message : "";
        }),
            outcome);
        g_signal_connect(download, "created-destination",
            G_CALLBACK(+[](WebKitDownload*, char*, gpointer data) { static_cast<Outcome*>(data)->created = true; }), outcome);
        g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* self, gpointer data) {
            auto* result = static_cast<Outcome*>(data);
            const char* destination = webkit_download_get_destination(self);
            result->destination = destination ? destination : "";
            result->finished = true;
        }),
            outcome);
    }

    // Loads an address that becomes a download and waits for its end.
    const Outcome* download(const std::string& url, const std::function<void(const Outcome&)>& whileRunning = {})
    {
        // A new download is recognised by the list growing: with 2 outcomes before the load, the
        // wait ends when there are 3 and the last one has finished. This works because downloads
        // are run one after another.
        const std::size_t before = m_outcomes.size();
        webkit_web_view_load_uri(m_view, url.c_str());
        // The callback runs as soon as the download has been announced, which may be before its
        // file exists, so a callback that needs the file waits for that itself.
        if (whileRunning) {
            if (!runUntil([&] { return m_outcomes.size() > before; }))
                return nullptr;
            whileRunning(*m_outcomes.back());
        }
        // Null means that no end was seen in time. A failed download still gives an outcome, so
        // callers check for null first and for failure separately.
        if (!runUntil([&] { return m_outcomes.size() > before && m_outcomes.back()->finished; }))
            return nullptr;
        return m_outcomes.back().get();
    }

    std::vector<std::string> openedFolders() const { return m_folderOpener.opened(); }

    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::unique_ptr<WindowDownloads> m_downloads;
    GObjectPtr<WebKitDownload> m_lastDownload;
    // Each outcome has its own allocation because signal handlers keep its address; growing the
    // vector moves the pointers but not the outcomes.
    std::vector<std::unique_ptr<Outcome>> m_outcomes;
    gulong m_started = 0;
    // The desktop's default application for folders records what it is
    // asked to open; it is what a reveal falls back to.
    testing::OpenRecorder m_folderOpener { { "inode/directory" } };
};

TEST_F(Downloads, AttachmentsTakeTheFirstFreeNameInsideTheDownloadFolder)
{
    const fs::path folder = downloadFolder();
    // Blocks the first two candidates in different ways: "report.pdf" is a file and "report 2.pdf"
    // a folder. A folder counts as taken too, so the first download has to land on "report 3.pdf".
    testing::writeFile(folder / "report.pdf", "older report");
    fs::create_directory(folder / "report 2.pdf");

    LocalServer server;
    server.route("/report", attachment("attachment; filename=\"report.pdf\"", "new report"));
    // The encoded name decodes to "../../y.txt", so both climbing forms carry two steps up. Only
    // the last part may survive, giving "x.txt" and "y.txt", while ".profile" has to lose its
    // leading dot.
    server.route("/climb", attachment("attachment; filename=\"../../x.txt\"", "climbed"));
    server.route("/encoded", attachment("attachment; filename*=UTF-8''..%2F..%2Fy.txt", "encoded climb"));
    server.route("/hidden", attachment("attachment; filename=\".profile\"", "hidden"));

    const Outcome* report = download(server.url("/report"));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->failed) << report->error;
    EXPECT_EQ(testing::readFile(folder / "report 3.pdf"), "new report");
    EXPECT_EQ(testing::readFile(folder / "report.pdf"), "older report");
    EXPECT_TRUE(fs::is_directory(folder / "report 2.pdf"));

    // The same address again: "report 3.pdf" now exists, so the number moves on to 4.
    const Outcome* again = download(server.url("/report"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(testing::readFile(folder / "report 4.pdf"), "new report");

    for (const char* path : { "/climb", "/encoded", "/hidden" }) {
        const Outcome* hostile = download(server.url(path));
        ASSERT_NE(hostile, nullptr) << path;
        EXPECT_FALSE(hostile->failed) << path << ": " << hostile->error;
    }
    // Nothing climbed out of the folder, and nothing hides in it.
    const fs::path home = g_get_home_dir();
    // Covers the home folder, its parent and the root, where names with steps upwards could end up
    // if they were followed.
    for (const fs::path& outside : { home / "x.txt", home / "y.txt", home.parent_path() / "x.txt", home.parent_path() / "y.txt",
             fs::path("/x.txt"), fs::path("/y.txt") })
        EXPECT_FALSE(fs::exists(outside)) << outside;
    const auto names = namesIn(folder);
    for (const auto& name : names)
        EXPECT_NE(name.front(), '.') << name;
    // Equal contents collapse in the set: the folder holds six regular files, but "new report" is
    // in two of them, so five bodies remain.
    std::set<std::string> bodies;
    for (const auto& name : names) {
        if (fs::is_regular_file(folder / name))
            bodies.insert(testing::readFile(folder / name));
    }
    EXPECT_EQ(bodies, (std::set<std::string> { "older report", "new report", "climbed", "encoded climb", "hidden" }));
    // Comparing the complete listing also proves that no temporary file stayed behind.
    EXPECT_EQ(names, (std::set<std::string> { "report.pdf", "report 2.pdf", "report 3.pdf", "report 4.pdf", "x.txt", "y.txt", "profile" }));
    EXPECT_EQ(testing::readFile(folder / "x.txt"), "climbed");
    EXPECT_EQ(testing::readFile(folder / "y.txt"), "encoded climb");
    EXPECT_EQ(testing::readFile(folder / "profile"), "hidden");
}

TEST_F(Downloads, AFinishedDownloadIsShownInTheFileManagerElseItsFolderOpens)
{
    LocalServer server;
    server.route("/notes", attachment("attachment; filename=\"notes.txt\"", "notes"));
    const fs::path folder = downloadFolder();

    // No file manager on the bus: the folder opens in the default application.
    const Outcome* first = download(server.url("/notes"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->failed) << first->error;
    // Opening the folder goes through another application and may come after the download's end,
    // so it is awaited separately.
    ASSERT_TRUE(runUntil([&] { return !openedFolders().empty(); })) << "no folder was opened";
    // GIO hands a local folder to the application as a path or as a file URI.
    ASSERT_EQ(openedFolders().size(), 1u);
    const std::string opened = openedFolders().front();
    EXPECT_TRUE(opened == folder.string() || opened == fileURI(folder)) << opened;

    // With one, it shows the file selected, and no folder opens.
    FileManagerRecorder fileManager;
    const Outcome* second = download(server.url("/notes"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(runUntil([&] { return !fileManager.calls.empty(); }));
    // The first download already took "notes.txt", so the second is "notes 2.txt". Exactly one
    // call with exactly one URI is expected.
    EXPECT_EQ(fileManager.calls, (std::vector<std::vector<std::string>> { { fileURI(folder / "notes 2.txt") } }));
    EXPECT_EQ(fileManager.startupIds, (std::vector<std::string> { "" }));
    // An unwanted opening would arrive late, so the loop runs on before the count is compared; the
    // 1 is left over from the first download.
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openedFolders().size(), 1u);
    EXPECT_EQ(testing::readFile(folder / "notes 2.txt"), "notes");
}

// Answers every request with the start of a long body, then hangs up.
class BrokenServer {
    // State for one pending read. It lives on the heap because the read fills the buffer after the
    // function that started it has returned.
    struct Exchange {
        BrokenServer* server;
        GObjectPtr<GSocketConnection> connection;
        // Only whether bytes arrived matters; the request is not parsed.
        char request[4096];
    };

public:
    BrokenServer()
    {
        m_service = GObjectPtr<GSocketService>::adopt(g_socket_service_new());
        g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        // Port 0 lets the system pick a free one; the real number is read back from the bound
        // address below.
        g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, 0);
        g_autoptr(GSocketAddress) bound = nullptr;
        g_autoptr(GError) error = nullptr;
        EXPECT_TRUE(g_socket_listener_add_address(
            G_SOCKET_LISTENER(m_service.get()), address, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr, &bound, &error))
            << (error ? error->message : "");
        m_port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
        g_signal_connect(m_service.get(), "incoming", G_CALLBACK(incoming), this);
        g_socket_service_start(m_service.get());
    }
    // Closes every connection that got the beginning of its body.
    void hangUp()
    {
        // The header promises 1000000 bytes but only 4096 were sent, so closing now cuts the body
        // short and the engine reports a failure.
        for (const auto& connection : m_open)
            g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        // Emptying the list makes answered() false again, so the next download waits for its own
        // response rather than seeing the previous one.
        m_open.clear();
    }
    bool answered() const { return !m_open.empty(); }

    ~BrokenServer()
    {
        hangUp();
        g_socket_service_stop(m_service.get());
        g_socket_listener_close(G_SOCKET_LISTENER(m_service.get()));
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/big"; }

private:
    static gboolean incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data)
    {
        // Read without blocking: WebKit may open a connection ahead of time
        // and send nothing on it.
        auto* exchange = new Exchange { static_cast<BrokenServer*>(data), GObjectPtr<GSocketConnection>::ref(connection), {} };
        // Ownership of the exchange passes to answer(), which runs once for this read whatever its
        // result.
        g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), exchange->request, sizeof exchange->request,
            G_PRIORITY_DEFAULT, nullptr, answer, exchange);
        return TRUE;
    }

    static void answer(GObject* stream, GAsyncResult* result, gpointer data)
    {
        // Takes the exchange back, so it is freed on both ways out.
        std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(data));
        // Zero means the other side closed and a negative value an error; both go to the close at
        // the end. Any bytes at all count as a request.
        if (g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr) > 0) {
            // More than WebKit's sniffing needs before it looks at the response.
            const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                         "Content-Disposition: attachment; filename=\"big.bin\"\r\n"
                                         "Content-Length: 1000000\r\n\r\n"
                + std::string(4096, 'x');
            g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(exchange->connection.get())), response.data(),
                response.size(), nullptr, nullptr, nullptr);
            g_output_stream_flush(g_io_stream_get_output_stream(G_IO_STREAM(exchange->connection.get())), nullptr, nullptr);
            // Keeping the reference holds the connection open; if the last one went with the
            // exchange, the body would break off before the test asks for it.
            exchange->server->m_open.push_back(std::move(exchange->connection));
            return;
        }
        g_io_stream_close(G_IO_STREAM(exchange->connection.get()), nullptr, nullptr);
    }

    GObjectPtr<GSocketService> m_service;
    guint16 m_port = 0;
    std::vector<GObjectPtr<GSocketConnection>> m_open;
};

// Looks through all of the application's top-level windows, not just the fixture's, and gives null
// when no message dialog is visible.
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

// The run's record of the download that started last.
const DownloadEntry& lastEntry()
{
    // At least one download must have been recorded, since the last element of an empty list does
    // not exist.
    return RunDownloads::get().list().entries().back();
}

// Reduces the entries of one window's bar to their numbers, in the order the list gives them.
std::vector<std::uintptr_t> barNumbers(std::uintptr_t origin)
{
    std::vector<std::uintptr_t> listed;
    for (const DownloadEntry* entry : RunDownloads::get().list().inBar(origin))
        listed.push_back(entry->number);
    return listed;
}

TEST_F(Downloads, AFailedDownloadIsReportedInItsRowAndNotShown)
{
    // Present from the start so that a wrongly shown file would be recorded; the last lines check
    // that it stayed unused.
    FileManagerRecorder fileManager;
    BrokenServer server;

    // The connection drops once the file has been made and has its first bytes.
    const auto hangUpMidBody = [&](const Outcome& outcome) {
        // Both conditions are needed: the engine has made the file, and the server has a
        // connection to cut. Hanging up earlier would test a failure without a partial file. A
        // failed assertion leaves only this lambda, not the test.
        ASSERT_TRUE(runUntil([&] { return outcome.created && server.answered(); }));
        server.hangUp();
    };
    const Outcome* broken = download(server.url(), hangUpMidBody);
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->failed) << broken->destination;
    ASSERT_FALSE(broken->error.empty());
    // Told in the download's row, in the window's bar, never in a modal alert
    // that would keep the keys from every window.
    EXPECT_EQ(lastEntry().state, DownloadState::Failed);
    ASSERT_TRUE(lastEntry().failure);
    EXPECT_EQ(lastEntry().failure->message, "The download did not finish");
    // The message is fixed wording, while the detail passes on the engine's own error text.
    EXPECT_EQ(lastEntry().failure->detail, broken->error);
    EXPECT_EQ(lastEntry().origin, m_downloads->origin());
    EXPECT_EQ(barNumbers(m_downloads->origin()).back(), lastEntry().number);
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openMessageDialog(), nullptr);
    EXPECT_FALSE(fs::exists(downloadFolder() / "big.bin")) << "the partial file is removed";

    // While the window is hidden, the same: the row waits in its bar.
    gtk_widget_hide(m_window);
    const Outcome* hidden = download(server.url(), hangUpMidBody);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->failed);
    EXPECT_EQ(lastEntry().state, DownloadState::Failed);
    EXPECT_EQ(lastEntry().origin, m_downloads->origin());
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openMessageDialog(), nullptr);

    // Downloads handed to another window before their own goes report in its bar.
    WindowDownloads other;
    const Outcome* handed = download(server.url(), [&](const Outcome& outcome) {
        ASSERT_TRUE(runUntil([&] { return outcome.created && server.answered(); }));
        // The order matters: the handover needs the old tracker alive, and the failure must come
        // after it is gone, so that only the other one can receive it.
        m_downloads->handOver(&other);
        m_downloads.reset();
        server.hangUp();
    });
    ASSERT_NE(handed, nullptr);
    EXPECT_TRUE(handed->failed);
    EXPECT_EQ(lastEntry().state, DownloadState::Failed);
    EXPECT_EQ(lastEntry().origin, other.origin());
    ASSERT_FALSE(barNumbers(other.origin()).empty());
    EXPECT_EQ(barNumbers(other.origin()).back(), lastEntry().number) << "what the closing window's bar listed goes to the other's";
    // The fixture needs a tracker again, or started() would leave the next download untracked.
    m_downloads = std::make_unique<WindowDownloads>();

    // Downloads that outlive their window stay in the run's list, in no bar.
    const Outcome* orphan = download(server.url(), [&](const Outcome& outcome) {
        ASSERT_TRUE(runUntil([&] { return outcome.created && server.answered(); }));
        // No handover this time, so the failure arrives when the download has no window. The entry
        // must then have origin 0 and be out of the bar.
        m_downloads.reset();
        server.hangUp();
    });
    ASSERT_NE(orphan, nullptr);
    EXPECT_TRUE(orphan->failed);
    EXPECT_EQ(lastEntry().state, DownloadState::Failed);
    EXPECT_EQ(lastEntry().origin, 0u);
    EXPECT_FALSE(lastEntry().inBar);
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(openMessageDialog(), nullptr);
    m_downloads = std::make_unique<WindowDownloads>();

    // A download folder that cannot be made refuses the download and says why.
    gtk_widget_show(m_window);
    const fs::path folder = downloadFolder();
    // Puts a regular file at the folder's own path, so the folder can neither be used nor created.
    // The later check on its content shows that the refusal left that file alone.
    fs::remove_all(folder);
    testing::writeFile(folder, "a file where the folder should be");
    LocalServer files;
    files.route("/notes", attachment("attachment; filename=\"notes.txt\"", "notes"));
    const Outcome* refused = download(files.url("/notes"));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->failed);
    ASSERT_TRUE(lastEntry().failure);
    EXPECT_EQ(lastEntry().failure->message, "The download did not finish");
    EXPECT_EQ(lastEntry().failure->detail, "“" + folder.string() + "” is not a folder.");
    EXPECT_EQ(testing::readFile(folder), "a file where the folder should be");

    // The Downloads window tells each failure in its row.
    DownloadsWindow::present(GTK_WINDOW(m_window));
    GtkWindow* list = DownloadsWindow::current();
    ASSERT_TRUE(list);
    // Waits until the window is on screen, so the screenshot and the label search see its rows.
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(list)); }));
    testing::screenshot("download-failed");
    EXPECT_TRUE(showsText(GTK_WIDGET(list), "“" + folder.string() + "” is not a folder."));
    // The tracker that took on this first failure was destroyed long ago; the row still exists
    // because the window shows the run's list. The outcome is still valid because the fixture
    // keeps them all.
    EXPECT_TRUE(showsText(GTK_WIDGET(list), broken->error));
    gtk_widget_destroy(GTK_WIDGET(list));
    EXPECT_EQ(openMessageDialog(), nullptr);

    // No failure was shown as a finished file.
    testing::runFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(fileManager.calls.empty());
    EXPECT_TRUE(openedFolders().empty());
}

TEST_F(Downloads, ALongNameIsShortenedToLeaveRoomForTheEnginesTemporaryFile)
{
    // 250 bytes fit the file system, but not with ".wkdownload" after them.
    const std::string snowman = "\xE2\x98\x83";
    // One character of three bytes. 82 of them are 246 bytes, and ".pdf" makes 250; with the 11
    // bytes of ".wkdownload" it would be 261, over the limit of 255.
    std::string base;
    for (int i = 0; i < 82; ++i)
        base += snowman;
    const std::string name = base + ".pdf";
    ASSERT_EQ(name.size(), 250u);
    LocalServer server;
    // Escapes every byte outside ASCII, so each snowman becomes "%E2%98%83" and the header stays
    // plain ASCII.
    g_autofree char* escaped = g_uri_escape_string(name.c_str(), nullptr, FALSE);
    server.route("/long", attachment("attachment; filename*=UTF-8''" + std::string(escaped), "long"));
    for (const char* round : { "first", "second" }) {
        const Outcome* outcome = download(server.url("/long"));
        ASSERT_NE(outcome, nullptr) << round;
        EXPECT_FALSE(outcome->failed) << round << ": " << outcome->error;
        EXPECT_EQ(lastEntry().state, DownloadState::Finished) << round;
    }
    // The extension and whole characters are kept, and the second copy has its number.
    const auto names = namesIn(downloadFolder());
    ASSERT_EQ(names.size(), 2u);
    for (const auto& kept : names) {
        EXPECT_TRUE(kept.ends_with(".pdf")) << kept;
        // A cut at a byte count that is not a multiple of three would split a snowman and leave
        // invalid UTF-8.
        EXPECT_TRUE(g_utf8_validate(kept.c_str(), -1, nullptr)) << kept;
        EXPECT_LE(kept.size() + std::string(".wkdownload").size(), 255u) << kept;
        EXPECT_EQ(testing::readFile(downloadFolder() / kept), "long");
    }
    // 79 snowmen are 237 bytes. " 2.pdf" makes 243 and the temporary suffix 254, while an
    // eightieth would give 257. The unnumbered name is cut to the same 79, although 80 would just
    // fit it at 255.
    EXPECT_TRUE(names.contains(base.substr(0, 79 * 3) + ".pdf"));
    EXPECT_TRUE(names.contains(base.substr(0, 79 * 3) + " 2.pdf"));
}

TEST_F(Downloads, ADownloadIsTakenOnOnce)
{
    LocalServer server;
    server.route("/notes", attachment("attachment; filename=\"notes.txt\"", "notes"));
    // The list belongs to the run and may already hold entries, so the test compares the growth
    // and not the total.
    const std::size_t before = RunDownloads::get().list().entries().size();
    const Outcome* notes = download(server.url("/notes"), [&](const Outcome&) {
        // The same download handed over again (a second signal, another window) is not a second record.
        WebKitDownload* download = m_lastDownload.get();
        // First the same tracker again, then a second one that is destroyed when the lambda
        // returns. Neither may add a record or keep the original one from reaching its finished
        // state.
        m_downloads->track(download);
        WindowDownloads other;
        other.track(download);
    });
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(RunDownloads::get().list().entries().size(), before + 1);
    EXPECT_EQ(lastEntry().state, DownloadState::Finished);
}

} // namespace
} // namespace corvala::ui
