/*
 * Builds the window when it is first asked for and keeps its rows in step with the list. show()
 * creates the widgets, starts observing the list and fills the rows; each later change runs
 * update(), which reuses the row of a known number and makes one for a new number. The order is a
 * position hung on each row's widget, which the list box's sort function reads. When the window is
 * destroyed, closed() puts the object back to its empty state, and the next show() builds
 * everything again.
 */
#include "ui/browser/DownloadsWindow.h"

#include "core/base/AttachedOwner.h"
#include "core/base/Translation.h"
#include "ui/base/Appearance.h"
#include "ui/browser/Downloads.h"

namespace corvala::ui {

namespace {

// Where a row stands in the download bars' order, hung on the row.
struct ListPosition {
    int index;
};

int positionOf(GtkListBoxRow* row)
{
    // The list box wraps each inserted widget in a GtkListBoxRow, so the position is found on the
    // wrapped child. A row just inserted has none yet and counts as 0 until update() has given it
    // one.
    const auto* position = ownerOf<ListPosition>(gtk_bin_get_child(GTK_BIN(row)));
    return position ? position->index : 0;
}

int byPosition(GtkListBoxRow* first, GtkListBoxRow* second, gpointer)
{
    // A negative result puts the first row above the second: positions 2 and 5 give -3. Positions
    // count up from 0, so the difference cannot overflow.
    return positionOf(first) - positionOf(second);
}

} // namespace

DownloadsWindow::DownloadsWindow(DownloadList& list)
    : m_list(list)
{
}

DownloadsWindow::~DownloadsWindow()
{
    // The handler goes first, so that destroying the window below does not run closed() in the
    // middle of the destructor.
    m_destroyed.disconnect();
    // RunDownloads declares its list before this window, so the list is destroyed later and is
    // still there to be told.
    m_list.unobserve(m_token);
    if (m_window)
        gtk_widget_destroy(m_window);
}

void DownloadsWindow::present(GtkWindow* parent)
{
    RunDownloads::get().window().show(parent);
}

GtkWindow* DownloadsWindow::current()
{
    return RunDownloads::get().window().shown();
}

void DownloadsWindow::update()
{
    // In the order the windows' download bars list them.
    int position = 0;
    for (const DownloadEntry* entry : m_list.windowListing()) {
        // For a number not seen before this adds a null pointer, which is how a new download is
        // recognised.
        auto& row = m_rows[entry->number];
        if (!row) {
            row = std::make_unique<DownloadRow>(entry->number, DownloadRow::Style::List);
            gtk_list_box_insert(GTK_LIST_BOX(m_rowsBox), row->widget(), -1);
        }
        // Every pass numbers the listed rows anew, because a new download can shift the others:
        // one that enters at the top takes 0, and the row that had 0 takes 1.
        attachOwner(row->widget(), std::make_unique<ListPosition>(ListPosition { position++ }));
        row->update(*entry);
    }
    // The list box does not notice a changed position by itself, so it is told to sort again.
    gtk_list_box_invalidate_sort(GTK_LIST_BOX(m_rowsBox));
}

void DownloadsWindow::closed()
{
    m_list.unobserve(m_token);
    m_rows.clear();
    // The window is already being destroyed, so the pointer is only dropped. Null makes shown()
    // answer null and show() build a new window.
    m_window = nullptr;
    m_rowsBox = nullptr;
}

void DownloadsWindow::show(GtkWindow* parent)
{
    if (!m_window) {
        installDownloadStyle();
        GApplication* application = g_application_get_default();
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (GTK_IS_APPLICATION(application))
            gtk_window_set_application(GTK_WINDOW(m_window), GTK_APPLICATION(application));
        gtk_window_set_title(GTK_WINDOW(m_window), tr("Downloads").c_str());
        gtk_window_set_default_size(GTK_WINDOW(m_window), 520, 360);
        gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_DIALOG);
        GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        m_rowsBox = gtk_list_box_new();
        gtk_list_box_set_selection_mode(GTK_LIST_BOX(m_rowsBox), GTK_SELECTION_NONE);
        gtk_list_box_set_sort_func(GTK_LIST_BOX(m_rowsBox), byPosition, nullptr, nullptr);
        gtk_style_context_add_class(gtk_widget_get_style_context(m_rowsBox), "corvala-downloads-list");
        GtkWidget* empty = gtk_label_new(tr("No downloads yet").c_str());
        markSecondaryText(empty);
        gtk_widget_show(empty);
        gtk_list_box_set_placeholder(GTK_LIST_BOX(m_rowsBox), empty);
        gtk_container_add(GTK_CONTAINER(scrolled), m_rowsBox);
        gtk_container_add(GTK_CONTAINER(m_window), scrolled);
        gtk_widget_show_all(scrolled);
        // Escape closes it, as a dialog closes; the menu's Close Window
        // (Ctrl+W) reaches the focused window as "win.close", and closes it too.
        GtkAccelGroup* accelerators = gtk_accel_group_new();
        gtk_accel_group_connect(accelerators, GDK_KEY_Escape, GdkModifierType(0), GtkAccelFlags(0),
            g_cclosure_new_object(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer window) -> gboolean {
                gtk_widget_destroy(GTK_WIDGET(window));
                return TRUE;
            }),
                G_OBJECT(m_window)));
        gtk_window_add_accel_group(GTK_WINDOW(m_window), accelerators);
        g_object_unref(accelerators);
        GSimpleActionGroup* actions = g_simple_action_group_new();
        GSimpleAction* close = g_simple_action_new("close", nullptr);
        g_signal_connect_object(close, "activate",
            G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }), m_window,
            GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(actions), G_ACTION(close));
        g_object_unref(close);
        gtk_widget_insert_action_group(m_window, "win", G_ACTION_GROUP(actions));
        g_object_unref(actions);
        // Observing starts once m_rowsBox exists, since update() inserts rows into it.
        m_token = m_list.observe([this] { update(); });
        m_destroyed = connectSignal(
            m_window, "destroy", +[](GtkWidget*, gpointer data) { static_cast<DownloadsWindow*>(data)->closed(); }, this);
        update();
    }
    // This runs for an open window too, so it moves to the parent that asked last; without a
    // parent it keeps the one it had.
    if (parent)
        gtk_window_set_transient_for(GTK_WINDOW(m_window), parent);
    gtk_window_present(GTK_WINDOW(m_window));
}

} // namespace corvala::ui
