#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

namespace corvala::ui {

// Prints a web view through WebKit's print operation and the GTK print
// dialog attached to its window. Each configuration's instance answers the
// page's replaced window.print for the web view it belongs to.
class PrintHandler {
public:
    PrintHandler(WebKitUserContentManager* manager, WebKitWebView* webView);
    ~PrintHandler();
    PrintHandler(const PrintHandler&) = delete;
    PrintHandler& operator=(const PrintHandler&) = delete;

    // Prints nothing for a web view that is not in a window. The dialog runs
    // from the main loop, so the caller (a menu, a page's message) returns at once.
    static void print(WebKitWebView* webView);

    // The application's print settings; every job works on a copy of them.
    static GtkPrintSettings* sharedSettings();

    // Runs the print dialog for an operation on a window. Tests replace it so
    // that no modal dialog blocks them; an empty function restores the dialog.
    using RunDialog = std::function<void(WebKitPrintOperation*, GtkWindow*)>;
    static void setRunDialogForTesting(RunDialog runDialog);

private:
    static void messageReceived(WebKitUserContentManager*, gpointer, gpointer);

    GObjectWeakPtr<WebKitWebView> m_webView;
    SignalConnection m_message;
};

} // namespace corvala::ui
