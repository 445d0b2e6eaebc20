#include "ui/browser/PageDialogs.h"

#include "core/base/AttachedOwner.h"
#include "core/base/GObjectPtr.h"
#include "core/base/Translation.h"
#include "core/base/URL.h"
#include "core/browser/DialogOrigin.h"
#include "core/browser/PageDialogLimit.h"
#include "core/browser/UploadFilter.h"
#include "ui/base/Accessibility.h"
#include "ui/base/Alert.h"
#include "ui/browser/PageScripts.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

struct PageDialogs::State {
    WebKitWebView* webView = nullptr;
    std::function<GtkWindow*()> window;
    PageDialogLimit limit;
    // The page's dialogs that are open, in the order they opened.
    std::vector<GtkWidget*> open;
    std::function<void(bool)> onLeaveAnswered;

    GtkWindow* currentWindow() const { return window ? window() : nullptr; }
};

namespace {

constexpr int promptFieldWidth = 300;

using State = PageDialogs::State;

// One page request and the dialog that answers it. It lives as long as the
// dialog widget and answers its request exactly once: from the dialog's
// response, or as cancelled when the dialog or the web view goes away first.
class Request {
public:
    virtual ~Request() { forgetWebView(); }

    static void attach(std::unique_ptr<Request> request, GtkWidget* dialog, WebKitWebView* webView, const std::shared_ptr<State>& state)
    {
        Request* self = request.get();
        self->m_dialog = dialog;
        self->m_webView = webView;
        self->m_state = state;
        state->open.push_back(dialog);
        g_object_weak_ref(G_OBJECT(webView), webViewGone, self);
        // The dialog owns its request, which outlives the dialog's handlers.
        attachOwner(dialog, std::move(request));
        g_signal_connect(dialog, "response", G_CALLBACK(responded), self);
        g_signal_connect(dialog, "destroy", G_CALLBACK(destroyed), self);
    }

protected:
    virtual void answer(int response) = 0;
    // Told once the request is answered while the page still exists.
    virtual void answeredFor(State&, int) { }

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
        const bool pageLives = m_webView != nullptr;
        forgetWebView();
        auto state = m_state.lock();
        if (state)
            std::erase(state->open, m_dialog);
        answer(response);
        if (state && pageLives)
            answeredFor(*state, response);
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
    std::weak_ptr<State> m_state;
    bool m_answered = false;
};

class ScriptRequest final : public Request {
public:
    ScriptRequest(WebKitScriptDialog* dialog, GtkEntry* field, GtkToggleButton* stopOffer)
        : m_dialog(webkit_script_dialog_ref(dialog))
        , m_field(field)
        , m_stopOffer(GObjectPtr<GtkToggleButton>::ref(stopOffer))
    {
    }
    ~ScriptRequest() override { webkit_script_dialog_unref(m_dialog); }

private:
    void answeredFor(State& state, int response) override
    {
        if (webkit_script_dialog_get_dialog_type(m_dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            if (state.onLeaveAnswered)
                state.onLeaveAnswered(response == GTK_RESPONSE_OK);
            return;
        }
        state.limit.answered(PageDialogLimit::Clock::now(), m_stopOffer && gtk_toggle_button_get_active(m_stopOffer.get()));
    }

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
    GObjectPtr<GtkToggleButton> m_stopOffer;
};

// One upload chooser and the request it answers, exactly once: when the
// chooser answers, or as cancelled when the chooser goes away unanswered.
// The native chooser is the desktop portal's where there is one (inside a
// sandbox), else GTK's own chooser window.
class FileRequest {
public:
    FileRequest(WebKitFileChooserRequest* request, GtkFileChooserNative* chooser, WebKitWebView* webView, GtkWindow* parent)
        : m_request(GObjectPtr<WebKitFileChooserRequest>::ref(request))
        , m_chooser(GObjectPtr<GtkFileChooserNative>::adopt(chooser))
        , m_webView(webView)
    {
        m_response = connectSignal(chooser, "response", responded, this);
        // The chooser goes with the page that asked and with its window.
        g_object_weak_ref(G_OBJECT(webView), pageGone, this);
        if (parent)
            m_parentGone = connectSignal(
                parent, "destroy", +[](GtkWidget*, gpointer data) { windowGone(data); }, this);
    }
    ~FileRequest()
    {
        finish(GTK_RESPONSE_CANCEL);
        if (m_webView)
            g_object_weak_unref(G_OBJECT(m_webView), pageGone, this);
    }
    FileRequest(const FileRequest&) = delete;
    FileRequest& operator=(const FileRequest&) = delete;

    void show() { gtk_native_dialog_show(GTK_NATIVE_DIALOG(m_chooser.get())); }

private:
    static void pageGone(gpointer data, GObject*)
    {
        auto* self = static_cast<FileRequest*>(data);
        self->m_webView = nullptr;
        windowGone(self);
    }

    static void windowGone(gpointer data)
    {
        auto* self = static_cast<FileRequest*>(data);
        // Whatever the chooser says as it goes is not the user's answer.
        self->m_response.disconnect();
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(self->m_chooser.get()));
        delete self;
    }

    static void responded(GtkNativeDialog*, int response, gpointer data)
    {
        auto* self = static_cast<FileRequest*>(data);
        self->finish(response);
        // The chooser's answer is its end: the request and the chooser go.
        delete self;
    }

    void finish(int response)
    {
        if (m_answered)
            return;
        m_answered = true;
        m_response.disconnect();
        std::vector<std::string> paths;
        if (response == GTK_RESPONSE_ACCEPT) {
            GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(m_chooser.get()));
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
    GObjectPtr<GtkFileChooserNative> m_chooser;
    WebKitWebView* m_webView;
    SignalConnection m_response;
    SignalConnection m_parentGone;
    bool m_answered = false;
};

// The page's accept list as the chooser's first filter, with "All files"
// beside it; a page that accepts anything gets no filter.
void addFilters(GtkFileChooser* chooser, WebKitFileChooserRequest* request, WebKitWebView* webView)
{
    std::vector<std::string> accepted;
    if (const auto reported = PageScripts::takeUploadAccept(webView)) {
        // The input's own list, extensions and all.
        for (const auto& entry : UploadFilter::splitAccept(*reported))
            accepted.push_back(entry);
    } else if (const char* const* types = webkit_file_chooser_request_get_mime_types(request)) {
        for (const char* const* type = types; *type; ++type)
            accepted.emplace_back(*type);
    }
    const auto wanted = UploadFilter::fromAccept(accepted);
    if (wanted.empty())
        return;
    GtkFileFilter* pageFilter = gtk_file_filter_new();
    gtk_file_filter_set_name(pageFilter, tr("Files the page accepts").c_str());
    for (const auto& type : wanted.mimeTypes)
        gtk_file_filter_add_mime_type(pageFilter, type.c_str());
    for (const auto& pattern : wanted.patterns)
        gtk_file_filter_add_pattern(pageFilter, pattern.c_str());
    gtk_file_chooser_add_filter(chooser, pageFilter);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, tr("All files").c_str());
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
    gtk_file_chooser_set_filter(chooser, pageFilter);
}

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

// An answer given without a dialog: alert done, confirm false, prompt null.
void answerAtOnce(WebKitScriptDialog* request)
{
    if (webkit_script_dialog_get_dialog_type(request) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(request, FALSE);
}

// A dialog attached to a window is modal for the window manager, which keeps
// it above its window; GTK's own input grab is taken back, since it would
// also hold the window's close button and keys, and a page that asks for one
// dialog after another would lock the user out. The page takes no input
// meanwhile (see attach), and keys the dialog has no use for reach the
// window's commands (Ctrl+W, Ctrl+Q).
void presentPageDialog(GtkWidget* dialog, GtkWindow* parent)
{
    presentModal(dialog, parent);
    if (!parent)
        return;
    gtk_grab_remove(dialog);
    g_signal_connect_object(dialog, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer window) -> gboolean {
        return gtk_window_activate_key(GTK_WINDOW(window), event);
    }),
        parent, G_CONNECT_AFTER);
}

gboolean scriptDialog(WebKitWebView* webView, WebKitScriptDialog* request, const std::shared_ptr<State>& state)
{
    const auto type = webkit_script_dialog_get_dialog_type(request);
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
    PageDialogLimit::Reaction reaction = PageDialogLimit::Reaction::Show;
    if (!leaving)
        reaction = state->limit.requested(PageDialogLimit::Clock::now());
    if (reaction == PageDialogLimit::Reaction::AnswerAtOnce) {
        answerAtOnce(request);
        return TRUE;
    }
    GtkWindow* parent = windowForAttaching(state->currentWindow());
    const auto page = pageAddress(webView);
    // Browsers word the question before leaving a page themselves, and put
    // who is asking above anything else a page says: the page's text could
    // pretend to be anything, Corvala's own questions included.
    const std::string heading = leaving ? tr("Leave this page?") : DialogOrigin::heading(page);
    const char* message = webkit_script_dialog_get_message(request);

    AlertContent content;
    content.type = GTK_MESSAGE_OTHER;
    content.message = heading;
    content.title = DialogOrigin::title(page);
    content.defaultResponse = GTK_RESPONSE_OK;
    const AlertButton cancel { tr("Cancel"), GTK_RESPONSE_CANCEL };
    const AlertButton ok { tr("OK"), GTK_RESPONSE_OK };
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        content.detail = message ? message : "";
        content.buttons = { ok };
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        content.detail = message ? message : "";
        content.buttons = { cancel, ok };
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        content.detail = tr("Changes you made may not be saved.");
        content.buttons = { { tr("Stay on Page"), GTK_RESPONSE_CANCEL }, { tr("Leave Page"), GTK_RESPONSE_OK } };
        break;
    }
    GtkWidget* dialog = buildAlert(content);
    setAccessibleName(dialog, heading);
    makePlainDialog(dialog);
    GtkEntry* field = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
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
    }
    GtkToggleButton* stopOffer = nullptr;
    if (reaction == PageDialogLimit::Reaction::ShowWithStopOffer) {
        stopOffer = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_label(tr("Don't let this page show more dialogs").c_str()));
        gtk_widget_show(GTK_WIDGET(stopOffer));
        gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), GTK_WIDGET(stopOffer));
    }

    Request::attach(std::make_unique<ScriptRequest>(request, field, stopOffer), dialog, webView, state);
    presentPageDialog(dialog, parent);
    if (field)
        gtk_widget_grab_focus(GTK_WIDGET(field));
    return TRUE;
}

gboolean runFileChooser(WebKitWebView* webView, WebKitFileChooserRequest* request, const std::shared_ptr<State>& state)
{
    // The chooser belongs to its window even while that window is hidden or
    // minimized; it stands alone only when there is no window at all.
    GtkWindow* parent = state->currentWindow();
    // The 4.1 API does not say whether the page accepts folders, so the
    // chooser offers files, as WebKit's own chooser does.
    const bool several = webkit_file_chooser_request_get_select_multiple(request);
    // Without a title the window manager shows the program's name; the title
    // says what the files are for.
    const std::string title = several ? tr("Choose Files to Upload") : tr("Choose a File to Upload");
    // GTK takes the buttons' labels as they are given: they are translated here.
    GtkFileChooserNative* native
        = gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_OPEN, tr("_Open").c_str(), tr("_Cancel").c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    gtk_file_chooser_set_select_multiple(chooser, several);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    addFilters(chooser, request, webView);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    (new FileRequest(request, native, webView, parent))->show();
    return TRUE;
}

bool isInput(GdkEventType type)
{
    switch (type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
        return true;
    default:
        return false;
    }
}

} // namespace

PageDialogs::PageDialogs(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

PageDialogs::~PageDialogs() = default;

PageDialogs& PageDialogs::attach(WebKitWebView* webView, std::function<GtkWindow*()> window)
{
    if (auto* attached = ownerOf<PageDialogs>(webView))
        return *attached;
    auto state = std::make_shared<State>();
    state->webView = webView;
    state->window = std::move(window);
    auto* owner = new PageDialogs(std::move(state));
    attachOwner(webView, std::unique_ptr<PageDialogs>(owner));

    // The handlers' data is the web view's own owner, which outlives them.
    g_signal_connect(webView, "script-dialog", G_CALLBACK(+[](WebKitWebView* self, WebKitScriptDialog* request, gpointer data) -> gboolean {
        return scriptDialog(self, request, static_cast<PageDialogs*>(data)->m_state);
    }),
        owner);
    g_signal_connect(webView, "run-file-chooser",
        G_CALLBACK(+[](WebKitWebView* self, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
            return runFileChooser(self, request, static_cast<PageDialogs*>(data)->m_state);
        }),
        owner);
    // Another page starts afresh.
    g_signal_connect(webView, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_COMMITTED)
            static_cast<PageDialogs*>(data)->m_state->limit.pageLoaded();
    }),
        owner);
    // While a dialog is up, the page is as good as behind it: it takes no
    // input (the dialog has no GTK grab, see presentPageDialog).
    g_signal_connect(webView, "event", G_CALLBACK(+[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
        return !static_cast<PageDialogs*>(data)->m_state->open.empty() && isInput(event->type);
    }),
        owner);
    return *owner;
}

bool PageDialogs::isShowing() const
{
    return !m_state->open.empty();
}

void PageDialogs::dismissAndSilence()
{
    m_state->limit.silence();
    const auto open = m_state->open;
    for (GtkWidget* dialog : open)
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
}

void PageDialogs::setOnLeaveAnswered(std::function<void(bool leave)> answered)
{
    m_state->onLeaveAnswered = std::move(answered);
}

} // namespace corvala::ui
