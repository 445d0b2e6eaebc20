#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace corvala::ui {

// The downloads of one browser window: chooses a free name in the download
// folder, shows the finished file in the file manager, and reports a failure.
// The window's controller owns it and hands it every download its web view
// starts.
class WindowDownloads {
public:
    // window: the window that alerts attach to while it is visible (may answer null).
    explicit WindowDownloads(std::function<GtkWindow*()> window);
    ~WindowDownloads();
    WindowDownloads(const WindowDownloads&) = delete;
    WindowDownloads& operator=(const WindowDownloads&) = delete;

    void track(WebKitDownload* download);
    // The name its downloads go by in the run's list (RunDownloads).
    std::uintptr_t origin() const { return reinterpret_cast<std::uintptr_t>(this); }

    // Told when a download has been taken on.
    std::function<void()> onStarted;
    // The downloads running now carry on after this object and its window
    // are gone: each still shows its finished file, and a failure alert on
    // the window that `next` answers (the one they were handed to), else
    // standing on its own. Without it they report nothing once it is gone.
    void outliveWindow(std::function<GtkWindow*()> next = {});

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

// Shows the file selected in the desktop's file manager, or opens its folder
// where no file manager answers on the session bus.
void revealDownloadedFile(const std::filesystem::path& file);

} // namespace corvala::ui
