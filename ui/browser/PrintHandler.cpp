#include "ui/browser/PrintHandler.h"

#include "core/base/Translation.h"
#include "core/browser/PrintOutput.h"
#include "ui/base/Alert.h"
#include "ui/base/Compat.h"
#include "ui/base/ProcessState.h"

#include <utility>

namespace corvala::ui {

PrintHandler::PrintHandler(WebKitUserContentManager* manager, WebKitWebView* webView)
    : m_webView(webView)
{
    m_message = connectSignal(manager, "script-message-received::print", messageReceived, this);
    compat::registerScriptMessageHandler(manager, "print");
}

PrintHandler::~PrintHandler()
{
    m_message.disconnect();
}

void PrintHandler::messageReceived(WebKitUserContentManager*, gpointer, gpointer data)
{
    auto* self = static_cast<PrintHandler*>(data);
    print(self->m_webView.lock().get());
}

GtkPrintSettings* PrintHandler::sharedSettings()
{
    auto& settings = ProcessState::get().printSettings;
    if (!settings)
        settings = GObjectPtr<GtkPrintSettings>::adopt(gtk_print_settings_new());
    return settings.get();
}

namespace {

// Print to File offers the page's title in the documents folder; a printer
// the user picks ignores it.
void offerOutputFile(GtkPrintSettings* settings, WebKitWebView* view)
{
    const char* title = webkit_web_view_get_title(view);
    const auto file = PrintOutput::destination(
        PrintOutput::folder(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS), g_get_home_dir()), title ? title : "");
    g_autofree char* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    if (!uri)
        return;
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// A job that fails after its dialog closed would otherwise end in silence:
// the user would look for a file or a sheet that never comes.
void showFailure(WebKitPrintOperation*, GError* error, gpointer window)
{
    AlertContent content;
    content.message = tr(PrintOutput::failureText);
    content.detail = error && error->message ? error->message : "";
    content.buttons = { { tr("OK"), GTK_RESPONSE_OK } };
    content.defaultResponse = GTK_RESPONSE_OK;
    showAlert(GTK_WINDOW(window), content);
}

} // namespace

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
            offerOutputFile(settings, view);
            webkit_print_operation_set_print_settings(operation, settings);
            // Disconnected with the window: a failure after it closed has nobody to tell.
            g_signal_connect_object(operation, "failed", G_CALLBACK(showFailure), top, GConnectFlags(0));
            if (const auto& hook = ProcessState::get().runPrintDialog)
                hook(operation, GTK_WINDOW(top));
            else
                webkit_print_operation_run_dialog(operation, GTK_WINDOW(top));
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<GObjectPtr<WebKitWebView>*>(data); });
}

} // namespace corvala::ui
