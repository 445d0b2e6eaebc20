#include "ui/browser/Downloads.h"

#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "core/browser/DownloadTracker.h"
#include "ui/base/Alert.h"
#include "ui/base/Compat.h"
#include "ui/browser/DownloadViews.h"
#include "ui/browser/PageDialogs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvala::ui {

namespace {

// A file manager that takes longer than this to answer is treated as absent.
constexpr int revealTimeoutMilliseconds = 10000;

DownloadTracker::Id idOf(WebKitDownload* download)
{
    return reinterpret_cast<DownloadTracker::Id>(download);
}

struct Revealing {
    Reveal::Step step;
    Reveal::Addresses addresses;
};

void runStep(std::unique_ptr<Revealing> revealing);

// Carries on with the step after the one that just ended.
void stepEnded(std::unique_ptr<Revealing> revealing, bool succeeded)
{
    revealing->step = Reveal::next(revealing->step, succeeded);
    runStep(std::move(revealing));
}

void showItemsAnswered(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Revealing> revealing(static_cast<Revealing*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    stepEnded(std::move(revealing), reply != nullptr);
}

void sessionBusReady(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Revealing> revealing(static_cast<Revealing*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
    if (!bus) {
        stepEnded(std::move(revealing), false);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", revealing->addresses.file.c_str());
    // The empty startup id: the file manager raises its window by its own means.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, revealTimeoutMilliseconds, nullptr,
        showItemsAnswered, revealing.release());
}

void runStep(std::unique_ptr<Revealing> revealing)
{
    switch (revealing->step) {
    case Reveal::Step::ShowInFileManager:
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, sessionBusReady, revealing.release());
        return;
    case Reveal::Step::OpenFolder: {
        GdkDisplay* display = gdk_display_get_default();
        g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
        g_autoptr(GError) error = nullptr;
        const bool opened = g_app_info_launch_default_for_uri(
            revealing->addresses.folder.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, &error);
        stepEnded(std::move(revealing), opened);
        return;
    }
    case Reveal::Step::Done:
        return;
    }
}

} // namespace

void revealDownloadedFile(const std::filesystem::path& file)
{
    if (auto addresses = Reveal::addressesOf(file))
        runStep(std::make_unique<Revealing>(Revealing { Reveal::first, std::move(*addresses) }));
}

struct WindowDownloads::Impl {
    // What keeps a download and its handlers while the engine reports on it;
    // the tracker holds what is known about it.
    struct Watch {
        GObjectPtr<WebKitDownload> download;
        std::vector<SignalConnection> connections;
    };

    std::function<GtkWindow*()> window;
    DownloadTracker tracker;
    std::map<DownloadTracker::Id, Watch> watches;
    bool outlivesWindow = false;
    // Set when the window's downloads went while some still ran; the last
    // one to end lets go.
    std::shared_ptr<Impl> outlivingWindow;

    void decideDestination(WebKitDownload* download, const char* suggested);
    void failed(WebKitDownload* download, const GError* error);
    void finished(WebKitDownload* download);
    void showFailure(const DownloadFailure& failure);
};

void WindowDownloads::Impl::decideDestination(WebKitDownload* download, const char* suggested)
{
    const auto destination = tracker.chooseDestination(idOf(download), suggested ? suggested : "", DownloadNames::downloadFolder());
    if (!destination) {
        webkit_download_cancel(download);
        return;
    }
    // The name was free a moment ago; should something appear there before
    // WebKit writes, the download fails rather than overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    compat::setDownloadDestination(download, destination.value().c_str());
    RunDownloads::shared().chose(download, destination.value());
}

void WindowDownloads::Impl::failed(WebKitDownload* download, const GError* error)
{
    const DownloadFailure failure = tracker.failed(idOf(download), error && error->message ? error->message : "");
    // The user's own cancel is no failure to tell of.
    if (!RunDownloads::shared().wasCancelled(download))
        showFailure(failure);
}

void WindowDownloads::Impl::finished(WebKitDownload* download)
{
    const auto file = tracker.finished(idOf(download));
    watches.erase(idOf(download));
    if (file)
        revealDownloadedFile(*file);
    // The signal's caller holds the downloads until it returns.
    if (watches.empty())
        outlivingWindow.reset();
}

void WindowDownloads::Impl::showFailure(const DownloadFailure& failure)
{
    AlertContent content;
    content.message = failure.message;
    content.detail = failure.detail;
    content.buttons = { { tr("OK"), GTK_RESPONSE_OK } };
    content.defaultResponse = GTK_RESPONSE_OK;
    showAlert(windowForAttaching(window ? window() : nullptr), content);
}

WindowDownloads::WindowDownloads(std::function<GtkWindow*()> window)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->window = std::move(window);
}

WindowDownloads::~WindowDownloads()
{
    if (m_impl->outlivesWindow && !m_impl->watches.empty())
        m_impl->outlivingWindow = m_impl;
}

void WindowDownloads::outliveWindow(std::function<GtkWindow*()> next)
{
    m_impl->outlivesWindow = true;
    m_impl->window = std::move(next);
}

void WindowDownloads::track(WebKitDownload* download)
{
    if (!download || !m_impl->tracker.start(idOf(download)))
        return;
    RunDownloads::shared().add(download, origin());
    using WeakImpl = std::weak_ptr<Impl>;
    Impl::Watch watch;
    watch.download = GObjectPtr<WebKitDownload>::ref(download);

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
        watch.connections.emplace_back(download, id);
    };
    connect("decide-destination", G_CALLBACK(onDecide));
    connect("failed", G_CALLBACK(onFailed));
    connect("finished", G_CALLBACK(onFinished));
    m_impl->watches.emplace(idOf(download), std::move(watch));
    if (onStarted)
        onStarted();
}

} // namespace corvala::ui
