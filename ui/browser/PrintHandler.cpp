#include "ui/browser/PrintHandler.h"

#include "ui/base/Compat.h"
#include "ui/base/ProcessState.h"

#include <utility>

namespace corvala::ui {

PrintHandler::PrintHandler(WebKitUserContentManager* manager, WebKitWebView* webView)
{
    g_weak_ref_init(&m_webView, webView);
    m_message = SignalConnection(manager, g_signal_connect(manager, "script-message-received::print", G_CALLBACK(messageReceived), this));
    compat::registerScriptMessageHandler(manager, "print");
}

PrintHandler::~PrintHandler()
{
    m_message.disconnect();
    g_weak_ref_clear(&m_webView);
}

void PrintHandler::messageReceived(WebKitUserContentManager*, gpointer, gpointer data)
{
    auto* self = static_cast<PrintHandler*>(data);
    const auto webView = GObjectPtr<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&self->m_webView)));
    print(webView.get());
}

GtkPrintSettings* PrintHandler::sharedSettings()
{
    auto& settings = ProcessState::get().printSettings;
    if (!settings)
        settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    return settings.get();
}

void PrintHandler::setRunDialogForTesting(RunDialog runDialog)
{
    ProcessState::get().runPrintDialog = std::move(runDialog);
}

void PrintHandler::print(WebKitWebView* webView)
{
    if (!webView)
        return;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(webView));
    if (!toplevel || !gtk_widget_is_toplevel(toplevel) || !GTK_IS_WINDOW(toplevel))
        return;
    // The dialog runs its own loop until the user closes it; run it from the
    // main loop rather than inside the menu's or the page's call.
    auto* pending = new GObjectPtr<WebKitWebView>(GObjectPtr<WebKitWebView>::ref(webView));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            WebKitWebView* view = static_cast<GObjectPtr<WebKitWebView>*>(data)->get();
            GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
            if (!top || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top) || gtk_widget_in_destruction(top))
                return G_SOURCE_REMOVE;
            g_autoptr(WebKitPrintOperation) operation = webkit_print_operation_new(view);
            // The job's own copy: what the user picks stays with this job.
            g_autoptr(GtkPrintSettings) settings = gtk_print_settings_copy(sharedSettings());
            webkit_print_operation_set_print_settings(operation, settings);
            if (const auto& hook = ProcessState::get().runPrintDialog)
                hook(operation, GTK_WINDOW(top));
            else
                webkit_print_operation_run_dialog(operation, GTK_WINDOW(top));
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<GObjectPtr<WebKitWebView>*>(data); });
}

} // namespace corvala::ui
