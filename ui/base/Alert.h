#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

// One button of an alert and the response it gives.
struct AlertButton {
    std::string label;
    int response;
};

// What an alert says and offers. Every message dialog of Corvala's is built
// from one of these, so that they all look, wrap and answer alike.
struct AlertContent {
    GtkMessageType type = GTK_MESSAGE_WARNING;
    std::string message;
    // The quieter text under the message; none when empty.
    std::string detail;
    // The window's title; none when empty.
    std::string title;
    // Left to right, as they stand.
    std::vector<AlertButton> buttons;
    // The button that Return answers.
    std::optional<int> defaultResponse;
    // Whether the detail can be selected and copied (a fingerprint, a path).
    bool selectableDetail = false;
};

// The alert's dialog, not shown. Its texts wrap at any character where no
// space offers itself, so that a long file name or address never makes the
// alert wider than the screen.
GtkWidget* buildAlert(const AlertContent& content);

// Builds the alert, attaches it to the parent (see presentModal) and shows it;
// `answered`, when given, is told the response once, after the alert has gone
// (GTK_RESPONSE_DELETE_EVENT when it is closed, GTK_RESPONSE_NONE when it is
// destroyed unanswered). Answers the dialog, which lives until then.
GtkWidget* showAlert(GtkWindow* parent, const AlertContent& content, std::function<void(int response)> answered = {});

// The window itself when a dialog can be attached to it: it exists, is shown
// and is not minimized. Otherwise null, and the dialog stands on its own,
// modal for the whole application.
GtkWindow* windowForAttaching(GtkWindow* window);

// Makes a dialog modal: attached to the parent when there is one, otherwise
// blocking every window of the application. It never runs a nested main loop,
// so WebKit and the rest of the application keep running while it is open.
void presentModal(GtkWidget* dialog, GtkWindow* parent);

} // namespace corvala::ui
