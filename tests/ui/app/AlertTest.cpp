/*
 * Opens real GTK alerts and checks their button order, answers, accessible names and width. The
 * tests find an open dialog by scanning the toplevel windows, then answer it through
 * gtk_dialog_response, which runs the handlers before it returns, so the answer can be checked on
 * the next line. Layout needs the main loop, so tests that look at positions or widths first run
 * it until the dialog has a size.
 */
#include "ui/base/Alert.h"
#include "ui/app/GtkDesktop.h"

#include "tests/support/TestSupport.h"
#include "tests/support/gui/Screenshot.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace corvala;

namespace {

// Asks for a mapped dialog, not merely a visible one, so an alert still waiting to be put on the
// screen is not found. With several open, the last in GTK's list wins; with none, the result is
// null.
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
        // A button is itself a container; stopping here keeps the walk out of its label and image.
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            collectButtons(GTK_WIDGET(child->data), buttons);
        g_list_free(children);
    }
}

// The alert's button labels as they stand on the screen, left to right,
// with their access keys ("_Quit").
std::vector<std::string> labelsLeftToRight(GtkWidget* dialog)
{
    std::vector<GtkWidget*> buttons;
    collectButtons(dialog, buttons);
    std::vector<std::pair<int, std::string>> placed;
    for (GtkWidget* button : buttons) {
        int x = 0, y = 0;
        // Positions are taken relative to the dialog, so buttons that sit in different boxes can
        // still be compared.
        gtk_widget_translate_coordinates(button, dialog, 0, 0, &x, &y);
        placed.emplace_back(x, gtk_button_get_label(GTK_BUTTON(button)) ? gtk_button_get_label(GTK_BUTTON(button)) : "");
    }
    // Pairs sort by x first, which turns tree order into screen order; the label only settles a
    // tie.
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> labels;
    for (const auto& [x, label] : placed)
        labels.push_back(label);
    return labels;
}

// The buttons are given as Try Again, Show Logs, Quit, with the default first. On the screen the
// list reads 1, 2, 0: the default moves to the right end and the others keep their order.
TEST(Alert, LaysOutItsButtonsAsGnomeDoesWithTheDefaultRightmost)
{
    ui::GtkDesktop desktop(nullptr);
    std::optional<int> answer;
    desktop.showAlert(
        "Corvala couldn't start", "Something went wrong.", { "Try Again", "Show Logs", "Quit" }, [&](int given) { answer = given; });
    // The alert is up once showAlert returns: nothing waits for it.
    EXPECT_FALSE(answer);
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(corvala::testing::runUntil([&] {
        dialog = shownMessageDialog();
        // GTK reports a width of 1 for a widget that has not been laid out, and button positions
        // mean nothing until then.
        return dialog && gtk_widget_get_allocated_width(dialog) > 1;
    }));
    // Each button has an access key of its own, which Alt and the key press.
    EXPECT_EQ(labelsLeftToRight(dialog), (std::vector<std::string> { "_Show Logs", "_Quit", "_Try Again" }));
    std::vector<GtkWidget*> buttons;
    collectButtons(dialog, buttons);
    for (GtkWidget* button : buttons)
        EXPECT_TRUE(gtk_button_get_use_underline(GTK_BUTTON(button))) << gtk_button_get_label(GTK_BUTTON(button));
    corvala::testing::screenshot("alert-buttons");
    // Return answers the default button.
    GtkWidget* focus = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    // The -1 stands in when there is no default widget, so the dialog is not asked about a null
    // one.
    const int defaultAnswer = focus ? gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), focus) : -1;
    EXPECT_EQ(defaultAnswer, alertAnswer(0));
    gtk_dialog_response(GTK_DIALOG(dialog), defaultAnswer);
    EXPECT_EQ(answer, alertAnswer(0));
    EXPECT_FALSE(shownMessageDialog()) << "the answered alert has gone";
}

// A quit from elsewhere answers every open alert with its last button, and
// an alert closed by its window answers the same way out.
TEST(Alert, DismissedOrClosedAnswersItsLastButton)
{
    // The two alerts have different lengths on purpose: the last button is index 1 of two in the
    // first and index 2 of three in the second, so a fixed index could not pass. The answers are
    // also expected in the order the alerts were opened.
    ui::GtkDesktop desktop(nullptr);
    std::vector<int> answers;
    desktop.showAlert("First", "", { "Try Again", "Quit" }, [&](int given) { answers.push_back(given); });
    desktop.showAlert("Second", "", { "Try Again", "Show Logs", "Quit" }, [&](int given) { answers.push_back(given); });
    desktop.dismissAlerts();
    EXPECT_EQ(answers, (std::vector<int> { alertAnswer(1), alertAnswer(2) }));

    std::optional<int> closed;
    // A third alert, opened after the dismissal, shows that dismissAlerts() does not keep later
    // alerts from opening.
    desktop.showAlert("Third", "", { "Try Again", "Quit" }, [&](int given) { closed = given; });
    ASSERT_TRUE(corvala::testing::runUntil([&] { return shownMessageDialog() != nullptr; }));
    // GTK_RESPONSE_DELETE_EVENT is the response GTK itself gives when a dialog's window is closed.
    gtk_dialog_response(GTK_DIALOG(shownMessageDialog()), GTK_RESPONSE_DELETE_EVENT);
    EXPECT_EQ(closed, alertAnswer(1));
}

// A screen reader reads an alert by what it is about, not as "Warning".
TEST(Alert, IsNamedByItsTitleOrElseItsMessage)
{
    struct Case {
        GtkMessageType type;
        const char* title;
        const char* message;
        const char* name;
    };
    // The first and last cases have both texts and expect the title; the two between have an empty
    // title and fall back to the message. The message types vary to show that the name does not
    // depend on them.
    for (const Case& c : { Case { GTK_MESSAGE_WARNING, "Certificate of example.test", "Details", "Certificate of example.test" },
             Case { GTK_MESSAGE_WARNING, "", "The download failed", "The download failed" },
             Case { GTK_MESSAGE_INFO, "", "Corvala is already open", "Corvala is already open" },
             Case { GTK_MESSAGE_QUESTION, "Trust?", "Trust the certificate?", "Trust?" } }) {
        ui::AlertContent content;
        content.type = c.type;
        content.title = c.title;
        content.message = c.message;
        GtkWidget* dialog = ui::buildAlert(content);
        EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(dialog)), c.name);
        // buildAlert() leaves the dialog with the test, and no answer is given that could close
        // it, so each round destroys its own.
        gtk_widget_destroy(dialog);
    }
}

// A file name without a space wraps instead of widening the alert.
TEST(Alert, LongTextWrapsWithinTheScreen)
{
    ui::AlertContent content;
    content.message = "The download failed";
    // The name is 404 characters with no space to break at. At only 5 pixels a character, one line
    // would take about 2000 pixels, far beyond the 900 allowed below.
    content.detail = std::string(400, 'n') + ".csv";
    content.buttons = { { "OK", GTK_RESPONSE_OK } };
    GtkWidget* dialog = ui::showAlert(nullptr, content);
    ASSERT_TRUE(corvala::testing::runUntil([&] { return gtk_widget_get_allocated_width(dialog) > 1; }));
    EXPECT_LT(gtk_widget_get_allocated_width(dialog), 900);
    gtk_widget_destroy(dialog);
}

} // namespace
