#include "ui/app/GtkDesktop.h"

#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace corvala;

namespace {

GtkWidget* shownMessageDialog()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
            found = GTK_WIDGET(item->data);
    }
    g_list_free(toplevels);
    return found;
}

void collectButtons(GtkWidget* widget, std::vector<GtkWidget*>& buttons)
{
    if (GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget)) {
        buttons.push_back(widget);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            collectButtons(GTK_WIDGET(child->data), buttons);
        g_list_free(children);
    }
}

// The alert's button labels as they stand on the screen, left to right.
std::vector<std::string> labelsLeftToRight(GtkWidget* dialog)
{
    std::vector<GtkWidget*> buttons;
    collectButtons(dialog, buttons);
    std::vector<std::pair<int, std::string>> placed;
    for (GtkWidget* button : buttons) {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(button, dialog, 0, 0, &x, &y);
        placed.emplace_back(x, gtk_button_get_label(GTK_BUTTON(button)) ? gtk_button_get_label(GTK_BUTTON(button)) : "");
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> labels;
    for (const auto& [x, label] : placed)
        labels.push_back(label);
    return labels;
}

TEST(Alert, LaysOutItsButtonsAsGnomeDoesWithTheDefaultRightmost)
{
    ui::GtkDesktop desktop(nullptr);
    struct Seen {
        std::vector<std::string> labels;
        int defaultAnswer = 0;
    } seen;
    // The alert runs a loop of its own; the check runs inside it once the alert shows.
    g_timeout_add(
        50,
        +[](gpointer data) -> gboolean {
            GtkWidget* dialog = shownMessageDialog();
            if (!dialog || gtk_widget_get_allocated_width(dialog) <= 1)
                return G_SOURCE_CONTINUE;
            auto* state = static_cast<Seen*>(data);
            state->labels = labelsLeftToRight(dialog);
            corvala::testing::screenshot("alert-buttons");
            // Return answers the default button.
            GtkWidget* focus = gtk_window_get_default_widget(GTK_WINDOW(dialog));
            state->defaultAnswer = focus ? gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), focus) : -1;
            gtk_dialog_response(GTK_DIALOG(dialog), state->defaultAnswer);
            return G_SOURCE_REMOVE;
        },
        &seen);
    const int answer = desktop.runAlert("Corvala couldn't start", "Something went wrong.", { "Try Again", "Show Logs", "Quit" });
    // The check stays only if the alert never showed.
    g_source_remove_by_user_data(&seen);
    EXPECT_EQ(seen.labels, (std::vector<std::string> { "Show Logs", "Quit", "Try Again" }));
    EXPECT_EQ(seen.defaultAnswer, alertAnswer(0));
    EXPECT_EQ(answer, alertAnswer(0));
}

} // namespace
