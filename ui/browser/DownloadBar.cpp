/*
 * Shows the run's downloads that belong to one origin as rows that slide up, and speaks their
 * starts and ends. The bar observes the shared list and on each change update() fits its rows, the
 * button for the rest, the announcement and its own visibility to what the list says. Once nothing
 * runs, a timer asks the list to clear the bar.
 */
#include "ui/browser/DownloadBar.h"

#include "core/browser/DownloadText.h"
#include "ui/base/Accessibility.h"
#include "ui/base/Appearance.h"
#include "ui/browser/Downloads.h"

#include <set>

namespace corvala::ui {

namespace {

// The topmost ancestor is a window only when the bar sits in one; otherwise the downloads window
// gets no parent.
void moreClicked(GtkButton* button, gpointer)
{
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(button));
    DownloadsWindow::present(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
}

} // namespace

DownloadBar::DownloadBar(std::uintptr_t origin)
    : m_origin(origin)
{
    installDownloadStyle();
    m_revealer = GObjectPtr<GtkWidget>::sink(gtk_revealer_new());
    gtk_revealer_set_transition_type(GTK_REVEALER(m_revealer.get()), GTK_REVEALER_TRANSITION_TYPE_SLIDE_UP);
    GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_style_context_add_class(gtk_widget_get_style_context(bar), "corvala-download-bar");
    m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    GtkWidget* footer = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    m_more = gtk_button_new_with_label("");
    gtk_button_set_relief(GTK_BUTTON(m_more), GTK_RELIEF_NONE);
    g_signal_connect(m_more, "clicked", G_CALLBACK(moreClicked), nullptr);
    // Spoken as each download starts and ends; on screen it repeats the
    // latest news in the bar's quiet corner.
    m_announcement = liveLabelNew();
    gtk_label_set_ellipsize(GTK_LABEL(m_announcement), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_xalign(GTK_LABEL(m_announcement), 1);
    markSecondaryText(m_announcement);
    gtk_box_pack_start(GTK_BOX(footer), m_more, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(footer), m_announcement, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(bar), m_box, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), footer, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(m_revealer.get()), bar);
    gtk_widget_show(m_box);
    gtk_widget_show(footer);
    gtk_widget_show(m_announcement);
    gtk_widget_show(bar);
    gtk_widget_show(m_revealer.get());
    // The observer captures this, so the destructor has to take it back. The update that follows
    // picks up downloads already in the list.
    m_token = RunDownloads::get().list().observe([this] { update(); });
    update();
}

DownloadBar::~DownloadBar()
{
    RunDownloads::get().list().unobserve(m_token);
}

// True as soon as the bar starts to slide in, not only when it is fully out.
bool DownloadBar::isShown() const
{
    return gtk_revealer_get_reveal_child(GTK_REVEALER(m_revealer.get()));
}

void DownloadBar::update()
{
    DownloadList& list = RunDownloads::get().list();
    const BarListing listing = list.barListing(m_origin, shownRows);
    std::set<DownloadEntry::Number> numbers;
    int position = 0;
    for (const DownloadEntry* entry : listing.rows) {
        numbers.insert(entry->number);
        // A number not seen before gets an empty slot here, which the next lines fill.
        auto& row = m_rows[entry->number];
        if (!row) {
            row = std::make_unique<DownloadRow>(entry->number, DownloadRow::Style::Bar);
            gtk_box_pack_start(GTK_BOX(m_box), row->widget(), FALSE, FALSE, 0);
        }
        // The running ones stay on top as others end.
        gtk_box_reorder_child(GTK_BOX(m_box), row->widget(), position++);
        row->update(*entry);
    }
    // Drops rows that ended up outside the listing. The widget is destroyed first, which takes it
    // out of the box before its row object goes.
    std::erase_if(m_rows, [&](auto& item) {
        if (numbers.contains(item.first))
            return false;
        gtk_widget_destroy(item.second->widget());
        return true;
    });
    gtk_widget_set_visible(m_more, listing.more > 0);
    if (listing.more > 0)
        gtk_button_set_label(GTK_BUTTON(m_more), DownloadText::more(listing.more).c_str());
    // The announcements use the bar's whole list, not the rows limited by shownRows.
    const auto listed = list.inBar(m_origin);
    announce(listed);
    gtk_revealer_set_reveal_child(GTK_REVEALER(m_revealer.get()), !m_rows.empty());

    if (list.isRunningInBar(m_origin)) {
        m_linger.cancel();
    } else if (!m_rows.empty() && !m_linger.isPending()) {
        // Started only when not already pending, so later updates do not put off the clearing; a
        // new running download cancels it above.
        m_linger.start(lingerMilliseconds, [this] { RunDownloads::get().list().clearBar(m_origin); });
    } else if (m_rows.empty()) {
        // An empty bar forgets what it told, and clears the line so that the same words count as
        // news next time.
        m_announced.clear();
        gtk_label_set_text(GTK_LABEL(m_announcement), "");
    }
}

// m_announced maps a download's number to whether its end was told. One seen running with its file
// is stored as false and its start told; at its end the value turns true, and later updates pass
// over it. When several have news at once, the last in the list gets the line.
void DownloadBar::announce(const std::vector<const DownloadEntry*>& listed)
{
    std::string news;
    for (const DownloadEntry* entry : listed) {
        // A download is named once it has its file's name (or has ended
        // without one); the address's guess before that is not worth saying.
        const bool ended = entry->state != DownloadState::Running;
        if (!ended && !entry->file)
            continue;
        auto told = m_announced.find(entry->number);
        if (told == m_announced.end()) {
            // One that starts and ends between two updates is told of its end alone.
            m_announced.emplace(entry->number, ended);
            news = ended ? DownloadText::ended(*entry) : DownloadText::started(*entry);
        } else if (ended && !told->second) {
            told->second = true;
            news = DownloadText::ended(*entry);
        }
    }
    if (!news.empty() && news != gtk_label_get_text(GTK_LABEL(m_announcement)))
        gtk_label_set_text(GTK_LABEL(m_announcement), news.c_str());
}

} // namespace corvala::ui
