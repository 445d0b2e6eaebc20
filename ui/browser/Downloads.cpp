#include "ui/browser/Downloads.h"

#include "core/base/GObjectPtr.h"
#include "core/browser/DownloadNames.h"
#include "ui/base/Compat.h"
#include "ui/browser/PageDialogs.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

namespace {

constexpr const char* failureMessage = "The download did not finish";
// A file manager that takes longer than this to answer is treated as absent.
constexpr int revealTimeoutMilliseconds = 10000;

void openFolder(const std::string& folderURI)
{
    GdkDisplay* display = gdk_display_get_default();
    g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    g_autoptr(GError) error = nullptr;
    // Nobody can act on a folder that cannot be opened; the file is there all the same.
    g_app_info_launch_default_for_uri(folderURI.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
}

struct Reveal {
    std::string fileURI;
    std::string folderURI;
};

void revealAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply)
        openFolder(reveal->folderURI);
}

void sessionBusReady(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (!bus) {
        openFolder(reveal->folderURI);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", reveal->fileURI.c_str());
    // The empty startup id: the file manager raises its window by its own means.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, revealTimeoutMilliseconds, nullptr, revealAnswered,
        reveal.release());
}

// Shows the file selected in the desktop's file manager, or opens its folder
// where no file manager answers on the session bus.
void revealInFileManager(const std::filesystem::path& file)
{
    g_autofree char* fileURI = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    g_autofree char* folderURI = g_filename_to_uri(file.parent_path().c_str(), nullptr, nullptr);
    if (!fileURI || !folderURI)
        return;
    auto reveal = std::make_unique<Reveal>(Reveal { fileURI, folderURI });
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, sessionBusReady, reveal.release());
}

} // namespace

struct WindowDownloads::Impl {
    struct Tracked {
        GObjectPtr<WebKitDownload> download;
        std::vector<SignalConnection> connections;
        bool failed = false;
        // Set when no destination could be offered; the failure then says why.
        std::optional<std::string> refusal;
    };

    std::function<GtkWindow*()> window;
    std::map<WebKitDownload*, Tracked> tracked;
    // The destination of each download in progress, by the download's identity.
    std::map<WebKitDownload*, std::filesystem::path> downloads;

    void decideDestination(WebKitDownload* download, const char* suggested);
    void failed(WebKitDownload* download, const GError* error);
    void finished(WebKitDownload* download);
    void showFailure(const std::string& description);
};

void WindowDownloads::Impl::decideDestination(WebKitDownload* download, const char* suggested)
{
    auto folder = DownloadNames::downloadFolder();
    if (!folder) {
        if (auto it = tracked.find(download); it != tracked.end())
            it->second.refusal = folder.error().description;
        webkit_download_cancel(download);
        return;
    }
    const std::filesystem::path destination = DownloadNames::chooseDestination(folder.value(), suggested ? suggested : "");
    downloads[download] = destination;
    // The name was free a moment ago; should something appear there before
    // WebKit writes, the download fails rather than overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    compat::setDownloadDestination(download, destination.c_str());
}

void WindowDownloads::Impl::failed(WebKitDownload* download, const GError* error)
{
    downloads.erase(download);
    std::string description = error && error->message ? error->message : "";
    if (auto it = tracked.find(download); it != tracked.end()) {
        it->second.failed = true;
        if (it->second.refusal)
            description = *it->second.refusal;
    }
    showFailure(description);
}

void WindowDownloads::Impl::finished(WebKitDownload* download)
{
    std::optional<std::filesystem::path> destination;
    if (auto it = downloads.find(download); it != downloads.end()) {
        destination = it->second;
        downloads.erase(it);
    }
    bool hadFailed = false;
    if (auto it = tracked.find(download); it != tracked.end()) {
        hadFailed = it->second.failed;
        tracked.erase(it);
    }
    // WebKit reports the end of a failed download as well; only a success is shown.
    if (destination && !hadFailed)
        revealInFileManager(*destination);
}

void WindowDownloads::Impl::showFailure(const std::string& description)
{
    GtkWindow* parent = windowForAttaching(window ? window() : nullptr);
    GtkWidget* alert
        = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", failureMessage);
    if (!description.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", description.c_str());
    g_signal_connect(alert, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    presentModal(alert, parent);
}

WindowDownloads::WindowDownloads(std::function<GtkWindow*()> window)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->window = std::move(window);
}

WindowDownloads::~WindowDownloads() = default;

void WindowDownloads::track(WebKitDownload* download)
{
    if (!download || m_impl->tracked.contains(download))
        return;
    using WeakImpl = std::weak_ptr<Impl>;
    Impl::Tracked entry;
    entry.download = GObjectPtr<WebKitDownload>::ref(download);

    auto onDecide = +[](WebKitDownload* self, gchar* suggested, gpointer data) -> gboolean {
        if (auto impl = static_cast<WeakImpl*>(data)->lock()) {
            impl->decideDestination(self, suggested);
            return TRUE;
        }
        return FALSE;
    };
    auto onFailed = +[](WebKitDownload* self, GError* error, gpointer data) {
        if (auto impl = static_cast<WeakImpl*>(data)->lock())
            impl->failed(self, error);
    };
    auto onFinished = +[](WebKitDownload* self, gpointer data) {
        if (auto impl = static_cast<WeakImpl*>(data)->lock())
            impl->finished(self);
    };
    auto deleteWeak = +[](gpointer data, GClosure*) { delete static_cast<WeakImpl*>(data); };
    auto connect = [&](const char* signal, GCallback callback) {
        const gulong id = g_signal_connect_data(download, signal, callback, new WeakImpl(m_impl), deleteWeak, GConnectFlags(0));
        entry.connections.emplace_back(download, id);
    };
    connect("decide-destination", G_CALLBACK(onDecide));
    connect("failed", G_CALLBACK(onFailed));
    connect("finished", G_CALLBACK(onFinished));
    m_impl->tracked.emplace(download, std::move(entry));
}

} // namespace corvala::ui
