#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace corvala::ui {

// Answers a web view's alert, confirm, prompt and file-chooser requests with
// GTK dialogs attached to its window. window: the window the dialogs attach to
// (may answer null). The handlers are disconnected when the web view dies, and
// a dialog still open then is closed and its request answered as cancelled.
void attachPageDialogs(WebKitWebView* webView, std::function<GtkWindow*()> window);

// The window itself when a dialog can be attached to it: it exists, is shown
// and is not minimized. Otherwise null, and the dialog stands on its own,
// modal for the whole application.
GtkWindow* windowForAttaching(GtkWindow* window);

// Makes a dialog modal: attached to the parent when there is one, otherwise
// blocking every window of the application. It never runs a nested main loop,
// so WebKit and the rest of the application keep running while it is open.
void presentModal(GtkWidget* dialog, GtkWindow* parent);

} // namespace corvala::ui
