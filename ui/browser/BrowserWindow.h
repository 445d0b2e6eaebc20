#pragma once

#include "core/app/AppWindow.h"
#include "core/base/GObjectPtr.h"
#include "core/browser/CrashLoopGuard.h"
#include "core/browser/WindowCommands.h"
#include "ui/browser/Downloads.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala {

// What WebKit hands over when a page asks for a new window: the page's web
// view, which the new window's view must be related to so that it shares its
// web process, context and website data, and so that window.opener works.
struct WindowConfiguration {
    GObjectPtr<WebKitWebView> related;
};

} // namespace corvala

namespace corvala::ui {

// The opaque panel over a window's page: busy (spinner and text) while the
// server starts or stops, problem (text and Try Again) when a page cannot be
// reached. While it is shown nothing reaches the page beneath.
class CoverView {
public:
    enum class State {
        Busy,
        Problem,
    };

    CoverView();
    ~CoverView();
    CoverView(const CoverView&) = delete;
    CoverView& operator=(const CoverView&) = delete;

    GtkWidget* widget() const { return m_root.get(); }

    void busy(const std::string& text);
    void problem(const std::string& text, std::function<void()> retry);
    void show();
    void hide();

    bool isShown() const;
    State state() const { return m_state; }
    std::string text() const;
    bool isSpinning() const;
    bool isButtonShown() const;
    GtkWidget* button() const { return m_button; }
    // The button's action: runs the stored callback, and nothing else.
    void tryAgain();

    // Told whenever the cover is shown or hidden.
    std::function<void(bool shown)> onShownChanged;
    // Told when the desktop's light or dark preference changes.
    std::function<void()> onAppearanceChanged;

private:
    void applyAppearance();
    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    static gboolean swallow(GtkWidget*, GdkEvent*, gpointer);
    static gboolean keyPressed(GtkWidget*, GdkEventKey*, gpointer);
    static void clicked(GtkButton*, gpointer);
    static void appearanceChanged(GObject*, GParamSpec*, gpointer);

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_spinner = nullptr;
    GtkWidget* m_button = nullptr;
    std::function<void()> m_retry;
    State m_state = State::Busy;
    bool m_dark = false;
    std::vector<SignalConnection> m_connections;
};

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

    GWeakRef m_webView;
    SignalConnection m_message;
};

// One browser window: its web view, the cover over it, its commands and the
// answers to everything its page asks (navigation, new windows, downloads,
// dialogs, printing).
class BrowserWindowController final : public AppWindow, public std::enable_shared_from_this<BrowserWindowController> {
public:
    // configuration: given when a page asked for the window; the window then
    // starts with its cover hidden and WebKit loads the page into it.
    static std::shared_ptr<BrowserWindowController> create(std::shared_ptr<WindowConfiguration> configuration = nullptr);
    // The controller of a window it made, or null.
    static BrowserWindowController* fromWindow(GtkWindow* window);
    // The web context (and persistent website data) that every window shares.
    static WebKitWebContext* sharedContext();

    ~BrowserWindowController() override;
    BrowserWindowController(const BrowserWindowController&) = delete;
    BrowserWindowController& operator=(const BrowserWindowController&) = delete;

    WebKitWebView* webView() const { return m_webView.get(); }
    GtkWindow* window() const { return m_window.get(); }
    CoverView& cover() { return *m_cover; }

    // AppWindow
    std::optional<URL> home() const override { return m_home; }
    void setHome(std::optional<URL> home) override;
    void setIsOurs(std::function<bool(const URL&)> isOurs) override;
    void setMakeWindow(std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> makeWindow) override;
    void setOnClose(std::function<void(AppWindow&)> onClose) override;
    void load(const URL& url) override;
    void showStatus(const std::string& text) override;
    void showWindow() override;
    bool isVisible() const override;
    void center() override;
    void setFrameAutosaveName(const std::string& name) override;
    void close() override;

    void showProblem(const std::string& text, std::function<void()> retry);
    bool isOurs(const URL& url) const { return m_isOurs && m_isOurs(url); }

    // The window's commands; the window's actions of the same names run them.
    void reloadPage();
    void goBack();
    void goForward();
    void goHome();
    void actualSize();
    void zoomIn();
    void zoomOut();
    void printPage();
    void openInBrowser();
    void perform(WindowCommand command);
    bool isEnabled(WindowCommand command) const;
    // The window's action group ("win" in the window), holding one action per command.
    GActionGroup* actions() const;

private:
    struct WeakWindow;

    explicit BrowserWindowController(std::shared_ptr<WindowConfiguration> configuration);
    void updateCommands();
    void updateTitle();
    void openOutside(const URL& url);
    void loadAddress(const URL& url);
    void restoreFrame();
    void scheduleFrameSave();
    void saveFrame();
    std::optional<URL> currentURL() const;
    std::function<void()> retryLoading(std::optional<URL> address);
    void coverShownChanged(bool shown);
    void applyPageColor();

    template <typename Callback> void connect(gpointer instance, const char* signal, Callback callback);

    static gboolean coverPosition(GtkOverlay*, GtkWidget*, GdkRectangle*, gpointer);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* createWebView(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void readyToShow(WebKitWebView*, gpointer);
    static void pageClosed(WebKitWebView*, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean permissionRequested(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean printRequested(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static void pageChanged(GObject*, GParamSpec*, gpointer);
    static void titleChanged(GObject*, GParamSpec*, gpointer);
    static void historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void windowDestroyed(GtkWidget*, gpointer);
    static gboolean windowConfigured(GtkWidget*, GdkEvent*, gpointer);
    static gboolean windowStateChanged(GtkWidget*, GdkEventWindowState*, gpointer);
    static void actionActivated(GSimpleAction*, GVariant*, gpointer);
    static void downloadStarted(WebKitWebContext*, WebKitDownload*, gpointer);
    static void downloadLinkClicked(WebKitUserContentManager*, gpointer, gpointer);

    std::shared_ptr<WeakWindow> m_weakWindow;
    GObjectPtr<WebKitUserContentManager> m_contentManager;
    GObjectPtr<WebKitWebView> m_webView;
    GObjectPtr<GtkWindow> m_window;
    GObjectPtr<GSimpleActionGroup> m_actionGroup;
    std::unique_ptr<CoverView> m_cover;
    std::unique_ptr<PrintHandler> m_printHandler;
    WindowDownloads m_downloads;
    std::map<WindowCommand, GObjectPtr<GSimpleAction>> m_actions;
    std::optional<URL> m_home;
    std::function<bool(const URL&)> m_isOurs;
    std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> m_makeWindow;
    std::function<void(AppWindow&)> m_onClose;
    CrashLoopGuard m_crashLoopGuard;
    // The address of a link with a download attribute that was just clicked;
    // the navigation it starts becomes a download.
    std::optional<std::string> m_clickedDownloadLink;
    std::string m_frameAutosaveName;
    guint m_frameSaveTimer = 0;
    bool m_fullScreen = false;
    bool m_closed = false;
    // Keeps the controller alive while its window is open, so that no signal
    // of the window or its page ever reaches a destroyed controller.
    std::shared_ptr<BrowserWindowController> m_self;
    std::vector<SignalConnection> m_connections;
};

} // namespace corvala::ui
