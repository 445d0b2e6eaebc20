#include "core/app/Menus.h"
#include "ui/app/GtkDesktop.h"
#include "ui/app/MenuBar.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::ui;

namespace {

GtkWidget* findMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(toplevels);
    return found;
}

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

// Escape and the window's close button are no answer to the problem alert: on
// the desktop it stands for, only its buttons dismiss it, and an answer that is
// none of them would count as "Quit".
TEST(GtkDesktopAlert, OnlyItsButtonsAnswerIt)
{
    GtkDesktop desktop(nullptr, {});
    struct Script {
        int step = 0;
        bool deletable = true;
        guint source = 0;
    } script;
    script.source = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto* state = static_cast<Script*>(data);
            GtkWidget* dialog = findMessageDialog();
            if (!dialog)
                return G_SOURCE_CONTINUE;
            switch (state->step++) {
            case 0:
                state->deletable = gtk_window_get_deletable(GTK_WINDOW(dialog));
                // Escape emits "close"; the window manager's close button sends a delete event.
                g_signal_emit_by_name(dialog, "close");
                return G_SOURCE_CONTINUE;
            case 1:
                gtk_window_close(GTK_WINDOW(dialog));
                return G_SOURCE_CONTINUE;
            default:
                gtk_dialog_response(GTK_DIALOG(dialog), 1001);
                state->source = 0;
                return G_SOURCE_REMOVE;
            }
        },
        &script);

    const int answer = desktop.runAlert("Corvala is not running", "It failed.", { "Try Again", "Show Logs", "Quit" });
    if (script.source)
        g_source_remove(script.source);

    EXPECT_EQ(answer, 1001);
    EXPECT_FALSE(script.deletable);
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
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Bring All to Front"), titles.end());
}

} // namespace
