#include "ui/browser/BrowserWindow.h"

#include "core/app/Commands.h"
#include "core/base/AttachedOwner.h"
#include "core/base/Translation.h"
#include "core/browser/BlockedPorts.h"
#include "core/browser/EngineMessages.h"
#include "core/browser/FailedLoadCover.h"
#include "core/browser/PageWindows.h"
#include "core/browser/SignInElsewhere.h"
#include "ui/base/Alert.h"
#include "ui/base/Appearance.h"
#include "ui/base/Compat.h"
#include "ui/base/DefaultApplication.h"
#include "ui/base/Rendering.h"
#include "ui/base/Timeline.h"
#include "ui/browser/CertificateTrust.h"
#include "ui/browser/PageAccessible.h"
#include "ui/browser/PageDialogs.h"
#include "ui/browser/PageScripts.h"
#include "ui/browser/WebContext.h"

#include <libsoup/soup.h>

#include <string>
#include <utility>

namespace corvala::ui {

namespace {

constexpr const char* untitled = "Corvala";

std::optional<URL> parseURI(const char* uri)
{
    if (!uri || !*uri)
        return std::nullopt;
    return URL::parseFromEngine(uri);
}

} // namespace

void BrowserWindow::installStyles()
{
    CoverView::installStyle();
    LoadProgress::installStyle();
    installSecondaryTextStyle();
}

std::shared_ptr<BrowserWindow> BrowserWindow::create(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks)
{
    auto controller = std::shared_ptr<BrowserWindow>(new BrowserWindow(std::move(configuration), std::move(hooks)));
    controller->attach();
    return controller;
}

BrowserWindow* BrowserWindow::fromWindow(GtkWindow* window)
{
    return attachedWeak<BrowserWindow>(window).get();
}

BrowserWindow::BrowserWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks)
    : m_hooks(std::move(hooks))
{
    const bool fromPage = configuration != nullptr;
    m_openedByPage = fromPage;
    if (fromPage) {
        if (auto* opener = fromWindow(configuration->opener.get()))
            m_opener = opener->weak_from_this();
    }
    if (fromPage && configuration->webView) {
        // WebKit loads the page into the view, in its opener's running process.
        m_engineStarted = true;
        m_webView = std::move(configuration->webView);
        m_contentManager = GObjectPtr<WebKitUserContentManager>::ref(webkit_web_view_get_user_content_manager(m_webView.get()));
    } else {
        // Its web process starts with its first page, or, when the window
        // waits for one (see startEngine), as soon as it shows or covers itself.
        m_contentManager = PageScripts::makeContentManager();
        m_webView = WebContext::makeWebView(nullptr, m_contentManager.get());
    }
    GtkWidget* view = GTK_WIDGET(m_webView.get());
    describePageToScreenReaders(m_webView.get());
    m_printHandler = std::make_unique<PrintHandler>(m_contentManager.get(), m_webView.get());
    const std::string downloadLinkSignal = std::string("script-message-received::") + PageScripts::downloadLinkMessage;
    m_connections.connect(m_contentManager.get(), downloadLinkSignal.c_str(), downloadLinkClicked);
    const std::string openerLinkSignal = std::string("script-message-received::") + PageScripts::openerLinkMessage;
    m_connections.connect(m_contentManager.get(), openerLinkSignal.c_str(), openerLinkClicked);

    GApplication* application = g_application_get_default();
    GtkWidget* window
        = GTK_IS_APPLICATION(application) ? gtk_application_window_new(GTK_APPLICATION(application)) : gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_window = GObjectPtr<GtkWindow>::ref(GTK_WINDOW(window));
    gtk_window_set_title(m_window.get(), untitled);
    m_frame = std::make_unique<WindowFrame>(m_window.get());
    if (fromPage)
        m_frame->placeBeside(configuration->opener.get());

    m_cover = std::make_unique<CoverView>();
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), view);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_cover->widget());
    m_loadProgress = std::make_unique<LoadProgress>(m_webView.get());
    m_hangWatch = std::make_unique<HangWatch>(m_webView.get(), *m_cover);
    m_pageFullScreen = std::make_unique<PageFullScreen>(m_webView.get());
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_loadProgress->widget());
    // The overlay would size the cover by what a long text asks for; it takes
    // exactly the page's area instead, and the text wraps within it.
    m_connections.connect(overlay, "get-child-position", coverPosition);
    // The find bar over the page's top edge and the downloads along the
    // window's bottom edge take their room from the page, never cover it.
    m_content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    m_pageArea = overlay;
    gtk_box_pack_start(GTK_BOX(m_content), overlay, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), m_content);
    gtk_widget_show(view);
    gtk_widget_show(overlay);
    gtk_widget_show(m_content);
    applyPageColor();
    m_cover->onShownChanged = [this](bool shown) { coverShownChanged(shown); };
    m_cover->onAppearanceChanged = [this] { applyPageColor(); };

    // The menu reaches the commands as "win.<name>" in this window.
    GActionMap* map = nullptr;
    if (GTK_IS_APPLICATION_WINDOW(window)) {
        m_actionGroup = GObjectPtr<GActionGroup>::ref(G_ACTION_GROUP(window));
        map = G_ACTION_MAP(window);
    } else {
        GSimpleActionGroup* group = g_simple_action_group_new();
        m_actionGroup = GObjectPtr<GActionGroup>::adopt(G_ACTION_GROUP(group));
        gtk_widget_insert_action_group(window, "win", m_actionGroup.get());
        map = G_ACTION_MAP(group);
    }
    for (Command command : Commands::windowCommands()) {
        const std::string name(Commands::entry(command).name);
        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        m_connections.connect(action.get(), "activate", actionActivated);
        g_action_map_add_action(map, G_ACTION(action.get()));
        m_actions.emplace(command, std::move(action));
    }

    m_connections.connect(view, "decide-policy", decidePolicy);
    m_connections.connect(view, "create", createWebView);
    m_connections.connect(view, "ready-to-show", readyToShow);
    m_connections.connect(view, "close", pageClosed);
    m_connections.connect(view, "load-failed", loadFailed);
    m_connections.connect(view, "load-failed-with-tls-errors", certificateRefused);
    m_connections.connect(view, "load-changed", loadChanged);
    m_connections.connect(view, "web-process-terminated", processTerminated);
    m_connections.connect(view, "print", printRequested);
    m_connections.connect(view, "notify::title", titleChanged);
    m_connections.connect(view, "notify::uri", pageChanged);
    m_connections.connect(view, "notify::is-web-process-responsive", responsivenessChanged);
    m_connections.connect(webkit_web_view_get_back_forward_list(m_webView.get()), "changed", historyChanged);
    m_connections.connect(window, "destroy", windowDestroyed);
    m_connections.connect(window, "delete-event", deleteRequested);
    // A key press in the window is a user activation, which lets the page open one window.
    m_connections.connect(window, "key-press-event", keyPressed);

    // The mouse's side buttons work over the page and the cover alike, so the
    // window sees them before either does.
    m_sideButtons = GObjectPtr<GtkGesture>::adopt(gtk_gesture_multi_press_new(window));
    gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(m_sideButtons.get()), 0);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(m_sideButtons.get()), GTK_PHASE_CAPTURE);
    m_connections.connect(m_sideButtons.get(), "pressed", sideButtonPressed);

    if (fromPage)
        m_cover->hide();
    else
        coverShownChanged(true);
    updateCommands();
}

void BrowserWindow::attach()
{
    // The window points back at its controller while the controller lives.
    attachWeak(m_window.get(), weak_from_this());
    m_downloads = std::make_shared<WindowDownloads>();
    m_downloads->onStarted = [weak = weak_from_this()](WebKitDownload* download, DownloadEntry::Number number) {
        if (auto self = weak.lock())
            self->downloadStarted(download, number);
    };
    WebContext::setDownloads(m_webView.get(), m_downloads);
    // A download lands in this window's bar when it starts here or when a
    // window that a page opened only for it hands it over.
    m_firstDownloadWatch = RunDownloads::get().list().observe([this] {
        if (!RunDownloads::get().list().inBar(m_downloads->origin()).empty())
            downloadBar();
    });
    m_pageDialogs = &PageDialogs::attach(m_webView.get(), windowGetter());
    m_pageDialogs->setOnLeaveAnswered([weak = weak_from_this()](bool leave) {
        if (auto self = weak.lock())
            self->leaveAnswered(leave);
    });
    m_notifications = std::make_unique<PageNotifications>(m_webView.get());
    m_permissions
        = std::make_unique<PagePermissions>(m_webView.get(), GTK_BOX(m_content), [weak = weak_from_this()](const std::optional<URL>& page) {
              auto self = weak.lock();
              if (!self || !page)
                  return PageRole::Foreign;
              const auto& hooks = self->m_hooks;
              return PermissionRules::role(self->isOurs(*page), hooks.isSignInHost && hooks.isSignInHost(*page));
          });
}

std::function<GtkWindow*()> BrowserWindow::windowGetter()
{
    return [weak = weak_from_this()]() -> GtkWindow* {
        auto self = weak.lock();
        return self ? self->window() : nullptr;
    };
}

FindBar& BrowserWindow::findBar()
{
    if (!m_findBar) {
        m_findBar = std::make_unique<FindBar>(m_webView.get());
        m_findBar->onClosed = [this] {
            if (m_window && !m_cover->isShown())
                gtk_widget_grab_focus(GTK_WIDGET(m_webView.get()));
        };
        placeAbovePage(m_findBar->widget());
    }
    return *m_findBar;
}

BlockedNotice& BrowserWindow::blockedNotice()
{
    if (!m_blockedNotice) {
        m_blockedNotice = std::make_unique<BlockedNotice>();
        // Above the find bar, whichever came first.
        placeAbovePage(m_blockedNotice->widget());
        if (m_findBar && !isClosed())
            gtk_box_reorder_child(GTK_BOX(m_content), m_blockedNotice->widget(), childPosition(m_findBar->widget()));
    }
    return *m_blockedNotice;
}

DownloadBar& BrowserWindow::downloadBar()
{
    if (!m_downloadBar) {
        RunDownloads::get().list().unobserve(std::exchange(m_firstDownloadWatch, 0));
        m_downloadBar = std::make_unique<DownloadBar>(m_downloads->origin());
        if (!isClosed())
            gtk_box_pack_end(GTK_BOX(m_content), m_downloadBar->widget(), FALSE, FALSE, 0);
    }
    return *m_downloadBar;
}

int BrowserWindow::childPosition(GtkWidget* child) const
{
    int position = 0;
    gtk_container_child_get(GTK_CONTAINER(m_content), child, "position", &position, nullptr);
    return position;
}

void BrowserWindow::placeAbovePage(GtkWidget* bar)
{
    // The window's content went with the window.
    if (isClosed())
        return;
    gtk_box_pack_start(GTK_BOX(m_content), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(m_content), bar, childPosition(m_pageArea));
}

BrowserWindow::~BrowserWindow()
{
    if (m_firstDownloadWatch)
        RunDownloads::get().list().unobserve(m_firstDownloadWatch);
    m_connections.disconnectAll();
    if (m_cover) {
        m_cover->onShownChanged = nullptr;
        m_cover->onAppearanceChanged = nullptr;
    }
    if (m_findBar)
        m_findBar->onClosed = nullptr;
    if (m_window)
        gtk_widget_destroy(GTK_WIDGET(m_window.get()));
}

gboolean BrowserWindow::coverPosition(GtkOverlay* overlay, GtkWidget* child, GdkRectangle* allocation, gpointer data)
{
    // The load progress line keeps its own place along the top edge.
    if (child != static_cast<BrowserWindow*>(data)->m_cover->widget())
        return FALSE;
    allocation->x = 0;
    allocation->y = 0;
    allocation->width = gtk_widget_get_allocated_width(GTK_WIDGET(overlay));
    allocation->height = gtk_widget_get_allocated_height(GTK_WIDGET(overlay));
    return TRUE;
}

void BrowserWindow::applyPageColor()
{
    const GdkRGBA color = pageColor();
    webkit_web_view_set_background_color(m_webView.get(), &color);
}

void BrowserWindow::coverShownChanged(bool shown)
{
    // An insensitive view takes no click, scroll or key, whatever has focus.
    gtk_widget_set_sensitive(GTK_WIDGET(m_webView.get()), !shown);
    // There is nothing to find in a page nobody can see.
    if (shown && m_findBar)
        m_findBar->close();
    if (!shown)
        m_networkWatch.reset();
    if (!shown && m_failedAddress) {
        m_failedAddress.reset();
        updateTitle();
    }
    updateCommands();
    if (!shown && m_window && gtk_widget_get_visible(GTK_WIDGET(m_window.get())))
        gtk_widget_grab_focus(GTK_WIDGET(m_webView.get()));
}

void BrowserWindow::noteFailedLoad(const std::optional<URL>& address)
{
    // The page before stays beneath the cover only when one was committed:
    // a first load that fails leaves nothing to return to.
    m_failedAddress.reset();
    if (address && webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(m_webView.get())))
        m_failedAddress = address;
    updateTitle();
}

void BrowserWindow::setHome(std::optional<URL> home)
{
    m_home = std::move(home);
    updateCommands();
}

void BrowserWindow::loadAddress(const URL& url)
{
    // The engine answers a load on a port it blocks with an empty page and
    // no failure; the cover says so, with Try Again, rather than stay blank.
    if (BlockedPorts::blocks(url)) {
        m_homeLoad.ended();
        showProblem(BlockedPorts::problemText(url), retryLoading(url));
        return;
    }
    m_homeLoad.starting(url, m_home);
    // WebKitGTK gives a page request no cache policy or time-out of its own:
    // the protocol's cache rules and the network layer's time-outs apply.
    CertificateTrust::allowTrusted(url, isOurs(url));
    Timeline::mark("load_uri");
    webkit_web_view_load_uri(m_webView.get(), url.absoluteString().c_str());
}

void BrowserWindow::load(const URL& url)
{
    m_cover->hide();
    loadAddress(url);
}

void BrowserWindow::startEngine()
{
    // A window that shows or covers itself before its first page is known
    // (the local server still starts) starts the engine now, so that the page
    // finds it running; one given its page at once never needs this.
    if (m_engineStarted || webkit_web_view_get_uri(m_webView.get()))
        return;
    m_engineStarted = true;
    startWebProcess(m_webView.get());
}

void BrowserWindow::showStatus(const std::string& text, const std::string& detail)
{
    m_networkWatch.reset();
    m_cover->busy(text, detail);
    startEngine();
}

void BrowserWindow::showProblem(const std::string& text, std::function<void()> retry)
{
    m_networkWatch.reset();
    m_cover->problem(text, std::move(retry));
}

void BrowserWindow::retryWhenOnline()
{
    if (!m_hooks.network)
        return;
    // Held while the cover tells of this failure: a load hides the cover and
    // drops it, and so does another text on the cover.
    m_networkWatch = m_hooks.network->watch([this](bool available) {
        if (!available || !m_cover->isShown() || m_cover->state() != CoverView::State::Problem)
            return;
        m_networkWatch.reset();
        // As Try Again would: the cover goes and the address loads.
        m_cover->tryAgain();
    });
}

void BrowserWindow::showWindow()
{
    if (isClosed())
        return;
    startEngine();
    // A page given before the window showed takes the focus as it would have
    // when its cover went.
    if (!m_cover->isShown() && !gtk_widget_get_visible(GTK_WIDGET(m_window.get())))
        gtk_widget_grab_focus(GTK_WIDGET(m_webView.get()));
    gtk_widget_show(GTK_WIDGET(m_window.get()));
    // GTK shows the focus only after the first key press; a keyboard user
    // needs to see where it is from the start.
    gtk_window_set_focus_visible(m_window.get(), TRUE);
    gtk_window_present(m_window.get());
}

bool BrowserWindow::isVisible() const
{
    return !isClosed() && gtk_widget_get_visible(GTK_WIDGET(m_window.get()));
}

void BrowserWindow::center()
{
    m_frame->center();
}

void BrowserWindow::placeBeside(const AppWindow& other)
{
    const auto* opener = dynamic_cast<const BrowserWindow*>(&other);
    if (opener && opener->window())
        m_frame->placeBeside(opener->window());
}

void BrowserWindow::rememberFrame(const std::string& name)
{
    m_frame->rememberAs(name);
}

void BrowserWindow::close()
{
    if (isClosed())
        return;
    m_closing = true;
    gtk_window_close(m_window.get());
}

void BrowserWindow::requestClose()
{
    if (isClosed())
        return;
    askToLeave([weak = weak_from_this()](bool leave) {
        if (auto self = weak.lock(); self && leave)
            self->close();
    });
}

void BrowserWindow::askToLeave(std::function<void(bool leave)> answered)
{
    if (isClosed()) {
        answered(true);
        return;
    }
    // The page's question is already on the screen: its answer serves every
    // request (a second Ctrl+W does not skip it).
    if (!m_leaveAnswers.empty()) {
        m_leaveAnswers.push_back(std::move(answered));
        return;
    }
    // A page busy in a dialog of its own (or in a loop of them) cannot run
    // its question, and a page whose process does not answer cannot either:
    // neither holds the window or the quit.
    if (m_pageDialogs->isShowing() || !webkit_web_view_get_is_web_process_responsive(m_webView.get())) {
        m_pageDialogs->dismissAndSilence();
        answered(true);
        return;
    }
    m_leaveAnswers.push_back(std::move(answered));
    // WebKit runs the page's beforeunload: the page may then ask (PageDialogs
    // tells its answer), and the view's "close" follows unless the user stays.
    // A view without a page, or whose page cannot ask, answers "close" at
    // once, inside this call.
    ++m_leaveAttempt;
    m_askingPage = true;
    webkit_web_view_try_close(m_webView.get());
    m_askingPage = false;
}

void BrowserWindow::leaveAnswered(bool leave)
{
    // The engine's "close" may have come before the question (see below),
    // or may not come at all then: the page's process confirms instead.
    if (leave) {
        confirmLeaving();
        return;
    }
    m_leaveWait.cancel();
    // The engine gives the page's process 50 ms after the question to say
    // that it stays, and says "close" when it is later: that word is not
    // the page's own window.close() and is let pass until the process has
    // caught up.
    m_stayedOnPage = true;
    afterPageCaughtUp([](BrowserWindow& self, unsigned) { self.m_stayedOnPage = false; });
    for (auto& answered : std::exchange(m_leaveAnswers, {}))
        answered(false);
}

// The engine says "close" also when the page's process has not answered its
// asking within 50 ms, and the page's question may still be on its way then:
// a page busy for a moment (or a busy computer) would lose the user's input
// without a word. The process handles what it is sent in order, so once it
// has run a script sent now, it has run the page's beforeunload and whatever
// it asked has been answered.
void BrowserWindow::confirmLeaving()
{
    if (m_leaveWait.isPending())
        return;
    afterPageCaughtUp([](BrowserWindow& self, unsigned attempt) { self.leavingConfirmed(attempt); });
    // A page whose script never ends answers neither: it keeps its window
    // until the engine finds its process unresponsive, or for 10 s at most
    // (a page busy for seconds, or a computer as busy, still gets to ask).
    const unsigned attempt = m_leaveAttempt;
    m_leaveWait.start(10000, [this, attempt] { leavingConfirmed(attempt); });
}

void BrowserWindow::afterPageCaughtUp(void (*then)(BrowserWindow&, unsigned attempt))
{
    struct Pending {
        std::weak_ptr<BrowserWindow> window;
        unsigned attempt;
        void (*then)(BrowserWindow&, unsigned);
    };
    webkit_web_view_evaluate_javascript(
        m_webView.get(), "0", -1, "corvala-leave", nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
                g_object_unref(value);
            if (auto self = pending->window.lock())
                pending->then(*self, pending->attempt);
        },
        new Pending { weak_from_this(), m_leaveAttempt, then });
}

void BrowserWindow::responsivenessChanged(GObject*, GParamSpec*, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    if (self->m_leaveWait.isPending() && !webkit_web_view_get_is_web_process_responsive(self->m_webView.get()))
        self->leavingConfirmed(self->m_leaveAttempt);
}

void BrowserWindow::leavingConfirmed(unsigned attempt)
{
    // The question is up: its answer comes first, and the confirmation after it.
    if (attempt != m_leaveAttempt || m_pageDialogs->isShowing())
        return;
    m_leaveWait.cancel();
    // Empty when the user chose to stay.
    if (m_leaveAnswers.empty())
        return;
    // An answer may close the window and let the controller go.
    auto keep = shared_from_this();
    for (auto& answered : std::exchange(m_leaveAnswers, {}))
        answered(true);
}

std::optional<URL> BrowserWindow::currentURL() const
{
    return parseURI(webkit_web_view_get_uri(m_webView.get()));
}

// ---- commands

void BrowserWindow::reloadPage()
{
    webkit_web_view_reload(m_webView.get());
}

void BrowserWindow::reloadFromOrigin()
{
    webkit_web_view_reload_bypass_cache(m_webView.get());
}

void BrowserWindow::goBack()
{
    if (backStep(commandState()) == BackStep::UncoverPage) {
        m_cover->hide();
        return;
    }
    webkit_web_view_go_back(m_webView.get());
}

void BrowserWindow::goForward()
{
    webkit_web_view_go_forward(m_webView.get());
}

void BrowserWindow::goHome()
{
    if (!m_home)
        return;
    m_cover->hide();
    loadAddress(*m_home);
}

void BrowserWindow::resetZoom()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::actual);
}

void BrowserWindow::zoomIn()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::in(webkit_web_view_get_zoom_level(m_webView.get())));
}

void BrowserWindow::zoomOut()
{
    webkit_web_view_set_zoom_level(m_webView.get(), Zoom::out(webkit_web_view_get_zoom_level(m_webView.get())));
}

void BrowserWindow::printPage()
{
    PrintHandler::print(m_webView.get());
}

void BrowserWindow::openInBrowser()
{
    if (auto url = currentURL())
        openOutside(*url);
}

void BrowserWindow::find()
{
    findBar().open();
}

void BrowserWindow::findNext()
{
    findBar().next();
}

void BrowserWindow::findPrevious()
{
    findBar().previous();
}

void BrowserWindow::perform(Command command)
{
    if (isClosed())
        return;
    switch (command) {
    case Command::Reload:
        return reloadPage();
    case Command::ReloadFromOrigin:
        return reloadFromOrigin();
    case Command::GoBack:
        return goBack();
    case Command::GoForward:
        return goForward();
    case Command::GoHome:
        return goHome();
    case Command::ResetZoom:
        return resetZoom();
    case Command::ZoomIn:
        return zoomIn();
    case Command::ZoomOut:
        return zoomOut();
    case Command::Print:
        return printPage();
    case Command::OpenInBrowser:
        return openInBrowser();
    case Command::CloseWindow:
        return requestClose();
    case Command::Minimize:
        return m_frame->minimize();
    case Command::Maximize:
        return m_frame->toggleMaximized();
    case Command::FullScreen:
        // A page's element full screen ends as the page's, so the page hears of it.
        if (m_pageFullScreen->leave())
            return;
        return m_frame->toggleFullScreen();
    case Command::Find:
    case Command::FindNext:
    case Command::FindPrevious:
        // The rule holds for the keys as for the menu: nothing is found under the cover.
        if (!isEnabled(command))
            return;
        if (command == Command::Find)
            return find();
        return command == Command::FindNext ? findNext() : findPrevious();
    default:
        // The application's commands are not the window's.
        return;
    }
}

bool BrowserWindow::isEnabled(Command command) const
{
    auto it = m_actions.find(command);
    return it != m_actions.end() && g_action_get_enabled(G_ACTION(it->second.get()));
}

GActionGroup* BrowserWindow::actions() const
{
    return m_actionGroup.get();
}

WindowCommandState BrowserWindow::commandState() const
{
    WindowCommandState state;
    state.hasURL = currentURL().has_value();
    state.canGoBack = webkit_web_view_can_go_back(m_webView.get());
    state.canGoForward = webkit_web_view_can_go_forward(m_webView.get());
    state.hasHome = m_home.has_value();
    state.coverShown = m_cover && m_cover->isShown();
    state.failedLoadOverPage = m_failedAddress.has_value();
    return state;
}

void BrowserWindow::updateCommands()
{
    const WindowCommandState state = commandState();
    for (auto& [command, action] : m_actions)
        g_simple_action_set_enabled(action.get(), corvala::isEnabled(command, state) && !isClosed());
}

void BrowserWindow::sideButtonPressed(GtkGestureMultiPress* gesture, int, double, double, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    // Every press of a button is a user activation, whichever button it is.
    self->m_windowRequests.userActivated();
    const auto command = commandForMouseButton(gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture)));
    if (!command) {
        gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    // Claimed, the press goes no further: the page does not see it as well.
    gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
    // The command's action knows whether it is enabled.
    const std::string name(Commands::entry(*command).name);
    g_action_group_activate_action(self->m_actionGroup.get(), name.c_str(), nullptr);
}

void BrowserWindow::actionActivated(GSimpleAction* action, GVariant*, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    for (const auto& [command, owned] : self->m_actions) {
        if (G_SIMPLE_ACTION(owned.get()) == action) {
            self->perform(command);
            return;
        }
    }
}

void BrowserWindow::updateTitle()
{
    if (isClosed())
        return;
    const char* title = webkit_web_view_get_title(m_webView.get());
    // Over a failed load the window is titled by what the cover tells of, not
    // by the page beneath it.
    if (m_failedAddress && m_cover && m_cover->isShown() && m_failedAddress->lowerHost()) {
        gtk_window_set_title(m_window.get(), m_failedAddress->lowerHost()->c_str());
        return;
    }
    gtk_window_set_title(m_window.get(), title && *title ? title : untitled);
    namePageForScreenReaders(m_webView.get(), title && *title ? title : untitled);
}

void BrowserWindow::titleChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<BrowserWindow*>(data)->updateTitle();
}

void BrowserWindow::pageChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<BrowserWindow*>(data)->updateCommands();
}

void BrowserWindow::historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data)
{
    static_cast<BrowserWindow*>(data)->updateCommands();
}

void BrowserWindow::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->m_hasShownPage = true;
        // Another page: its own limit, and nothing blocked yet.
        self->m_handOuts.pageLoaded();
        if (self->m_blockedNotice)
            self->m_blockedNotice->hide();
    }
    self->updateCommands();
    if (event == WEBKIT_LOAD_FINISHED && self->m_findBar)
        self->m_findBar->pageLoaded();
}

void BrowserWindow::downloadStarted(WebKitDownload* download, DownloadEntry::Number number)
{
    WebKitURIRequest* request = webkit_download_get_request(download);
    if (const auto url = parseURI(request ? webkit_uri_request_get_uri(request) : nullptr)) {
        if (const auto count = m_downloadClicks.downloadStarted(url->absoluteString()))
            RunDownloads::get().list().clicksNotStarted(number, count);
    }
    downloadHandedOver();
}

void BrowserWindow::downloadHandedOver()
{
    // The downloads carry on without the window; a window a page opened only
    // to download would otherwise stay empty.
    if (!PageWindows::closesAfterDownload(m_openedByPage || m_madeForOneAddress || m_firstPageInstead, m_hasShownPage))
        return;
    if (m_firstPageInstead) {
        load(*std::exchange(m_firstPageInstead, std::nullopt));
        return;
    }
    // The download shows where the user asked for it: in the bar of the
    // window the page opened this one from, which also shows how it ends.
    const auto opener = m_opener.lock();
    m_downloads->handOver(opener && !opener->isClosed() ? opener->m_downloads.get() : nullptr);
    close();
}

OwnOrigins::HomeRedirect BrowserWindow::homeRedirected(const std::vector<URL>& chain, bool arrived)
{
    if (!m_hooks.homeRedirected)
        return OwnOrigins::HomeRedirect::AnotherSite;
    return m_hooks.homeRedirected(chain, arrived);
}

void BrowserWindow::showSignInElsewhere(const URL& address)
{
    m_homeLoad.ended();
    const std::weak_ptr<BrowserWindow> weak = weak_from_this();
    auto openInBrowser = [weak, address] {
        if (auto self = weak.lock())
            self->openOutside(address);
    };
    const bool canSignInHere = SignInElsewhere::offersSignInHere(address, static_cast<bool>(m_hooks.addSignInHost));
    std::function<void()> signInHere;
    if (canSignInHere) {
        signInHere = [weak, address] {
            auto self = weak.lock();
            if (!self || self->isClosed())
                return;
            // Asked once more, naming the host: from the answer on, its pages
            // are Corvala's own in every window.
            AlertContent content;
            content.message = SignInElsewhere::question(address);
            content.detail = SignInElsewhere::explanation(address);
            content.title = content.message;
            content.buttons = { { tr("Cancel"), GTK_RESPONSE_CANCEL }, { tr("Sign In Here"), GTK_RESPONSE_ACCEPT } };
            content.defaultResponse = GTK_RESPONSE_CANCEL;
            showAlert(self->window(), content, [weak, address](int response) {
                auto window = weak.lock();
                if (response != GTK_RESPONSE_ACCEPT || !window || window->isClosed() || !window->m_hooks.addSignInHost)
                    return;
                if (auto origin = OwnOrigins::originOf(address))
                    window->m_hooks.addSignInHost(*origin);
                window->load(address);
            });
        };
    }
    m_cover->signIn(SignInElsewhere::coverText(m_home, address), SignInElsewhere::coverDetail(address, canSignInHere),
        std::move(openInBrowser), std::move(signInHere));
}

void BrowserWindow::openInNewWindow(const URL& url)
{
    // As a browser opens a tab: a window of its own on the address, with no
    // opener relation to this page, standing beside this one as a new
    // window does.
    if (!m_hooks.makeWindow)
        return;
    if (auto window = m_hooks.makeWindow(nullptr)) {
        window->placeBeside(*this);
        window->load(url);
        window->showWindow();
    }
}

void BrowserWindow::openApart(const URL& url)
{
    // A page window all the same (counted, placed beside this one, closed
    // again when its first load only downloads), whose view is its own.
    auto configuration = std::make_shared<WindowConfiguration>();
    configuration->opener = GObjectPtr<GtkWindow>::ref(m_window.get());
    auto window = m_hooks.makeWindow(configuration);
    if (!window) {
        showBlocked(PageRequests::Blocked::Windows);
        return;
    }
    window->load(url);
    window->showWindow();
}

// ---- navigation

void BrowserWindow::openOutside(const URL& url)
{
    // A page must not start local programs: only web, mail and telephone
    // addresses leave the window.
    if (!mayOpenExternally(url))
        return;
    openInDefaultApplication(url.absoluteString(), m_window ? GTK_WIDGET(m_window.get()) : nullptr);
}

void BrowserWindow::handOut(const URL& url, bool withUserActivation)
{
    if (!mayOpenExternally(url))
        return;
    if (!m_handOuts.mayHandOut(withUserActivation, PageRequests::HandOuts::Clock::now())) {
        showBlocked(PageRequests::Blocked::Addresses);
        return;
    }
    openOutside(url);
    // A window a page opened whose first load went to another application
    // would stay empty and titled "Corvala", as one whose first load became a
    // download would.
    if (!PageWindows::closesAfterHandOut(m_openedByPage || m_madeForOneAddress || m_firstPageInstead, m_hasShownPage))
        return;
    if (m_firstPageInstead)
        load(*std::exchange(m_firstPageInstead, std::nullopt));
    else
        close();
}

bool BrowserWindow::mayOpenWindow(bool isUserGesture)
{
    if (m_windowRequests.mayOpen(isUserGesture))
        return true;
    showBlocked(PageRequests::Blocked::Windows);
    return false;
}

void BrowserWindow::showBlocked(PageRequests::Blocked what)
{
    if (!isClosed())
        blockedNotice().show(PageRequests::blockedNotice(what));
}

gboolean BrowserWindow::keyPressed(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // Modifiers alone and Escape are no activation, as in browsers.
    if (!event->is_modifier && event->keyval != GDK_KEY_Escape)
        static_cast<BrowserWindow*>(data)->m_windowRequests.userActivated();
    return FALSE;
}

void BrowserWindow::downloadLinkClicked(WebKitUserContentManager*, gpointer message, gpointer data)
{
    static_cast<BrowserWindow*>(data)->m_downloadLink.reported(compat::scriptMessageText(message));
}

void BrowserWindow::openerLinkClicked(WebKitUserContentManager*, gpointer message, gpointer data)
{
    static_cast<BrowserWindow*>(data)->m_openerLink.reported(compat::scriptMessageText(message));
}

namespace {

NavigationKind navigationKind(WebKitNavigationAction* action)
{
    switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationKind::FormResubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationKind::Reload;
    default:
        return NavigationKind::Other;
    }
}

// WebKitGTK reports the cancelled and the policy-interrupted load in its own
// error domains (NSURLErrorCancelled and WebKitErrorFrameLoadInterruptedByPolicyChange
// elsewhere). A host it could not reach comes in GIO's own errors, which the
// engine passes on: "Could not connect to …: Connection refused", "Error
// resolving …".
LoadErrorKind loadErrorKind(const GError* error)
{
    if (!error)
        return LoadErrorKind::Other;
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        return LoadErrorKind::Cancelled;
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return LoadErrorKind::InterruptedByPolicyChange;
    if (error->domain == G_RESOLVER_ERROR)
        return LoadErrorKind::Unreachable;
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
        case G_IO_ERROR_CONNECTION_REFUSED:
        case G_IO_ERROR_HOST_NOT_FOUND:
        case G_IO_ERROR_HOST_UNREACHABLE:
        case G_IO_ERROR_NETWORK_UNREACHABLE:
        case G_IO_ERROR_TIMED_OUT:
            return LoadErrorKind::Unreachable;
        default:
            break;
        }
    }
    return LoadErrorKind::Other;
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

gboolean BrowserWindow::decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    const auto isOurs = [self](const URL& url) { return self->isOurs(url); };
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        WebKitNavigationAction* action
            = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const NavigationKind kind = navigationKind(action);
        NavigationAction navigation;
        navigation.url = parseURI(request ? webkit_uri_request_get_uri(request) : nullptr);
        navigation.target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
            ? NavigationTarget::NewWindow
            : navigationTarget(kind, webkit_navigation_action_is_user_gesture(action));
        navigation.shouldPerformDownload = self->m_downloadLink.take(kind, navigation.url);
        const bool asksForOpener = self->m_openerLink.take(kind, navigation.url);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && !navigation.shouldPerformDownload && self->m_hooks.makeWindow
            && PageWindows::opensApart(
                kind, compat::navigationFrameName(action), asksForOpener, navigation.url, navigation.url && isOurs(*navigation.url))) {
            // With ten heavy pages in windows that shared their opener's
            // process, a key in the opener waited about 100 ms behind their
            // work; with a process each, 20 to 30 ms (bench/desktop.py
            // --sections popups).
            webkit_policy_decision_ignore(decision);
            if (self->mayOpenWindow(webkit_navigation_action_is_user_gesture(action)))
                self->openApart(*navigation.url);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            // A server redirect of home's own load that stays on the stored
            // address's site is decided at its response, where it becomes the
            // application's own; one to another site stops here, before the
            // request reaches that site, and the cover says where it went.
            if (self->m_homeLoad.navigation(navigation.url, webkit_navigation_action_is_redirect(action))) {
                if (self->homeRedirected(self->m_homeLoad.chain(), false) == OwnOrigins::HomeRedirect::AnotherSite) {
                    webkit_policy_decision_ignore(decision);
                    self->showSignInElsewhere(*navigation.url);
                    return TRUE;
                }
                navigation.target = NavigationTarget::Unknown;
            }
            const auto disposition = PageWindows::clickDisposition(kind, webkit_navigation_action_is_user_gesture(action),
                webkit_navigation_action_get_mouse_button(action), webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
            if (!navigation.shouldPerformDownload && self->m_hooks.makeWindow
                && PageWindows::opensNewWindow(disposition, navigation.url, navigation.url && isOurs(*navigation.url))) {
                webkit_policy_decision_ignore(decision);
                self->openInNewWindow(*navigation.url);
                return TRUE;
            }
        }
        const ActionVerdict verdict = decideNavigationAction(navigation, isOurs);
        const bool gesture = webkit_navigation_action_is_user_gesture(action);
        // A new window that goes to another application is a new window all the same.
        if (verdict.openOutside && type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && !self->mayOpenWindow(gesture)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && navigation.target == NavigationTarget::MainFrame && navigation.url)
            self->m_downloadClicks.navigation(navigation.url->absoluteString());
        apply(decision, verdict.decision);
        if (verdict.openOutside && navigation.url)
            self->handOut(*navigation.url, gesture);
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
        if (const char* mimeType = response ? webkit_uri_response_get_mime_type(response) : nullptr)
            info.mimeType = mimeType;
        if (auto chain = self->m_homeLoad.response(info.url, info.isMainFrame); chain && !isOurs(chain->back())) {
            if (self->homeRedirected(*chain, true) == OwnOrigins::HomeRedirect::AnotherSite) {
                webkit_policy_decision_ignore(decision);
                self->showSignInElsewhere(chain->back());
                return TRUE;
            }
        }
        const ActionVerdict verdict = decideResponse(info, isOurs);
        if (info.isMainFrame && verdict.decision == PolicyDecision::Allow)
            self->m_downloadClicks.shown();
        apply(decision, verdict.decision);
        // A response does not say whether the user asked for it: the
        // navigations the user starts are decided before it.
        if (verdict.openOutside && info.url)
            self->handOut(*info.url, false);
        return TRUE;
    }
    default:
        // A kind of question this window does not know is refused.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
}

GtkWidget* BrowserWindow::createWebView(WebKitWebView* webView, WebKitNavigationAction* action, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* requested = request ? webkit_uri_request_get_uri(request) : nullptr;
    const auto url = parseURI(requested);
    if (!self->mayOpenWindow(webkit_navigation_action_is_user_gesture(action)))
        return nullptr;
    switch (PageWindows::decide(requested ? requested : "", url, url && self->isOurs(*url), static_cast<bool>(self->m_hooks.makeWindow))) {
    case NewWindowDecision::NoWindow:
        return nullptr;
    case NewWindowDecision::OpenOutside:
        self->openOutside(*url);
        return nullptr;
    case NewWindowDecision::MakeWindow:
        break;
    }
    // The new window is handed its web view, made here so that it is related
    // to this page's, and the window it opens from.
    auto configuration = std::make_shared<WindowConfiguration>();
    configuration->webView = WebContext::makeWebView(webView, PageScripts::makeContentManager().get());
    configuration->opener = GObjectPtr<GtkWindow>::ref(self->m_window.get());
    GtkWidget* made = GTK_WIDGET(configuration->webView.get());
    // A window that did not take the view cannot show the page; the owner
    // refuses one past the run's page windows.
    if (!self->m_hooks.makeWindow(configuration)) {
        self->showBlocked(PageRequests::Blocked::Windows);
        return nullptr;
    }
    if (configuration->webView)
        return nullptr;
    // WebKit shows nothing until the page is ready ("ready-to-show").
    return made;
}

void BrowserWindow::readyToShow(WebKitWebView* webView, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    // The page's window.open features are known by now; a size it asked for
    // replaces the opener's.
    GdkRectangle geometry {};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(webView), &geometry);
    self->m_frame->takeRequestedSize(geometry.width, geometry.height, GTK_WIDGET(webView));
    self->showWindow();
}

void BrowserWindow::pageClosed(WebKitWebView*, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    // The page agreed to be left (or the engine stopped waiting for it);
    // whoever asked decides what follows.
    if (!self->m_leaveAnswers.empty()) {
        if (!self->m_askingPage) {
            self->confirmLeaving();
            return;
        }
        // An answer may close the window and let the controller go.
        auto keep = self->shared_from_this();
        for (auto& answered : std::exchange(self->m_leaveAnswers, {}))
            answered(true);
        return;
    }
    // The engine's late word on a question the user declined (see
    // leaveAnswered).
    if (self->m_stayedOnPage)
        return;
    // The page's own window.close(), or the engine's late word on a window
    // that has been let go already.
    self->close();
}

std::function<void()> BrowserWindow::retryLoading(std::optional<URL> address)
{
    return [weak = weak_from_this(), address = std::move(address)] {
        auto self = weak.lock();
        if (!self || self->isClosed())
            return;
        if (address) {
            self->load(*address);
        } else {
            self->m_cover->hide();
            webkit_web_view_reload(self->m_webView.get());
        }
    };
}

gboolean BrowserWindow::loadFailed(WebKitWebView*, WebKitLoadEvent event, char* failingURI, GError* error, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    self->m_homeLoad.ended();
    // Once the page has begun to arrive a failure shows nothing; WebKit's own
    // error page is not wanted either way.
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
        return TRUE;
    const LoadErrorKind kind = loadErrorKind(error);
    if (!showsLoadFailure(kind) || CertificateTrust::retriedRefusal(*self, failingURI, error))
        return TRUE;
    const auto address = failingAddress(parseURI(failingURI), self->currentURL(), self->m_home);
    // The network process words its failure in English whatever the desktop's language.
    const std::string description = EngineMessages::inUserLanguage(error && error->message ? error->message : "");
    const bool networkAvailable = !self->m_hooks.network || self->m_hooks.network->isAvailable();
    const auto cover = failedLoadCover(self->m_hooks.mode, kind, networkAvailable, address, description);
    self->showProblem(cover.text, self->retryLoading(address));
    if (cover.retryWhenOnline)
        self->retryWhenOnline();
    self->noteFailedLoad(parseURI(failingURI));
    return TRUE;
}

gboolean BrowserWindow::certificateRefused(
    WebKitWebView*, char* failingURI, GTlsCertificate* certificate, GTlsCertificateFlags errors, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    if (!CertificateTrust::refused(*self, failingURI, certificate, errors))
        return FALSE;
    if (self->m_cover->isShown())
        self->noteFailedLoad(parseURI(failingURI));
    return TRUE;
}

void BrowserWindow::processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    if (self->isClosed())
        return;
    // A page whose process has ended asks nothing more.
    if (!self->m_leaveAnswers.empty()) {
        auto keep = self->shared_from_this();
        for (auto& answered : std::exchange(self->m_leaveAnswers, {}))
            answered(true);
        if (self->isClosed())
            return;
    }
    // Ended on purpose (the user's Reload of a page that hangs): no crash.
    // Other ends through the engine's API count as crashes, as tests and a
    // memory-pressure end do.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API && self->m_hangWatch && self->m_hangWatch->takeEndedOnPurpose()) {
        webkit_web_view_reload(self->m_webView.get());
        return;
    }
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

gboolean BrowserWindow::printRequested(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    // The page's own window.print is replaced in the main frame; an embedded
    // frame's print prints nothing.
    return TRUE;
}

// ---- closing

gboolean BrowserWindow::deleteRequested(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    // The close button: the page is asked first. A close of Corvala's own goes on.
    if (self->m_closing)
        return FALSE;
    self->requestClose();
    return TRUE;
}

void BrowserWindow::windowDestroyed(GtkWidget*, gpointer data)
{
    auto* self = static_cast<BrowserWindow*>(data);
    if (self->isClosed())
        return;
    // The window is gone for every purpose but the owner's report; the owner
    // lets the controller go once this handler has returned.
    attachWeak(self->m_window.get(), std::weak_ptr<BrowserWindow>());
    self->m_window.reset();
    // Its notifications leave the desktop with it, and the network is no
    // longer its concern.
    self->m_notifications.reset();
    self->m_networkWatch.reset();
    RunDownloads::get().list().unobserve(std::exchange(self->m_firstDownloadWatch, 0));
    self->updateCommands();
    if (self->m_hooks.onClose)
        self->m_hooks.onClose(*self);
}

} // namespace corvala::ui
