#include "ui/browser/Download.h"

#include "core/browser/DownloadNames.h"
#include "core/browser/EngineMessages.h"
#include "ui/base/Compat.h"
#include "ui/browser/DownloadReveal.h"

#include <glib/gstdio.h>

#include <utility>

namespace corvala::ui {

namespace {

std::optional<std::uint64_t> expectedSize(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    // WebKit says 0 for a length the server did not give.
    if (length == 0)
        return std::nullopt;
    return length;
}

} // namespace

Download::Download(DownloadList& list, WebKitDownload* download, DownloadEntry::Number number, std::function<void()> ended)
    : m_list(list)
    , m_download(GObjectPtr<WebKitDownload>::ref(download))
    , m_number(number)
    , m_ended(std::move(ended))
{
    m_connections.connect(download, "decide-destination", decideDestination);
    m_connections.connect(download, "created-destination", createdDestination);
    m_connections.connect(download, "received-data", receivedData);
    m_connections.connect(download, "notify::response", responseChanged);
    m_connections.connect(download, "failed", failed);
    m_connections.connect(download, "finished", finished);
}

void Download::cancel()
{
    if (!m_list.requestCancel(m_number))
        return;
    // The engine may report the end within the call, which lets this go.
    const auto download = GObjectPtr<WebKitDownload>::ref(m_download.get());
    webkit_download_cancel(download.get());
}

gboolean Download::decideDestination(WebKitDownload* download, gchar* suggested, gpointer data)
{
    auto* self = static_cast<Download*>(data);
    const auto destination = self->m_list.chooseDestination(self->m_number, suggested ? suggested : "", DownloadNames::downloadFolder());
    if (!destination) {
        webkit_download_cancel(download);
        return TRUE;
    }
    // No other download of the run holds the name, and it was free on disk a
    // moment ago; should something appear there before WebKit writes, the
    // download fails rather than overwrite it.
    webkit_download_set_allow_overwrite(download, FALSE);
    compat::setDownloadDestination(download, destination.value().c_str());
    return TRUE;
}

void Download::createdDestination(WebKitDownload*, gchar*, gpointer data)
{
    auto* self = static_cast<Download*>(data);
    self->m_list.madeFile(self->m_number);
}

void Download::progressed()
{
    m_list.progressed(m_number, webkit_download_get_received_data_length(m_download.get()), expectedSize(m_download.get()));
}

void Download::receivedData(WebKitDownload*, guint64, gpointer data)
{
    static_cast<Download*>(data)->progressed();
}

void Download::responseChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<Download*>(data)->progressed();
}

void Download::failed(WebKitDownload*, GError* error, gpointer data)
{
    auto* self = static_cast<Download*>(data);
    self->progressed();
    // A failure of the network process's comes in English whatever the desktop's language.
    self->m_list.failed(self->m_number, EngineMessages::inUserLanguage(error && error->message ? error->message : ""));
}

void Download::finished(WebKitDownload*, gpointer data)
{
    auto* self = static_cast<Download*>(data);
    if (const auto file = self->m_list.finished(self->m_number))
        revealDownloadedFile(*file);
    // Half a file is of no use to anyone, and would take the name of the
    // next try. Only what this download made is removed: its destination was
    // its own while it ran.
    if (const auto partial = self->m_list.partialFile(self->m_number))
        g_unlink(partial->c_str());
    // The signal's caller holds the download until it returns; nothing here
    // is touched after the owner has let this go.
    if (auto ended = std::move(self->m_ended))
        ended();
}

} // namespace corvala::ui
