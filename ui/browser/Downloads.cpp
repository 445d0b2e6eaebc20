/*
 * Takes on the downloads the engine starts and answers later requests about them by number. A
 * window's track() passes the download to the run's track(), which adds a record to the list,
 * marks the WebKitDownload with the record's number and keeps a Download under that number until
 * its callback erases it. Cancelling looks among the running ones, while opening and revealing go
 * by the list's record. The list tells windows apart by origin, the address of their
 * WindowDownloads.
 */
#include "ui/browser/Downloads.h"

#include "core/base/AttachedOwner.h"
#include "ui/base/ProcessState.h"
#include "ui/browser/DownloadReveal.h"

#include <memory>
#include <string>

namespace corvala::ui {

namespace {

// The record a download the run tracks has, hung on its WebKitDownload.
struct Tracked {
    DownloadEntry::Number number;
};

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
    // The Tracked hung on a download marks it as taken on, so a second call for it adds no second
    // record.
    if (!download || ownerOf<Tracked>(download))
        return std::nullopt;
    // Until the server suggests a name, the address's last part is the best guess.
    std::string name;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        g_autofree char* base = g_path_get_basename(webkit_uri_request_get_uri(request));
        name = base ? base : "";
    }
    const auto number = m_list.add(origin, name);
    attachOwner(download, std::make_unique<Tracked>(Tracked { number }));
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
    // Asks for the pointer itself, as get() would create the run's downloads just to forget an
    // origin in them.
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
    // No object has the address 0, so it can stand for no window.
    RunDownloads::get().list().handOver(origin(), to ? to->origin() : 0);
}

} // namespace corvala::ui
