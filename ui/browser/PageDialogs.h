#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace corvala::ui {

// Answers a web view's alert, confirm, prompt and file-chooser requests with
// GTK dialogs attached to its window. window: the window the dialogs attach to
// (may answer null). The handlers are disconnected when the web view dies, and
// a dialog still open then is closed and its request answered as cancelled.
void attachPageDialogs(WebKitWebView* webView, std::function<GtkWindow*()> window);

} // namespace corvala::ui
