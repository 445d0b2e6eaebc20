/*
 * Builds the widgets of one download's row and keeps them in step with its entry. The constructor
 * lays out every part once, for the bar or for the list, and update() then refreshes texts and
 * visibility from a DownloadEntry. The buttons are rebuilt by showButtons() when the state
 * changes, not at each progress report. A click carries the download's number to RunDownloads and
 * no pointer to the row, so the row itself takes no part in the action.
 */
#include "ui/browser/DownloadRow.h"

#include "core/base/Translation.h"
#include "core/browser/DownloadText.h"
#include "ui/base/Accessibility.h"
#include "ui/base/AddressWrap.h"
#include "ui/base/Appearance.h"
#include "ui/base/ProcessState.h"
#include "ui/browser/Downloads.h"

namespace corvala::ui {

namespace {

constexpr const char* numberKey = "corvala-download-number";

// The names after @ are colours taken from the GTK theme, so the bar and the problem text follow
// light and dark themes.
constexpr const char* downloadCSS = R"(
.corvala-download-bar {
    border-top: 1px solid @borders;
    background-color: @theme_bg_color;
    padding: 4px 12px;
}
.corvala-download-bar .corvala-download-name { font-weight: bold; }
.corvala-downloads-list .corvala-download-name { font-weight: bold; }
.corvala-downloads-list row { padding: 8px 12px; }
.corvala-download-problem { color: @error_color; }
)";

// Stores the number in the pointer's own bits, so signal data and object data need no allocation
// and no freeing. numberFrom() is the exact reverse; the pointer must not be dereferenced.
gpointer numberData(DownloadEntry::Number number)
{
    return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(number));
}

DownloadEntry::Number numberFrom(gpointer data)
{
    return reinterpret_cast<std::uintptr_t>(data);
}

GtkWidget* rowButton(const char* label, GCallback callback, DownloadEntry::Number number)
{
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
    g_signal_connect(button, "clicked", callback, numberData(number));
    return button;
}

GtkWidget* textLabel(const char* styleClass)
{
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    if (styleClass)
        gtk_style_context_add_class(gtk_widget_get_style_context(label), styleClass);
    return label;
}

} // namespace

void installDownloadStyle()
{
    installStyleOnce("corvala-downloads", downloadCSS);
}

// Creates all parts for both styles, so update() can set each one without asking whether it
// exists. The texts stay empty until the first update(), which the owner has to call.
DownloadRow::DownloadRow(DownloadEntry::Number number, Style style)
    : m_number(number)
    , m_style(style)
{
    installDownloadStyle();
    m_name = textLabel("corvala-download-name");
    m_status = textLabel(nullptr);
    markSecondaryText(m_status);
    m_problem = textLabel("corvala-download-problem");
    m_clicks = textLabel(nullptr);
    markSecondaryText(m_clicks);
    m_progress = gtk_progress_bar_new();
    gtk_widget_set_valign(m_progress, GTK_ALIGN_CENTER);
    gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(m_progress), 0.1);
    m_buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);

    m_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    if (style == Style::Bar) {
        // The bar keeps to one line a row: a long name is shortened in its
        // middle, where a name's number and extension are not, and shown
        // whole in its tooltip.
        gtk_label_set_ellipsize(GTK_LABEL(m_name), PANGO_ELLIPSIZE_MIDDLE);
        gtk_label_set_max_width_chars(GTK_LABEL(m_name), 40);
        gtk_label_set_ellipsize(GTK_LABEL(m_problem), PANGO_ELLIPSIZE_END);
        gtk_label_set_max_width_chars(GTK_LABEL(m_problem), 60);
        gtk_widget_set_size_request(m_progress, 160, -1);
        GtkWidget* icon = gtk_image_new_from_icon_name("folder-download-symbolic", GTK_ICON_SIZE_BUTTON);
        for (GtkWidget* part : { icon, m_name, m_status, m_problem, m_clicks })
            gtk_box_pack_start(GTK_BOX(m_row), part, FALSE, FALSE, 0);
        // Packing from the end fills from the outer edge inwards: the buttons go in first and take
        // the edge, and the progress bar lands beside them.
        gtk_box_pack_end(GTK_BOX(m_row), m_buttons, FALSE, FALSE, 0);
        gtk_box_pack_end(GTK_BOX(m_row), m_progress, FALSE, FALSE, 0);
    } else {
        // A long name wraps, at any character when a word is longer than the line.
        for (GtkWidget* label : { m_name, m_problem }) {
            gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
            gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
            gtk_label_set_max_width_chars(GTK_LABEL(label), 50);
            keepAddressesWhole(GTK_LABEL(label));
        }
        GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
        for (GtkWidget* part : { m_name, m_progress, m_status, m_problem, m_clicks })
            gtk_box_pack_start(GTK_BOX(text), part, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_row), text, TRUE, TRUE, 0);
        gtk_box_pack_end(GTK_BOX(m_row), m_buttons, FALSE, FALSE, 0);
    }
    // Everything is shown first and the two optional labels are hidden after it, since show_all
    // would make them visible again. A later show_all on the row or a parent would undo the hiding
    // until the next update().
    gtk_widget_show_all(m_row);
    gtk_widget_hide(m_problem);
    gtk_widget_hide(m_clicks);
    g_object_set_data(G_OBJECT(m_row), numberKey, numberData(number));
}

// Safe to repeat with the same entry: texts are set again, but the buttons stay as they are unless
// the state differs from m_shownState.
void DownloadRow::update(const DownloadEntry& entry)
{
    const std::string name = DownloadText::name(entry);
    gtk_label_set_text(GTK_LABEL(m_name), name.c_str());
    if (m_style == Style::Bar)
        gtk_widget_set_tooltip_text(m_name, name.c_str());
    gtk_label_set_text(GTK_LABEL(m_status), DownloadText::status(entry).c_str());
    const std::string problem = DownloadText::problem(entry);
    gtk_label_set_text(GTK_LABEL(m_problem), problem.c_str());
    // A null text removes the tooltip, so a row without a problem keeps no old one.
    gtk_widget_set_tooltip_text(m_problem, problem.empty() ? nullptr : problem.c_str());
    gtk_widget_set_visible(m_problem, !problem.empty());
    const std::string clicks = DownloadText::clicks(entry);
    gtk_label_set_text(GTK_LABEL(m_clicks), clicks.c_str());
    gtk_widget_set_visible(m_clicks, !clicks.empty());
    const bool running = entry.state == DownloadState::Running;
    gtk_widget_set_visible(m_progress, running);
    // A screen reader names the progress bar by the download it shows.
    setAccessibleName(m_progress, name);
    if (running) {
        // With a known fraction the bar shows it, for example 0.25 for a quarter. Without one each
        // update() moves the pulse by a step of 0.1, so the movement follows the reports and not a
        // clock.
        if (const auto fraction = DownloadText::fraction(entry.received, entry.expected))
            gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progress), *fraction);
        else
            gtk_progress_bar_pulse(GTK_PROGRESS_BAR(m_progress));
    }
    // m_shownState starts empty, and an empty optional differs from any state, so the first
    // update() builds the buttons too. Rebuilding at each progress report would destroy a button
    // while the user is pressing it or has it focused.
    if (m_shownState != entry.state)
        showButtons(entry);
    // Several downloads run at once: each cancel button says which it stops.
    if (m_cancel)
        setAccessibleName(m_cancel, DownloadText::cancelName(entry));
}

// Replaces the buttons with those for the entry's state. Running gets Cancel in both styles;
// Finished gets Open and Show in Folder in the list and nothing in the bar; other states get none.
void DownloadRow::showButtons(const DownloadEntry& entry)
{
    m_shownState = entry.state;
    // The returned list is a copy of the container's children, so destroying them while walking it
    // is sound. The list's own nodes must be freed afterwards.
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_buttons));
    for (GList* child = children; child; child = child->next)
        gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    // The old cancel button has just been destroyed. update() tests this pointer right after the
    // call, so it must be null unless a new button is made below.
    m_cancel = nullptr;

    // The plus sign turns a lambda without captures into a plain function pointer, which
    // G_CALLBACK can cast.
    const auto cancel = +[](GtkButton*, gpointer data) { RunDownloads::get().cancel(numberFrom(data)); };
    const auto open = +[](GtkButton*, gpointer data) { RunDownloads::get().open(numberFrom(data)); };
    const auto show = +[](GtkButton*, gpointer data) { RunDownloads::get().showInFolder(numberFrom(data)); };
    if (entry.state == DownloadState::Running) {
        GtkWidget* button = nullptr;
        if (m_style == Style::Bar) {
            button = gtk_button_new_from_icon_name("process-stop-symbolic", GTK_ICON_SIZE_BUTTON);
            gtk_widget_set_tooltip_text(button, tr("Cancel").c_str());
            gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
            gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
            g_signal_connect(button, "clicked", G_CALLBACK(cancel), numberData(m_number));
        } else {
            button = rowButton(tr("Cancel").c_str(), G_CALLBACK(cancel), m_number);
        }
        m_cancel = button;
        gtk_box_pack_start(GTK_BOX(m_buttons), button, FALSE, FALSE, 0);
    } else if (entry.state == DownloadState::Finished && m_style == Style::List) {
        gtk_box_pack_start(GTK_BOX(m_buttons), rowButton(tr("Open").c_str(), G_CALLBACK(open), m_number), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(m_buttons), rowButton(tr("Show in Folder").c_str(), G_CALLBACK(show), m_number), FALSE, FALSE, 0);
    }
    // New GTK 3 widgets start hidden, and the row's own show_all ran in the constructor, before
    // these existed.
    gtk_widget_show_all(m_buttons);
}

} // namespace corvala::ui
