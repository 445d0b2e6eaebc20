#pragma once

#include "core/base/GObjectPtr.h"
#include "core/browser/DownloadList.h"
#include "core/base/Timeout.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace corvala::ui {

// This run's downloads, from every window: the engine's progress and ends
// go into one DownloadList, which the windows' bars and the Downloads window
// show. It keeps each download it follows until the engine ends it, whatever
// becomes of the window it started in, and removes what a download that did
// not finish leaves behind. Lives as long as the process.
class RunDownloads {
public:
    static RunDownloads& shared();

    DownloadList& list() { return m_list; }

    // Follows the download, started in the window that origin names.
    void add(WebKitDownload* download, std::uintptr_t origin);
    // The destination the window's downloads chose for it.
    void chose(WebKitDownload* download, const std::filesystem::path& file);
    // Whether the user cancelled it (its failure is then no news).
    bool wasCancelled(WebKitDownload* download) const;

    void cancel(DownloadEntry::Number number);
    // A finished download's file, opened in its default application or
    // shown in the file manager.
    void open(DownloadEntry::Number number);
    void showInFolder(DownloadEntry::Number number);

private:
    RunDownloads() = default;
    std::optional<DownloadEntry::Number> numberOf(WebKitDownload* download) const;
    void progressed(WebKitDownload* download);
    void ended(WebKitDownload* download);

    static void receivedData(WebKitDownload*, guint64, gpointer);
    static void createdDestination(WebKitDownload*, char*, gpointer);
    static void failed(WebKitDownload*, GError*, gpointer);
    static void finished(WebKitDownload*, gpointer);

    DownloadList m_list;
    // The downloads still running, held so that they can be cancelled.
    std::map<DownloadEntry::Number, GObjectPtr<WebKitDownload>> m_running;
};

// One download as a row: its name, its size or state, a progress bar and
// the buttons its state allows. The bar's rows are compact; the Downloads
// window's show the state below the name.
class DownloadRow {
public:
    enum class Style { Bar, List };
    DownloadRow(DownloadEntry::Number number, Style style);
    GtkWidget* widget() const { return m_row; }
    void update(const DownloadEntry& entry);

private:
    void showButtons(DownloadState state);

    DownloadEntry::Number m_number;
    Style m_style;
    GtkWidget* m_row = nullptr;
    GtkWidget* m_name = nullptr;
    GtkWidget* m_status = nullptr;
    GtkWidget* m_progress = nullptr;
    GtkWidget* m_buttons = nullptr;
    std::optional<DownloadState> m_shownState;
};

// The bar along a window's bottom edge while its downloads run, listing
// them together; it goes a few seconds after the last one has ended.
class DownloadBar {
public:
    // origin: the window's name for its downloads in the run's list.
    explicit DownloadBar(std::uintptr_t origin);
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    GtkWidget* widget() const { return m_revealer.get(); }
    bool isShown() const;
    std::size_t rowCount() const { return m_rows.size(); }

    // How long the bar stays once the last download has ended.
    static constexpr unsigned lingerMilliseconds = 3000;

private:
    void update();

    std::uintptr_t m_origin;
    GObjectPtr<GtkWidget> m_revealer;
    GtkWidget* m_box = nullptr;
    std::map<DownloadEntry::Number, std::unique_ptr<DownloadRow>> m_rows;
    DownloadList::Token m_token = 0;
    Timeout m_linger;
};

// Window > Downloads: a small window listing this run's downloads with their
// state, Open and Show in Folder for finished ones and Cancel for running
// ones. One at a time; asking again brings it forward.
namespace DownloadsWindow {

void present(GtkWindow* parent);
// The open window, or null.
GtkWindow* current();

} // namespace DownloadsWindow

} // namespace corvala::ui
