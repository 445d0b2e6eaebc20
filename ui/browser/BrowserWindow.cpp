#include "ui/browser/BrowserWindow.h"

#include "core/base/UserDefaults.h"
#include "core/browser/NavigationPolicy.h"
#include "ui/base/Appearance.h"
#include "ui/base/Compat.h"
#include "ui/base/Rendering.h"
#include "ui/browser/PageDialogs.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace corvala::ui {

namespace {

constexpr const char* untitled = "Corvala";
constexpr const char* startingText = "Starting Corvala";
constexpr int defaultWidth = 1280;
constexpr int defaultHeight = 860;
constexpr int minimumWidth = 480;
constexpr int minimumHeight = 400;
constexpr int newWindowOffset = 24;
constexpr int frameSaveDelayMilliseconds = 400;
constexpr const char* controllerKey = "corvala-browser-window-controller";

constexpr const char* printScript = "window.print = function () { window.webkit.messageHandlers.print.postMessage(null); };";
constexpr const char* keepSignedInScript = "(function () { var keep = document.querySelector(\"form[action='/login'] "
                                           "input[name='keep']\"); if (keep) { keep.checked = true; } })();";

// WebKitGTK's 4.1 API does not tell a navigation from a link with a download
// attribute. This script, in a world of its own that pages cannot reach, says
// which address such a click is about to load. It listens last (bubbling, on
// the window) so that a click the page cancels is never reported: a stale
// report would turn the next plain link to that address into a download.
constexpr const char* downloadLinkWorld = "corvala";
constexpr const char* downloadLinkScript
    = "window.addEventListener('click', function (event) {"
      " if (event.defaultPrevented) { return; }"
      " var link = event.target && event.target.closest ? event.target.closest('a[download]') : null;"
      " if (link && link.href) { window.webkit.messageHandlers.downloadLink.postMessage(String(link.href)); }"
      " }, false);";

std::optional<URL> parseURI(const char* uri)
{
    if (!uri || !*uri)
        return std::nullopt;
    return URL::parse(uri);
}

void ensurePrivateFolder(const std::filesystem::path& folder)
{
    // A folder that cannot be made leaves WebKit to fail on its own terms.
    g_mkdir_with_parents(folder.c_str(), 0700);
}

PrintHandler::RunDialog& runDialogHook()
{
    static PrintHandler::RunDialog hook;
    return hook;
}

const char* coverCSS = R"css(
.corvala-cover-text { font-size: 15pt; }
.corvala-cover.light .corvala-cover-text, .corvala-cover.light spinner { color: rgba(0, 0, 0, 0.5); }
.corvala-cover.dark .corvala-cover-text, .corvala-cover.dark spinner { color: rgba(255, 255, 255, 0.55); }
.corvala-cover.dark button.corvala-cover-button { background-image: none; background-color: rgba(255, 255, 255, 0.12); color: rgba(255, 255, 255, 0.85);
    border-color: rgba(255, 255, 255, 0.18); box-shadow: none; text-shadow: none; -gtk-icon-shadow: none; }
.corvala-cover.dark button.corvala-cover-button:hover { background-color: rgba(255, 255, 255, 0.18); }
.corvala-cover.dark button.corvala-cover-button:active { background-color: rgba(255, 255, 255, 0.24); }
)css";

void installCoverStyle()
{
    static bool installed = false;
    if (installed)
        return;
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return;
    installed = true;
    g_autoptr(GtkCssProvider) provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, coverCSS, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

} // namespace

// ---------------------------------------------------------------- CoverView

CoverView::CoverView()
{
    installCoverStyle();
    m_root = GObjectPtr<GtkWidget>::sink(gtk_event_box_new());
    GtkWidget* root = m_root.get();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(root), TRUE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(root), FALSE);
    gtk_widget_set_app_paintable(root, TRUE);
    gtk_widget_set_can_focus(root, TRUE);
    gtk_widget_add_events(root,
        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK
            | GDK_KEY_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_widget_set_halign(root, GTK_ALIGN_FILL);
    gtk_widget_set_valign(root, GTK_ALIGN_FILL);
    gtk_style_context_add_class(gtk_widget_get_style_context(root), "corvala-cover");
    // The window shows its children with show_all; the cover decides itself
    // which of its parts are visible.
    gtk_widget_set_no_show_all(root, TRUE);

    GtkWidget* stack = gtk_box_new(GTK_ORIENTATION_VERTICAL, 14);
    gtk_widget_set_valign(stack, GTK_ALIGN_CENTER);
    gtk_widget_set_halign(stack, GTK_ALIGN_FILL);
    // The text never runs closer than 24 points to either edge.
    gtk_widget_set_margin_start(stack, 24);
    gtk_widget_set_margin_end(stack, 24);

    m_spinner = gtk_spinner_new();
    gtk_widget_set_size_request(m_spinner, 32, 32);
    gtk_widget_set_halign(m_spinner, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(m_spinner, TRUE);

    m_label = gtk_label_new(startingText);
    gtk_label_set_justify(GTK_LABEL(m_label), GTK_JUSTIFY_CENTER);
    gtk_label_set_line_wrap(GTK_LABEL(m_label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(m_label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(m_label), -1);
    gtk_label_set_xalign(GTK_LABEL(m_label), 0.5);
    gtk_label_set_selectable(GTK_LABEL(m_label), FALSE);
    gtk_widget_set_halign(m_label, GTK_ALIGN_FILL);
    gtk_style_context_add_class(gtk_widget_get_style_context(m_label), "corvala-cover-text");

    m_button = gtk_button_new_with_label("Try Again");
    gtk_style_context_add_class(gtk_widget_get_style_context(m_button), "corvala-cover-button");
    gtk_widget_set_halign(m_button, GTK_ALIGN_CENTER);
    gtk_widget_set_no_show_all(m_button, TRUE);

    gtk_box_pack_start(GTK_BOX(stack), m_spinner, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stack), m_label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stack), m_button, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(root), stack);
    gtk_widget_show(stack);
    gtk_widget_show(m_label);
    gtk_widget_show(m_spinner);
    gtk_spinner_start(GTK_SPINNER(m_spinner));
    gtk_widget_show(root);

    m_connections.emplace_back(root, g_signal_connect(root, "draw", G_CALLBACK(draw), this));
    for (const char* signal : { "button-press-event", "button-release-event", "scroll-event", "key-release-event", "motion-notify-event" })
        m_connections.emplace_back(root, g_signal_connect(root, signal, G_CALLBACK(swallow), this));
    m_connections.emplace_back(root, g_signal_connect(root, "key-press-event", G_CALLBACK(keyPressed), this));
    m_connections.emplace_back(m_button, g_signal_connect(m_button, "clicked", G_CALLBACK(clicked), this));
    if (GtkSettings* settings = gtk_settings_get_default()) {
        m_connections.emplace_back(
            settings, g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(appearanceChanged), this));
        m_connections.emplace_back(settings, g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(appearanceChanged), this));
    }
    applyAppearance();
}

CoverView::~CoverView()
{
    m_connections.clear();
}

void CoverView::applyAppearance()
{
    m_dark = prefersDarkAppearance();
    GtkStyleContext* style = gtk_widget_get_style_context(m_root.get());
    gtk_style_context_remove_class(style, m_dark ? "light" : "dark");
    gtk_style_context_add_class(style, m_dark ? "dark" : "light");
    gtk_widget_queue_draw(m_root.get());
}

void CoverView::appearanceChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    self->applyAppearance();
    if (self->onAppearanceChanged)
        self->onAppearanceChanged();
}

gboolean CoverView::draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    const GdkRGBA color = pageColor(self->m_dark);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    gdk_cairo_set_source_rgba(cr, &color);
    cairo_paint(cr);
    cairo_restore(cr);
    // The spinner, text and button draw on top.
    return FALSE;
}

gboolean CoverView::swallow(GtkWidget* widget, GdkEvent* event, gpointer)
{
    if (event->type == GDK_BUTTON_PRESS)
        gtk_widget_grab_focus(widget);
    return TRUE;
}

gboolean CoverView::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<CoverView*>(data);
    const bool isReturn = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
    const GdkModifierType modifiers = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    if (isReturn && !modifiers && self->isButtonShown()) {
        gtk_widget_activate(self->m_button);
        return TRUE;
    }
    // Keys with Control are the window's shortcuts; let the window have them.
    if (modifiers & GDK_CONTROL_MASK)
        return FALSE;
    return TRUE;
}

void CoverView::clicked(GtkButton*, gpointer data)
{
    static_cast<CoverView*>(data)->tryAgain();
}

void CoverView::busy(const std::string& text)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    m_retry = nullptr;
    gtk_widget_hide(m_button);
    gtk_widget_show(m_spinner);
    gtk_spinner_start(GTK_SPINNER(m_spinner));
    m_state = State::Busy;
    show();
}

void CoverView::problem(const std::string& text, std::function<void()> retry)
{
    gtk_label_set_text(GTK_LABEL(m_label), text.c_str());
    m_retry = std::move(retry);
    gtk_spinner_stop(GTK_SPINNER(m_spinner));
    gtk_widget_hide(m_spinner);
    gtk_widget_show(m_button);
    m_state = State::Problem;
    show();
}

void CoverView::show()
{
    const bool wasShown = isShown();
    gtk_widget_show(m_root.get());
    if (onShownChanged && !wasShown)
        onShownChanged(true);
    // Keys go to the cover (Return to its button), never to the page.
    if (isButtonShown())
        gtk_widget_grab_focus(m_button);
    else
        gtk_widget_grab_focus(m_root.get());
}

void CoverView::hide()
{
    const bool wasShown = isShown();
    gtk_widget_hide(m_root.get());
    if (onShownChanged && wasShown)
        onShownChanged(false);
}

bool CoverView::isShown() const
{
    return gtk_widget_get_visible(m_root.get());
}

std::string CoverView::text() const
{
    return gtk_label_get_text(GTK_LABEL(m_label));
}

bool CoverView::isSpinning() const
{
    gboolean active = FALSE;
    g_object_get(m_spinner, "active", &active, nullptr);
    return gtk_widget_get_visible(m_spinner) && active;
}

bool CoverView::isButtonShown() const
{
    return gtk_widget_get_visible(m_button);
}

void CoverView::tryAgain()
{
    if (!m_retry)
        return;
    // The callback may replace the stored one (a new problem); run a copy.
    auto retry = m_retry;
    retry();
}

// ---------------------------------------------------------------- PrintHandler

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
    auto* webView = static_cast<WebKitWebView*>(g_weak_ref_get(&self->m_webView));
    if (!webView)
        return;
    print(webView);
    g_object_unref(webView);
}

GtkPrintSettings* PrintHandler::sharedSettings()
{
    static GtkPrintSettings* settings = gtk_print_settings_new();
    return settings;
}

void PrintHandler::setRunDialogForTesting(RunDialog runDialog)
{
    runDialogHook() = std::move(runDialog);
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
            if (const auto& hook = runDialogHook())
                hook(operation, GTK_WINDOW(top));
            else
                webkit_print_operation_run_dialog(operation, GTK_WINDOW(top));
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<GObjectPtr<WebKitWebView>*>(data); });
}

// ---------------------------------------------------------------- BrowserWindowController

struct BrowserWindowController::WeakWindow {
    GtkWindow* window = nullptr;
    bool destroyed = false;
    GtkWindow* get() const { return destroyed ? nullptr : window; }
};

WebKitWebContext* BrowserWindowController::sharedContext()
{
    static WebKitWebContext* context = [] {
        const auto data = std::filesystem::path(g_get_user_data_dir()) / "Corvala" / "web";
        const auto cache = std::filesystem::path(g_get_user_cache_dir()) / "Corvala" / "web";
        ensurePrivateFolder(data);
        ensurePrivateFolder(cache);
        g_autoptr(WebKitWebsiteDataManager) manager
            = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        // Without a cookie store on disk every session ends with the process,
        // and a sign-in the user asked to keep would not outlive a restart.
        const auto cookies = data / "cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(
            webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        WebKitWebContext* made = webkit_web_context_new_with_website_data_manager(manager);
        // Must happen before the context's first web view exists.
        webkit_web_context_set_sandbox_enabled(made, TRUE);
        g_signal_connect(made, "download-started", G_CALLBACK(downloadStarted), nullptr);
        return made;
    }();
    return context;
}

void BrowserWindowController::downloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer)
{
    WebKitWebView* view = webkit_download_get_web_view(download);
    auto* controller = view ? static_cast<BrowserWindowController*>(g_object_get_data(G_OBJECT(view), controllerKey)) : nullptr;
    if (!controller) {
        // Nobody could say where it goes or tell of its end.
        webkit_download_cancel(download);
        return;
    }
    controller->m_downloads.track(download);
}

void BrowserWindowController::downloadLinkClicked(WebKitUserContentManager*, gpointer message, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    std::string address = compat::scriptMessageText(message);
    if (address.empty())
        self->m_clickedDownloadLink.reset();
    else
        self->m_clickedDownloadLink = std::move(address);
}

std::shared_ptr<BrowserWindowController> BrowserWindowController::create(std::shared_ptr<WindowConfiguration> configuration)
{
    return std::shared_ptr<BrowserWindowController>(new BrowserWindowController(std::move(configuration)));
}

BrowserWindowController* BrowserWindowController::fromWindow(GtkWindow* window)
{
    return window ? static_cast<BrowserWindowController*>(g_object_get_data(G_OBJECT(window), controllerKey)) : nullptr;
}

template <typename Callback> void BrowserWindowController::connect(gpointer instance, const char* signal, Callback callback)
{
    m_connections.emplace_back(instance, g_signal_connect(instance, signal, G_CALLBACK(callback), this));
}

BrowserWindowController::BrowserWindowController(std::shared_ptr<WindowConfiguration> configuration)
    : m_weakWindow(std::make_shared<WeakWindow>())
    , m_downloads([weak = m_weakWindow] { return weak->get(); })
{
    WebKitWebContext* context = sharedContext();
    // A window of its own starts its web process now, while it is built and
    // while the cover shows; its view shares the process without being given
    // an address before its first page.
    GObjectPtr<WebKitWebView> started = configuration ? GObjectPtr<WebKitWebView>() : startWebProcess(context);

    // Each web view has its own content manager, so a page's print message
    // always tells which view sent it.
    m_contentManager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    g_autoptr(WebKitUserScript) print = webkit_user_script_new(
        printScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_contentManager.get(), print);

    WebKitWebView* related = configuration ? configuration->related.get() : started.get();
    GtkWidget* view = related
        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", m_contentManager.get(), nullptr))
        : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", m_contentManager.get(), nullptr));
    m_webView = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(view));
    applyRendering(webkit_web_view_get_settings(m_webView.get()));

    // Swipes go back and forward, as they do in the desktop's browsers.
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(m_webView.get()), TRUE);

    m_printHandler = std::make_unique<PrintHandler>(m_contentManager.get(), m_webView.get());
    g_autoptr(WebKitUserScript) keep = webkit_user_script_new(
        keepSignedInScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_contentManager.get(), keep);

    connect(m_contentManager.get(), "script-message-received::downloadLink", downloadLinkClicked);
    compat::registerScriptMessageHandlerInWorld(m_contentManager.get(), "downloadLink", downloadLinkWorld);
    g_autoptr(WebKitUserScript) downloadLinks = webkit_user_script_new_for_world(downloadLinkScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, downloadLinkWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_contentManager.get(), downloadLinks);

    GApplication* application = g_application_get_default();
    GtkWidget* window
        = GTK_IS_APPLICATION(application) ? gtk_application_window_new(GTK_APPLICATION(application)) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_window = GObjectPtr<GtkWindow>::ref(GTK_WINDOW(window));
    m_weakWindow->window = m_window.get();
    gtk_window_set_title(m_window.get(), untitled);
    gtk_window_set_default_size(m_window.get(), defaultWidth, defaultHeight);
    GdkGeometry geometry {};
    geometry.min_width = minimumWidth;
    geometry.min_height = minimumHeight;
    gtk_window_set_geometry_hints(m_window.get(), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    g_object_set_data(G_OBJECT(window), controllerKey, this);
    g_object_set_data(G_OBJECT(view), controllerKey, this);

    m_cover = std::make_unique<CoverView>();
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), view);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_cover->widget());
    // The overlay would size the cover by what a long text asks for; it takes
    // exactly the page's area instead, and the text wraps within it.
    connect(overlay, "get-child-position", coverPosition);
    gtk_container_add(GTK_CONTAINER(window), overlay);
    gtk_widget_show(view);
    gtk_widget_show(overlay);
    applyPageColor();
    m_cover->onShownChanged = [this](bool shown) { coverShownChanged(shown); };
    m_cover->onAppearanceChanged = [this] { applyPageColor(); };

    // The menu reaches the commands as "win.<name>" in this window.
    GActionMap* map = nullptr;
    if (GTK_IS_APPLICATION_WINDOW(window)) {
        map = G_ACTION_MAP(window);
    } else {
        m_actionGroup = GObjectPtr<GSimpleActionGroup>::adopt(g_simple_action_group_new());
        gtk_widget_insert_action_group(window, "win", G_ACTION_GROUP(m_actionGroup.get()));
        map = G_ACTION_MAP(m_actionGroup.get());
    }
    for (WindowCommand command : allWindowCommands) {
        const std::string name(actionName(command));
        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        g_object_set_data(G_OBJECT(action.get()), "corvala-command", GINT_TO_POINTER(static_cast<int>(command) + 1));
        connect(action.get(), "activate", actionActivated);
        g_action_map_add_action(map, G_ACTION(action.get()));
        m_actions.emplace(command, std::move(action));
    }

    connect(view, "decide-policy", decidePolicy);
    connect(view, "create", createWebView);
    connect(view, "ready-to-show", readyToShow);
    connect(view, "close", pageClosed);
    connect(view, "load-failed", loadFailed);
    connect(view, "load-changed", loadChanged);
    connect(view, "web-process-terminated", processTerminated);
    connect(view, "permission-request", permissionRequested);
    connect(view, "print", printRequested);
    connect(view, "notify::title", titleChanged);
    connect(view, "notify::uri", pageChanged);
    connect(webkit_web_view_get_back_forward_list(m_webView.get()), "changed", historyChanged);
    connect(window, "destroy", windowDestroyed);
    connect(window, "configure-event", windowConfigured);
    connect(window, "window-state-event", windowStateChanged);

    attachPageDialogs(m_webView.get(), [weak = m_weakWindow] { return weak->get(); });

    if (configuration)
        m_cover->hide();
    else
        coverShownChanged(true);
    updateCommands();
}

BrowserWindowController::~BrowserWindowController()
{
    m_connections.clear();
    g_clear_handle_id(&m_frameSaveTimer, g_source_remove);
    if (m_cover) {
        m_cover->onShownChanged = nullptr;
        m_cover->onAppearanceChanged = nullptr;
    }
    if (m_webView)
        g_object_set_data(G_OBJECT(m_webView.get()), controllerKey, nullptr);
    if (m_window) {
        g_object_set_data(G_OBJECT(m_window.get()), controllerKey, nullptr);
        if (!m_weakWindow->destroyed) {
            m_weakWindow->destroyed = true;
            gtk_widget_destroy(GTK_WIDGET(m_window.get()));
        }
    }
}

gboolean BrowserWindowController::coverPosition(GtkOverlay* overlay, GtkWidget*, GdkRectangle* allocation, gpointer)
{
    allocation->x = 0;
    allocation->y = 0;
    allocation->width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
    allocation->height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay));
    return TRUE;
}

void BrowserWindowController::applyPageColor()
{
    const GdkRGBA color = pageColor();
    webkit_web_view_set_background_color(m_webView.get(), &color);
}

void BrowserWindowController::coverShownChanged(bool shown)
{
    // An insensitive view takes no click, scroll or key, whatever has focus.
    gtk_widget_set_sensitive(GTK_WIDGET(m_webView.get()), !shown);
    if (!shown && gtk_widget_get_visible(GTK_WIDGET(m_window.get())))
        gtk_widget_grab_focus(GTK_WIDGET(m_webView.get()));
}

void BrowserWindowController::setHome(std::optional<URL> home)
{
    m_home = std::move(home);
    updateCommands();
}

void BrowserWindowController::setIsOurs(std::function<bool(const URL&)> isOurs)
{
    m_isOurs = std::move(isOurs);
}

void BrowserWindowController::setMakeWindow(std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> makeWindow)
{
    m_makeWindow = std::move(makeWindow);
}

void BrowserWindowController::setOnClose(std::function<void(AppWindow&)> onClose)
{
    m_onClose = std::move(onClose);
}

void BrowserWindowController::loadAddress(const URL& url)
{
    // WebKitGTK gives a page request no cache policy or time-out of its own:
    // the protocol's cache rules and the network layer's time-outs apply.
    webkit_web_view_load_uri(m_webView.get(), url.absoluteString().c_str());
}

void BrowserWindowController::load(const URL& url)
{
    m_cover->hide();
    loadAddress(url);
}

void BrowserWindowController::showStatus(const std::string& text)
{
    m_cover->busy(text);
}

void BrowserWindowController::showProblem(const std::string& text, std::function<void()> retry)
{
    m_cover->problem(text, std::move(retry));
}

void BrowserWindowController::showWindow()
{
    if (m_closed)
        return;
    m_self = shared_from_this();
    gtk_widget_show(GTK_WIDGET(m_window.get()));
    gtk_window_present(m_window.get());
}

bool BrowserWindowController::isVisible() const
{
    return !m_closed && gtk_widget_get_visible(GTK_WIDGET(m_window.get()));
}

void BrowserWindowController::center()
{
    if (m_closed)
        return;
    if (!gtk_widget_get_mapped(GTK_WIDGET(m_window.get()))) {
        gtk_window_set_position(m_window.get(), GTK_WIN_POS_CENTER);
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window.get()));
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(m_window.get())));
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(m_window.get(), &width, &height);
    gtk_window_move(m_window.get(), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void BrowserWindowController::setFrameAutosaveName(const std::string& name)
{
    m_frameAutosaveName = name;
    restoreFrame();
}

void BrowserWindowController::restoreFrame()
{
    if (m_frameAutosaveName.empty() || m_closed)
        return;
    const auto saved = UserDefaults::string("frame." + m_frameAutosaveName);
    if (!saved)
        return;
    int x = 0, y = 0, width = 0, height = 0;
    if (std::sscanf(saved->c_str(), "%d %d %d %d", &x, &y, &width, &height) != 4)
        return;
    if (width >= minimumWidth && height >= minimumHeight)
        gtk_window_resize(m_window.get(), width, height);
    if (compat::canPlaceWindows(GTK_WIDGET(m_window.get()))) {
        gtk_window_set_position(m_window.get(), GTK_WIN_POS_NONE);
        gtk_window_move(m_window.get(), x, y);
    }
}

void BrowserWindowController::scheduleFrameSave()
{
    if (m_frameAutosaveName.empty())
        return;
    g_clear_handle_id(&m_frameSaveTimer, g_source_remove);
    // A drag reports every step; write once it has settled.
    m_frameSaveTimer = g_timeout_add(
        frameSaveDelayMilliseconds,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<BrowserWindowController*>(data);
            self->m_frameSaveTimer = 0;
            self->saveFrame();
            return G_SOURCE_REMOVE;
        },
        this);
}

void BrowserWindowController::saveFrame()
{
    if (m_frameAutosaveName.empty() || m_closed || m_fullScreen)
        return;
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(m_window.get()));
    if (gdkWindow && (gdk_window_get_state(gdkWindow) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED)))
        return;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(m_window.get(), &x, &y);
    gtk_window_get_size(m_window.get(), &width, &height);
    UserDefaults::setString("frame." + m_frameAutosaveName,
        std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height));
}

void BrowserWindowController::close()
{
    if (m_closed)
        return;
    gtk_window_close(m_window.get());
}

std::optional<URL> BrowserWindowController::currentURL() const
{
    return parseURI(webkit_web_view_get_uri(m_webView.get()));
}

// ---- commands

void BrowserWindowController::reloadPage()
{
    webkit_web_view_reload(m_webView.get());
}

void BrowserWindowController::goBack()
{
    webkit_web_view_go_back(m_webView.get());
}

void BrowserWindowController::goForward()
{
    webkit_web_view_go_forward(m_webView.get());
}

void BrowserWindowController::goHome()
{
    if (!m_home)
        return;
    m_cover->hide();
    loadAddress(*m_home);
}

void BrowserWindowController::actualSize()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::actual);
}

void BrowserWindowController::zoomIn()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::in(webkit_web_view_get_zoom_level(m_webView.get())));
}

void BrowserWindowController::zoomOut()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::out(webkit_web_view_get_zoom_level(m_webView.get())));
}

void BrowserWindowController::printPage()
{
    PrintHandler::print(m_webView.get());
}

void BrowserWindowController::openInBrowser()
{
    if (auto url = currentURL())
        openOutside(*url);
}

void BrowserWindowController::perform(WindowCommand command)
{
    if (m_closed)
        return;
    switch (command) {
    case WindowCommand::ReloadPage:
        return reloadPage();
    case WindowCommand::GoBack:
        return goBack();
    case WindowCommand::GoForward:
        return goForward();
    case WindowCommand::GoHome:
        return goHome();
    case WindowCommand::ActualSize:
        return actualSize();
    case WindowCommand::ZoomIn:
        return zoomIn();
    case WindowCommand::ZoomOut:
        return zoomOut();
    case WindowCommand::PrintPage:
        return printPage();
    case WindowCommand::OpenInBrowser:
        return openInBrowser();
    case WindowCommand::PerformClose:
        return close();
    case WindowCommand::PerformMiniaturize:
        return gtk_window_iconify(m_window.get());
    case WindowCommand::PerformZoom:
        if (gtk_window_is_maximized(m_window.get()))
            gtk_window_unmaximize(m_window.get());
        else
            gtk_window_maximize(m_window.get());
        return;
    case WindowCommand::ToggleFullScreen:
        if (m_fullScreen)
            gtk_window_unfullscreen(m_window.get());
        else
            gtk_window_fullscreen(m_window.get());
        return;
    }
}

bool BrowserWindowController::isEnabled(WindowCommand command) const
{
    auto it = m_actions.find(command);
    return it != m_actions.end() && g_action_get_enabled(G_ACTION(it->second.get()));
}

GActionGroup* BrowserWindowController::actions() const
{
    if (m_actionGroup)
        return G_ACTION_GROUP(m_actionGroup.get());
    return G_ACTION_GROUP(m_window.get());
}

void BrowserWindowController::updateCommands()
{
    WindowCommandState state;
    state.hasURL = currentURL().has_value();
    state.canGoBack = webkit_web_view_can_go_back(m_webView.get());
    state.canGoForward = webkit_web_view_can_go_forward(m_webView.get());
    state.hasHome = m_home.has_value();
    for (auto& [command, action] : m_actions)
        g_simple_action_set_enabled(action.get(), corvala::isEnabled(command, state) && !m_closed);
}

void BrowserWindowController::actionActivated(GSimpleAction* action, GVariant*, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    const int tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(action), "corvala-command"));
    if (tag > 0)
        self->perform(static_cast<WindowCommand>(tag - 1));
}

void BrowserWindowController::updateTitle()
{
    if (m_closed)
        return;
    const char* title = webkit_web_view_get_title(m_webView.get());
    gtk_window_set_title(m_window.get(), title && *title ? title : untitled);
}

void BrowserWindowController::titleChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->updateTitle();
}

void BrowserWindowController::pageChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->updateCommands();
}

void BrowserWindowController::historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->updateCommands();
}

void BrowserWindowController::loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->updateCommands();
}

// ---- navigation

void BrowserWindowController::openOutside(const URL& url)
{
    // A page must not start local programs: only web, mail and telephone
    // addresses leave the window.
    if (!mayOpenExternally(url))
        return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window.get()));
    g_autoptr(GdkAppLaunchContext) launch = display ? gdk_display_get_app_launch_context(display) : nullptr;
    g_app_info_launch_default_for_uri_async(
        url.absoluteString().c_str(), launch ? G_APP_LAUNCH_CONTEXT(launch) : nullptr, nullptr, nullptr, nullptr);
}

namespace {

// WebKitGTK's 4.1 API does not say which frame a navigation loads into. What
// the user did (a click, a form) is taken to be for the page itself; anything
// else may come from an embedded frame and is decided at its response, where
// the frame is known.
NavigationTarget navigationTarget(WebKitNavigationAction* action)
{
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationTarget::MainFrame;
    default:
        return webkit_navigation_action_is_user_gesture(action) ? NavigationTarget::MainFrame : NavigationTarget::Unknown;
    }
}

void apply(WebKitPolicyDecision* decision, PolicyDecision verdict)
{
    switch (verdict) {
    case PolicyDecision::Allow:
    case PolicyDecision::DecideAtResponse:
        webkit_policy_decision_use(decision);
        return;
    case PolicyDecision::Download:
        webkit_policy_decision_download(decision);
        return;
    case PolicyDecision::Cancel:
        webkit_policy_decision_ignore(decision);
        return;
    }
}

} // namespace

gboolean BrowserWindowController::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    const auto isOurs = [self](const URL& url) { return self->isOurs(url); };
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        NavigationAction navigation;
        navigation.url = parseURI(request ? webkit_uri_request_get_uri(request) : nullptr);
        navigation.target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationTarget::NewWindow : navigationTarget(action);
        if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
            auto clicked = std::exchange(self->m_clickedDownloadLink, std::nullopt);
            navigation.shouldPerformDownload = clicked && navigation.url && *clicked == navigation.url->absoluteString();
        }
        const ActionVerdict verdict = decideNavigationAction(navigation, isOurs);
        apply(decision, verdict.decision);
        if (verdict.openOutside && navigation.url)
            self->openOutside(*navigation.url);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        WebKitURIResponse* response = webkit_response_policy_decision_get_response(responseDecision);
        ResponseInfo info;
        info.url = parseURI(response ? webkit_uri_response_get_uri(response) : nullptr);
        if (SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr) {
            if (const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition"))
                info.contentDisposition = disposition;
        }
        info.canShowMIMEType = webkit_response_policy_decision_is_mime_type_supported(responseDecision);
        info.isMainFrame = compat::isMainFrameResponse(responseDecision);
        const ActionVerdict verdict = decideResponse(info, isOurs);
        apply(decision, verdict.decision);
        if (verdict.openOutside && info.url)
            self->openOutside(*info.url);
        return TRUE;
    }
    default:
        // A kind of question this window does not know is refused.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

GtkWidget* BrowserWindowController::createWebView(WebKitWebView* webView, WebKitNavigationAction* action, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const auto url = parseURI(request ? webkit_uri_request_get_uri(request) : nullptr);
    switch (decideNewWindow(url, url && self->isOurs(*url), static_cast<bool>(self->m_makeWindow))) {
    case NewWindowDecision::NoWindow:
        return nullptr;
    case NewWindowDecision::OpenOutside:
        self->openOutside(*url);
        return nullptr;
    case NewWindowDecision::MakeWindow:
        break;
    }
    auto configuration = std::make_shared<WindowConfiguration>();
    configuration->related = GObjectPtr<WebKitWebView>::ref(webView);
    const std::shared_ptr<AppWindow> made = self->m_makeWindow(configuration);
    auto* controller = dynamic_cast<BrowserWindowController*>(made.get());
    if (!controller)
        return nullptr;
    // The new window keeps its opener's size everywhere; only X11 lets a
    // client place it beside its opener.
    int width = 0, height = 0;
    gtk_window_get_size(self->m_window.get(), &width, &height);
    gtk_window_resize(controller->window(), width, height);
    if (compat::canPlaceWindows(GTK_WIDGET(self->m_window.get()))) {
        int x = 0, y = 0;
        gtk_window_get_position(self->m_window.get(), &x, &y);
        gtk_window_set_position(controller->window(), GTK_WIN_POS_NONE);
        gtk_window_move(controller->window(), x + newWindowOffset, y + newWindowOffset);
    }
    // WebKit shows nothing until the page is ready ("ready-to-show").
    return GTK_WIDGET(controller->webView());
}

void BrowserWindowController::readyToShow(WebKitWebView*, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->showWindow();
}

void BrowserWindowController::pageClosed(WebKitWebView*, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->close();
}

std::function<void()> BrowserWindowController::retryLoading(std::optional<URL> address)
{
    return [weak = weak_from_this(), address = std::move(address)] {
        auto self = weak.lock();
        if (!self || self->m_closed)
            return;
        if (address) {
            self->load(*address);
        } else {
            self->m_cover->hide();
            webkit_web_view_reload(self->m_webView.get());
        }
    };
}

gboolean BrowserWindowController::loadFailed(WebKitWebView*, WebKitLoadEvent event, char* failingURI, GError* error, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    // Once the page has begun to arrive a failure shows nothing; WebKit's own
    // error page is not wanted either way.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
        return TRUE;
    if (!showsLoadFailure(compat::loadErrorKind(error)))
        return TRUE;
    const auto address = failingAddress(parseURI(failingURI), self->currentURL(), self->m_home);
    self->showProblem(failedLoadText(address, error ? error->message : ""), self->retryLoading(address));
    return TRUE;
}

void BrowserWindowController::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    if (self->m_closed)
        return;
    switch (self->m_crashLoopGuard.processEnded(CrashLoopGuard::Clock::now())) {
    case CrashLoopGuard::Reaction::Reload:
        webkit_web_view_reload(self->m_webView.get());
        return;
    case CrashLoopGuard::Reaction::ShowProblem: {
        const auto address = failingAddress(std::nullopt, self->currentURL(), self->m_home);
        self->showProblem(crashedPageText(address), self->retryLoading(address));
        return;
    }
    }
}

gboolean BrowserWindowController::permissionRequested(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    // Location, camera, microphone, notifications and the like are never granted to a page.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean BrowserWindowController::printRequested(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    // The page's own window.print is replaced in the main frame; an embedded
    // frame's print prints nothing.
    return TRUE;
}

// ---- window

void BrowserWindowController::windowDestroyed(GtkWidget*, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    if (self->m_closed)
        return;
    self->m_closed = true;
    self->m_weakWindow->destroyed = true;
    g_clear_handle_id(&self->m_frameSaveTimer, g_source_remove);
    self->updateCommands();
    // Keep the controller until the destruction and this signal are over.
    auto keep = self->m_self ? std::move(self->m_self) : self->shared_from_this();
    if (self->m_onClose)
        self->m_onClose(*self);
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; },
        new std::shared_ptr<BrowserWindowController>(std::move(keep)),
        [](gpointer kept) { delete static_cast<std::shared_ptr<BrowserWindowController>*>(kept); });
}

gboolean BrowserWindowController::windowConfigured(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<BrowserWindowController*>(data)->scheduleFrameSave();
    return FALSE;
}

gboolean BrowserWindowController::windowStateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto* self = static_cast<BrowserWindowController*>(data);
    self->m_fullScreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    return FALSE;
}

} // namespace corvala::ui
