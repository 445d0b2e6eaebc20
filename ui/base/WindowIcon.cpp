#include "ui/base/WindowIcon.h"

#include "core/base/Product.h"
#include "ui/base/FirstPage.h"

#include <gtk/gtk.h>

namespace corvala::ui::WindowIcon {

void give()
{
    const char* icon = Product::identifier;
    if (g_strcmp0(gtk_window_get_default_icon_name(), icon) == 0)
        return;
    gtk_window_set_default_icon_name(icon);
    // GTK gives a new default only to windows that had one when they were
    // realized; those shown before take it here.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        if (!gtk_window_get_icon_name(window) && !gtk_window_get_icon(window))
            gtk_window_set_icon_name(window, icon);
    }
    g_list_free(windows);
}

void giveWhenDue()
{
    FirstPage::whenLoaded(give);
    // A server that never starts brings no page, nor always an alert.
    g_timeout_add_seconds(
        10,
        +[](gpointer) -> gboolean {
            give();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

} // namespace corvala::ui::WindowIcon
