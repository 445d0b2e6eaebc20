#pragma once

#include "core/browser/DownloadList.h"

#include <gtk/gtk.h>

#include <optional>

namespace corvala::ui {

// The style sheet of the download bar and the Downloads window, added once.
void installDownloadStyle();

// One download as a row: its name, its size or state, why it failed or that
// clicks just before it started nothing, a progress bar and the buttons its state allows. The bar's rows are compact;
// the Downloads window's show the state below the name. A row carries its
// download's number (the data "corvala-download-number").
class DownloadRow {
public:
    enum class Style { Bar, List };
    DownloadRow(DownloadEntry::Number number, Style style);
    GtkWidget* widget() const { return m_row; }
    void update(const DownloadEntry& entry);

private:
    void showButtons(const DownloadEntry& entry);

    DownloadEntry::Number m_number;
    Style m_style;
    GtkWidget* m_row = nullptr;
    GtkWidget* m_name = nullptr;
    GtkWidget* m_status = nullptr;
    GtkWidget* m_problem = nullptr;
    GtkWidget* m_clicks = nullptr;
    GtkWidget* m_progress = nullptr;
    GtkWidget* m_buttons = nullptr;
    GtkWidget* m_cancel = nullptr;
    std::optional<DownloadState> m_shownState;
};

} // namespace corvala::ui
