#pragma once

#include "core/base/GObjectPtr.h"
#include "core/browser/DownloadList.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

namespace corvala::ui {

// One download while the engine runs it: holds the WebKitDownload, and turns
// what the engine reports (its destination asked for and made, its
// progress, its failure and its end) into its record in the run's list. At
// the end it shows the finished file, or removes the partial file it made,
// and tells its owner, which lets it go.
class Download {
public:
    Download(DownloadList& list, WebKitDownload* download, DownloadEntry::Number number, std::function<void()> ended);
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    DownloadEntry::Number number() const { return m_number; }
    // The user's cancel; the engine then reports it as a failure, and the end.
    void cancel();

private:
    static gboolean decideDestination(WebKitDownload*, gchar* suggested, gpointer);
    static void createdDestination(WebKitDownload*, gchar*, gpointer);
    static void receivedData(WebKitDownload*, guint64, gpointer);
    static void responseChanged(GObject*, GParamSpec*, gpointer);
    static void failed(WebKitDownload*, GError*, gpointer);
    static void finished(WebKitDownload*, gpointer);
    void progressed();

    DownloadList& m_list;
    GObjectPtr<WebKitDownload> m_download;
    DownloadEntry::Number m_number;
    std::function<void()> m_ended;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
