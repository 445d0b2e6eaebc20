#include "core/app/Menus.h"
#include "ui/app/MenuBar.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::ui;

namespace {

// What the user sees of a menu item: its label's text, mnemonics applied.
void collectShownTitles(GtkWidget* widget, std::vector<std::string>& titles)
{
    if (GTK_IS_LABEL(widget)) {
        titles.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
        return;
    }
    if (GTK_IS_MENU_ITEM(widget)) {
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            collectShownTitles(submenu, titles);
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            collectShownTitles(GTK_WIDGET(child->data), titles);
        g_list_free(children);
    }
}

// Window titles come from pages; an underscore in one is shown, not taken as
// a mnemonic.
TEST(MenuBar, WindowListShowsTitlesAsWritten)
{
    GObjectPtr<GMenu> list;
    auto model = menuModel(Menus::build(false), &list);
    ASSERT_TRUE(list);
    fillWindowList(list.get(), { { "report_2024 __draft__", 1 } });
    GtkWidget* bar = gtk_menu_bar_new_from_model(model.get());
    g_object_ref_sink(bar);
    std::vector<std::string> titles;
    collectShownTitles(bar, titles);
    gtk_widget_destroy(bar);
    g_object_unref(bar);

    EXPECT_NE(std::find(titles.begin(), titles.end(), "report_2024 __draft__"), titles.end());
    // The menu's own titles are unaffected.
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Downloads"), titles.end());
}

} // namespace
