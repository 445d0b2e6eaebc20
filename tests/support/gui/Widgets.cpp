/*
 * Finds widgets by walking the tree and windows by scanning GTK's toplevel list. widgetsNamed() is
 * widgetsWhere() with a name test, and both hand back borrowed pointers that are valid only while
 * the widgets live.
 */
#include "tests/support/gui/Widgets.h"

namespace corvala::testing {

namespace {

// Bundles the test and the result list, since GTK's callback carries a single data pointer. Both
// are references, so a Search must not outlive widgetsWhere().
struct Search {
    const std::function<bool(GtkWidget*)>& wanted;
    std::vector<GtkWidget*>& found;
};

void collect(GtkWidget* widget, Search& search)
{
    if (search.wanted(widget))
        search.found.push_back(widget);
    if (!GTK_IS_CONTAINER(widget))
        return;
    // forall also visits a container's internal children, which gtk_container_foreach would leave
    // out.
    gtk_container_forall(
        GTK_CONTAINER(widget), [](GtkWidget* child, gpointer data) { collect(child, *static_cast<Search*>(data)); }, &search);
}

} // namespace

std::vector<GtkWidget*> widgetsWhere(GtkWidget* top, const std::function<bool(GtkWidget*)>& wanted)
{
    std::vector<GtkWidget*> found;
    Search search { wanted, found };
    collect(top, search);
    return found;
}

std::vector<GtkWidget*> widgetsNamed(GtkWidget* top, const char* name)
{
    return widgetsWhere(top, [&](GtkWidget* widget) { return g_strcmp0(gtk_widget_get_name(widget), name) == 0; });
}

GtkWidget* shownWindowTitled(const std::string& title, GType type)
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        const char* shown = gtk_window_get_title(GTK_WINDOW(item->data));
        // A window without a title gives null, which must be ruled out before the comparison.
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data)) && shown && title == shown)
            found = GTK_WIDGET(item->data);
    }
    g_list_free(windows);
    return found;
}

} // namespace corvala::testing
