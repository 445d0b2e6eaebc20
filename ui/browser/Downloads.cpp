#include "ui/browser/Downloads.h"

#include "ui/base/ProcessState.h"
#include "ui/browser/DownloadReveal.h"

#include <string>

namespace corvala::ui {

namespace {

constexpr const char* numberKey = "corvala-download-number";

} // namespace

RunDownloads& RunDownloads::get()
{
    auto& downloads = ProcessState::get().downloads;
    if (!downloads)
        downloads = std::make_shared<RunDownloads>();
    return *downloads;
}

std::optional<DownloadEntry::Number> RunDownloads::track(WebKitDownload* download, std::uintptr_t origin)
{
    if (!download || g_object_get_data(G_OBJECT(download), numberKey))
        return std::nullopt;
    // Until the server suggests a name, the address's last part is the best guess.
    std::string name;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        g_autofree char* base = g_path_get_basename(webkit_uri_request_get_uri(request));
        name = base ? base : "";
    }
    const auto number = m_list.add(origin, name);
    g_object_set_data(G_OBJECT(download), numberKey, reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(number)));
    m_running.emplace(number, std::make_unique<Download>(m_list, download, number, [this, number] { m_running.erase(number); }));
    return number;
}

void RunDownloads::cancel(DownloadEntry::Number number)
{
    if (auto it = m_running.find(number); it != m_running.end())
        it->second->cancel();
}

void RunDownloads::open(DownloadEntry::Number number)
{
    const DownloadEntry* entry = m_list.find(number);
    if (entry && entry->state == DownloadState::Finished && entry->file)
        openDownloadedFile(*entry->file);
}

void RunDownloads::showInFolder(DownloadEntry::Number number)
{
    const DownloadEntry* entry = m_list.find(number);
    if (entry && entry->state == DownloadState::Finished && entry->file)
        revealDownloadedFile(*entry->file);
}

WindowDownloads::~WindowDownloads()
{
    if (auto& downloads = ProcessState::get().downloads)
        downloads->list().forgetOrigin(origin());
}

void WindowDownloads::track(WebKitDownload* download)
{
    const auto number = RunDownloads::get().track(download, origin());
    if (number && onStarted)
        onStarted(download, *number);
}

void WindowDownloads::handOver(const WindowDownloads* to)
{
    RunDownloads::get().list().handOver(origin(), to ? to->origin() : 0);
}

} // namespace corvala::ui
