#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"
#include "core/browser/DownloadList.h"
#include "ui/browser/DownloadRow.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace corvala::ui {

// The bar along a window's bottom edge while its downloads run: a few rows,
// the running ones first, and a line that opens the Downloads window for the
// rest, so the bar's height stays bounded however many there are. It goes a
// few seconds after the last one has ended. A screen reader hears each
// download start and end through the bar's live status line.
class DownloadBar {
public:
    // origin: the window's name for its downloads in the run's list.
    explicit DownloadBar(std::uintptr_t origin);
    ~DownloadBar();
    DownloadBar(const DownloadBar&) = delete;
    DownloadBar& operator=(const DownloadBar&) = delete;

    GtkWidget* widget() const { return m_revealer.get(); }
    bool isShown() const;
    // The rows shown, at most shownRows.
    std::size_t rowCount() const { return m_rows.size(); }

    // How long the bar stays once the last download has ended.
    static constexpr unsigned lingerMilliseconds = 3000;
    static constexpr std::size_t shownRows = 3;

private:
    void update();
    void announce(const std::vector<const DownloadEntry*>& listed);

    std::uintptr_t m_origin;
    GObjectPtr<GtkWidget> m_revealer;
    GtkWidget* m_box = nullptr;
    GtkWidget* m_more = nullptr;
    GtkWidget* m_announcement = nullptr;
    std::map<DownloadEntry::Number, std::unique_ptr<DownloadRow>> m_rows;
    // What the status line last said of each download: that it started, or
    // that it ended.
    std::map<DownloadEntry::Number, bool> m_announced;
    DownloadList::Token m_token = 0;
    Timeout m_linger;
};

} // namespace corvala::ui
