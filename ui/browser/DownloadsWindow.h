#pragma once

#include "core/base/GObjectPtr.h"
#include "core/browser/DownloadList.h"
#include "ui/browser/DownloadRow.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>

namespace corvala::ui {

// Window > Downloads: a small window listing this run's downloads, the
// newest first, with their state, why one failed, Open and Show in Folder
// for finished ones and Cancel for running ones. One at a time; asking again
// brings it forward. The run's downloads hold it (RunDownloads::window()).
class DownloadsWindow {
public:
    explicit DownloadsWindow(DownloadList& list);
    ~DownloadsWindow();
    DownloadsWindow(const DownloadsWindow&) = delete;
    DownloadsWindow& operator=(const DownloadsWindow&) = delete;

    void show(GtkWindow* parent);
    // The open window, or null.
    GtkWindow* shown() const { return m_window ? GTK_WINDOW(m_window) : nullptr; }

    // The run's Downloads window, shown or brought forward; and the open one, or null.
    static void present(GtkWindow* parent);
    static GtkWindow* current();

private:
    void update();
    void closed();

    DownloadList& m_list;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_rowsBox = nullptr;
    std::map<DownloadEntry::Number, std::unique_ptr<DownloadRow>> m_rows;
    DownloadList::Token m_token = 0;
    SignalConnection m_destroyed;
};

} // namespace corvala::ui
