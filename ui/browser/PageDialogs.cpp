#include "ui/browser/PageDialogs.h"

#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "core/base/URL.h"
#include "core/browser/DialogOrigin.h"
#include "ui/base/Accessibility.h"
#include "ui/base/Alert.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

namespace {

constexpr int promptFieldWidth = 300;

// One page request and the dialog that answers it. It lives as long as the
// dialog widget and answers its request exactly once: from the dialog's
// response, or as cancelled when the dialog or the web view goes away first.
class Request {
public:
    virtual ~Request() { forgetWebView(); }

    void attach(GtkWidget* dialog, WebKitWebView* webView)
    {
        m_dialog = dialog;
        m_webView = webView;
        g_object_weak_ref(G_OBJECT(webView), webViewGone, this);
        g_object_set_data_full(G_OBJECT(dialog), "corvala-page-request", this, [](gpointer data) { delete static_cast<Request*>(data); });
        g_signal_connect(dialog, "response", G_CALLBACK(responded), this);
        g_signal_connect(dialog, "destroy", G_CALLBACK(destroyed), this);
    }

protected:
    virtual void answer(int response) = 0;

private:
    static void responded(GtkDialog* dialog, int response, gpointer data)
    {
        static_cast<Request*>(data)->finish(response);
        gtk_widget_destroy(GTK_WIDGET(dialog));
    }

    static void destroyed(GtkWidget*, gpointer data) { static_cast<Request*>(data)->finish(GTK_RESPONSE_NONE); }

    void finish(int response)
    {
        if (m_answered)
            return;
        m_answered = true;
        forgetWebView();
        answer(response);
    }

    void forgetWebView()
    {
        if (m_webView)
            g_object_weak_unref(G_OBJECT(m_webView), webViewGone, this);
        m_webView = nullptr;
    }

    static void webViewGone(gpointer data, GObject*)
    {
        auto* self = static_cast<Request*>(data);
        // The weak reference is already gone with the web view.
        self->m_webView = nullptr;
        self->finish(GTK_RESPONSE_NONE);
        gtk_widget_destroy(self->m_dialog);
    }

    GtkWidget* m_dialog = nullptr;
    WebKitWebView* m_webView = nullptr;
    bool m_answered = false;
};

class ScriptRequest final : public Request {
public:
    ScriptRequest(WebKitScriptDialog* dialog, GtkEntry* field)
        : m_dialog(webkit_script_dialog_ref(dialog))
        , m_field(field)
    {
    }
    ~ScriptRequest() override { webkit_script_dialog_unref(m_dialog); }

private:
    void answer(int response) override
    {
        const bool confirmed = response == GTK_RESPONSE_OK;
        switch (webkit_script_dialog_get_dialog_type(m_dialog)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(m_dialog, confirmed);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // A prompt that is closed without a text answers null to the page.
            if (confirmed && m_field)
                webkit_script_dialog_prompt_set_text(m_dialog, gtk_entry_get_text(m_field));
            break;
        }
        webkit_script_dialog_close(m_dialog);
    }

    WebKitScriptDialog* m_dialog;
    GtkEntry* m_field;
};

class FileRequest final : public Request {
public:
    FileRequest(WebKitFileChooserRequest* request, GtkFileChooser* chooser)
        : m_request(GObjectPtr<WebKitFileChooserRequest>::ref(request))
        , m_chooser(chooser)
    {
    }

private:
    void answer(int response) override
    {
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_filenames(m_chooser);
            for (GSList* item = files; item; item = item->next)
                paths.emplace_back(static_cast<char*>(item->data));
            g_slist_free_full(files, g_free);
        }
        if (paths.empty()) {
            webkit_file_chooser_request_cancel(m_request.get());
            return;
        }
        std::vector<const char*> list;
        for (const auto& path : paths)
            list.push_back(path.c_str());
        list.push_back(nullptr);
        webkit_file_chooser_request_select_files(m_request.get(), list.data());
    }

    GObjectPtr<WebKitFileChooserRequest> m_request;
    GtkFileChooser* m_chooser;
};

std::optional<URL> pageAddress(WebKitWebView* webView)
{
    const char* uri = webkit_web_view_get_uri(webView);
    return uri && *uri ? URL::parseFromEngine(uri) : std::nullopt;
}

// A page's dialog is a small window of its own: no minimise or maximise
// button where the window manager reads the hints, no resizing, and a dialog's
// place above its window.
void makePlainDialog(GtkWidget* dialog)
{
    gtk_window_set_type_hint(GTK_WINDOW(dialog), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
        if (GdkWindow* surface = gtk_widget_get_window(widget))
            gdk_window_set_functions(surface, GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    }),
        nullptr);
}

struct Attachment {
    std::function<GtkWindow*()> window;

    GtkWindow* currentWindow() const { return window ? window() : nullptr; }
};

gboolean scriptDialog(WebKitWebView* webView, WebKitScriptDialog* request, gpointer data)
{
    const auto* attachment = static_cast<Attachment*>(data);
    GtkWindow* parent = windowForAttaching(attachment->currentWindow());
    const auto type = webkit_script_dialog_get_dialog_type(request);
    const auto page = pageAddress(webView);
    // Browsers word the question before leaving a page themselves, and put
    // who is asking above anything else a page says: the page's text could
    // pretend to be anything, Corvala's own questions included.
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    const std::string heading = leaving ? tr("Leave this page?") : DialogOrigin::heading(page);
    const char* message = webkit_script_dialog_get_message(request);

    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(0), GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", heading.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), DialogOrigin::title(page).c_str());
    setAccessibleName(dialog, heading);
    makePlainDialog(dialog);
    if (!leaving)
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message ? message : "");
    GtkEntry* field = nullptr;
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("OK").c_str(), GTK_RESPONSE_OK);
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("Cancel").c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("OK").c_str(), GTK_RESPONSE_OK);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", tr("Changes you made may not be saved.").c_str());
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("Stay on Page").c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("Leave Page").c_str(), GTK_RESPONSE_OK);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
        field = GTK_ENTRY(gtk_entry_new());
        const char* defaultText = webkit_script_dialog_prompt_get_default_text(request);
        gtk_entry_set_text(field, defaultText ? defaultText : "");
        gtk_entry_set_activates_default(field, TRUE);
        // The field is read as the answer to the page's question.
        setAccessibleName(GTK_WIDGET(field), message ? message : heading);
        gtk_widget_set_size_request(GTK_WIDGET(field), promptFieldWidth, -1);
        gtk_widget_set_halign(GTK_WIDGET(field), GTK_ALIGN_CENTER);
        gtk_widget_show(GTK_WIDGET(field));
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), GTK_WIDGET(field));
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("Cancel").c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), tr("OK").c_str(), GTK_RESPONSE_OK);
        break;
    }
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    (new ScriptRequest(request, field))->attach(dialog, webView);
    presentModal(dialog, parent);
    if (field)
        gtk_widget_grab_focus(GTK_WIDGET(field));
    return TRUE;
}

gboolean runFileChooser(WebKitWebView* webView, WebKitFileChooserRequest* request, gpointer data)
{
    const auto* attachment = static_cast<Attachment*>(data);
    // The chooser belongs to its window even while that window is hidden or
    // minimized; it stands alone only when there is no window at all.
    GtkWindow* parent = attachment->currentWindow();
    // The 4.1 API does not say whether the page accepts folders, so the
    // chooser offers files, as WebKit's own chooser does.
    const bool several = webkit_file_chooser_request_get_select_multiple(request);
    // Without a title the window manager shows the program's name; the title
    // says what the files are for.
    const std::string title = several ? tr("Choose Files to Upload") : tr("Choose a File to Upload");
    // GTK takes the buttons' labels as they are given: they are translated here.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, tr("_Cancel").c_str(),
        GTK_RESPONSE_CANCEL, tr("_Open").c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, several);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    (new FileRequest(request, chooser))->attach(dialog, webView);
    presentModal(dialog, parent);
    return TRUE;
}

} // namespace

void attachPageDialogs(WebKitWebView* webView, std::function<GtkWindow*()> window)
{
    // Each handler holds the attachment; it goes when both handlers die with
    // the web view.
    using Shared = std::shared_ptr<Attachment>;
    const auto attachment = std::make_shared<Attachment>(Attachment { std::move(window) });
    auto release = +[](gpointer data, GClosure*) { delete static_cast<Shared*>(data); };
    g_signal_connect_data(webView, "script-dialog",
        G_CALLBACK(+[](WebKitWebView* self, WebKitScriptDialog* request, gpointer data) -> gboolean {
            return scriptDialog(self, request, static_cast<Shared*>(data)->get());
        }),
        new Shared(attachment), release, GConnectFlags(0));
    g_signal_connect_data(webView, "run-file-chooser",
        G_CALLBACK(+[](WebKitWebView* self, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
            return runFileChooser(self, request, static_cast<Shared*>(data)->get());
        }),
        new Shared(attachment), release, GConnectFlags(0));
}

} // namespace corvala::ui
