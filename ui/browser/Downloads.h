#pragma once

#include "core/browser/DownloadList.h"
#include "ui/browser/Download.h"
#include "ui/browser/DownloadsWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace corvala::ui {

// This run's downloads, from every window: the one list of their records,
// the downloads the engine still runs, and the Downloads window that lists
// them all. It lives in ProcessState: a download outlives the window it
// started in, and the engine may report on it until the process ends.
class RunDownloads {
public:
    static RunDownloads& get();

    DownloadList& list() { return m_list; }
    DownloadsWindow& window() { return m_window; }

    // Takes on a download started in the window that origin names: its
    // number, or none when it follows it already.
    std::optional<DownloadEntry::Number> track(WebKitDownload* download, std::uintptr_t origin);
    void cancel(DownloadEntry::Number number);
    // A finished download's file, opened in its default application or
    // shown in the file manager.
    void open(DownloadEntry::Number number);
    void showInFolder(DownloadEntry::Number number);

private:
    DownloadList m_list;
    std::map<DownloadEntry::Number, std::unique_ptr<Download>> m_running;
    DownloadsWindow m_window { m_list };
};

// One window's share of the run's downloads: those its web view starts are
// taken on under its name, and its download bar lists them. The window's
// controller owns it and hands it every download its page starts.
class WindowDownloads {
public:
    WindowDownloads() = default;
    // The window's downloads carry on, in no window's bar unless they were
    // handed over.
    ~WindowDownloads();
    WindowDownloads(const WindowDownloads&) = delete;
    WindowDownloads& operator=(const WindowDownloads&) = delete;

    void track(WebKitDownload* download);
    // The name its downloads go by in the run's list.
    std::uintptr_t origin() const { return reinterpret_cast<std::uintptr_t>(this); }
    // The window closes and leaves what its bar lists to another window's
    // bar (the window a page opened it from), or to none.
    void handOver(const WindowDownloads* to);

    // Told when a download has been taken on.
    std::function<void(WebKitDownload*, DownloadEntry::Number)> onStarted;
};

} // namespace corvala::ui
