#pragma once

#include "core/app/AppWindow.h"
#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"
#include "core/browser/CrashLoopGuard.h"
#include "core/browser/DownloadClicks.h"
#include "core/browser/HomeLoad.h"
#include "core/browser/NavigationPolicy.h"
#include "core/browser/PageRequests.h"
#include "core/browser/WindowCommands.h"
#include "ui/browser/BlockedNotice.h"
#include "ui/browser/CoverView.h"
#include "ui/browser/DownloadBar.h"
#include "ui/browser/Downloads.h"
#include "ui/browser/FindBar.h"
#include "ui/browser/HangWatch.h"
#include "ui/browser/LoadProgress.h"
#include "ui/browser/PageDialogs.h"
#include "ui/browser/PageFullScreen.h"
#include "ui/browser/PageNotifications.h"
#include "ui/browser/PagePermissions.h"
#include "ui/browser/PrintHandler.h"
#include "ui/browser/WindowFrame.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala {

// What a window hands the window it makes when its page asks for one: the new
// window's web view, already related to the page's (so that it shares its web
// process, context and website data, and so that window.opener works), or none
// when the new page has no opener and gets a web process of its own; and the
// opener, whose size the new window takes and beside which it stands.
struct WindowConfiguration {
    GObjectPtr<WebKitWebView> webView;
    GObjectPtr<GtkWindow> opener;
};

} // namespace corvala

namespace corvala::ui {

// One browser window: its web view, the cover over it, its commands and the
// answers to everything its page asks (navigation, new windows, downloads,
// dialogs, printing). Its owner holds it; once the window has closed and told
// the owner, the owner lets it go.
class BrowserWindow final : public AppWindow, public std::enable_shared_from_this<BrowserWindow> {
public:
    // Adds the style sheets of a window's parts to the screen. Each sheet
    // added restyles every widget already there, so they go in before the
    // first window is built, all at once.
    static void installStyles();
    // configuration: given when a page asked for the window; the window then
    // starts with its cover hidden and WebKit loads the page into it.
    static std::shared_ptr<BrowserWindow> create(std::shared_ptr<WindowConfiguration> configuration = nullptr, WindowHooks hooks = {});
    // The controller of a window it made, or null.
    static BrowserWindow* fromWindow(GtkWindow* window);

    ~BrowserWindow() override;
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    WebKitWebView* webView() const { return m_webView.get(); }
    // Null once the window has closed.
    GtkWindow* window() const { return m_window.get(); }
    CoverView& cover() { return *m_cover; }
    // The bars are made when first needed: most windows never find, block
    // or download anything, and each bar costs start-up time and memory.
    FindBar& findBar();
    BlockedNotice& blockedNotice();
    LoadProgress& loadProgress() { return *m_loadProgress; }
    DownloadBar& downloadBar();
    PagePermissions& permissions() { return *m_permissions; }

    // AppWindow
    void setHome(std::optional<URL> home) override;
    void load(const URL& url) override;
    using AppWindow::showStatus;
    void showStatus(const std::string& text, const std::string& detail) override;
    void showWindow() override;
    bool isVisible() const override;
    void center() override;
    void placeBeside(const AppWindow& other) override;
    void rememberFrame(const std::string& name) override;
    void close() override;
    void closeWhenFirstLoadLeaves() override { m_madeForOneAddress = true; }
    void loadWhenFirstLoadLeaves(const URL& firstPage) override { m_firstPageInstead = firstPage; }
    void askToLeave(std::function<void(bool leave)> answered) override;
    // The user closes the window (its close button, Close Window): its page
    // is asked first, and the window stays when the user chooses to stay.
    void requestClose();

    void showProblem(const std::string& text, std::function<void()> retry);
    // The cover says the computer is offline: once the network is back, the
    // window tries again by itself.
    void retryWhenOnline();
    bool isOurs(const URL& url) const { return m_hooks.isOurs && m_hooks.isOurs(url); }

    // The window's commands; the window's actions of the same names run them.
    void reloadPage();
    void reloadFromOrigin();
    void goBack();
    void goForward();
    void goHome();
    void resetZoom();
    void zoomIn();
    void zoomOut();
    void printPage();
    void openInBrowser();
    // Edit > Find…, Find Next and Find Previous, through the find bar.
    void find();
    void findNext();
    void findPrevious();
    void perform(Command command);
    bool isEnabled(Command command) const;
    // The window's action group ("win" in the window), holding one action per command.
    GActionGroup* actions() const;

private:
    BrowserWindow(std::shared_ptr<WindowConfiguration> configuration, WindowHooks hooks);
    // The part of the set-up that hands out weak references to the controller.
    void attach();
    bool isClosed() const { return !m_window; }
    void updateCommands();
    WindowCommandState commandState() const;
    // The cover now tells of the address's failed load; the page before, if
    // any, is still beneath it.
    void noteFailedLoad(const std::optional<URL>& address);
    void updateTitle();
    void openOutside(const URL& url);
    // A page's request to hand an address to another application, within the
    // page's limit (PageRequests::HandOuts).
    void handOut(const URL& url, bool withUserActivation);
    // A page's request for a new window, within one per user activation.
    bool mayOpenWindow(bool isUserGesture);
    void showBlocked(PageRequests::Blocked what);
    // Puts a bar along the top edge of the page, beneath any bar there.
    void placeAbovePage(GtkWidget* bar);
    int childPosition(GtkWidget* child) const;
    void loadAddress(const URL& url);
    std::optional<URL> currentURL() const;
    std::function<void()> retryLoading(std::optional<URL> address);
    std::function<GtkWindow*()> windowGetter();
    void coverShownChanged(bool shown);
    void startEngine();
    void openInNewWindow(const URL& url);
    // A window a page's link asked for, with a web process of its own.
    void openApart(const URL& url);
    void downloadStarted(WebKitDownload* download, DownloadEntry::Number number);
    OwnOrigins::HomeRedirect homeRedirected(const std::vector<URL>& chain, bool arrived);
    // Home's load was sent to another site: the cover tells where, with
    // Open in Browser and, where the owner keeps sign-in hosts and the site
    // is https, Sign In Here.
    void showSignInElsewhere(const URL& address);
    void downloadHandedOver();
    void applyPageColor();

    static gboolean coverPosition(GtkOverlay*, GtkWidget*, GdkRectangle*, gpointer);
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* createWebView(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void readyToShow(WebKitWebView*, gpointer);
    static void pageClosed(WebKitWebView*, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);
    static gboolean certificateRefused(WebKitWebView*, char*, GTlsCertificate*, GTlsCertificateFlags, gpointer);
    static void processTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean printRequested(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static void pageChanged(GObject*, GParamSpec*, gpointer);
    static void responsivenessChanged(GObject*, GParamSpec*, gpointer);
    static void titleChanged(GObject*, GParamSpec*, gpointer);
    static void historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static void windowDestroyed(GtkWidget*, gpointer);
    static gboolean keyPressed(GtkWidget*, GdkEventKey*, gpointer);
    static gboolean deleteRequested(GtkWidget*, GdkEvent*, gpointer);
    void leaveAnswered(bool leave);
    void confirmLeaving();
    void leavingConfirmed(unsigned attempt);
    // Calls back once the page's process has handled everything sent to it
    // before now (a script sent now has run).
    void afterPageCaughtUp(void (*then)(BrowserWindow&, unsigned attempt));
    static void actionActivated(GSimpleAction*, GVariant*, gpointer);
    static void sideButtonPressed(GtkGestureMultiPress*, int, double, double, gpointer);
    static void downloadLinkClicked(WebKitUserContentManager*, gpointer, gpointer);
    static void openerLinkClicked(WebKitUserContentManager*, gpointer, gpointer);

    const WindowHooks m_hooks;
    GObjectPtr<WebKitUserContentManager> m_contentManager;
    GObjectPtr<WebKitWebView> m_webView;
    GObjectPtr<GtkWindow> m_window;
    // The window itself for an application window, else a group of its own.
    GObjectPtr<GActionGroup> m_actionGroup;
    std::unique_ptr<WindowFrame> m_frame;
    std::unique_ptr<CoverView> m_cover;
    std::unique_ptr<LoadProgress> m_loadProgress;
    std::unique_ptr<HangWatch> m_hangWatch;
    std::unique_ptr<PageFullScreen> m_pageFullScreen;
    std::unique_ptr<PrintHandler> m_printHandler;
    std::shared_ptr<WindowDownloads> m_downloads;
    std::unique_ptr<FindBar> m_findBar;
    std::unique_ptr<BlockedNotice> m_blockedNotice;
    PageRequests::WindowRequests m_windowRequests;
    PageRequests::HandOuts m_handOuts;
    std::unique_ptr<DownloadBar> m_downloadBar;
    // Watches the run's downloads until one of this window's shows in its bar.
    DownloadList::Token m_firstDownloadWatch = 0;
    std::unique_ptr<PagePermissions> m_permissions;
    std::unique_ptr<PageNotifications> m_notifications;
    GtkWidget* m_content = nullptr;
    // The page and its cover, beneath the bars along the top edge.
    GtkWidget* m_pageArea = nullptr;
    std::map<Command, GObjectPtr<GSimpleAction>> m_actions;
    GObjectPtr<GtkGesture> m_sideButtons;
    std::optional<URL> m_home;
    // The address whose failed load the cover tells of, while the page before
    // it is still there beneath.
    std::optional<URL> m_failedAddress;
    HomeLoad m_homeLoad;
    // A window a page asked for, and whether it has shown a page of its own
    // yet (a window whose first load is a download closes after it).
    bool m_openedByPage = false;
    bool m_hasShownPage = false;
    // A window made for one address from the command line, which closes by
    // the same rule as a page's.
    bool m_madeForOneAddress = false;
    // The first page to show when the first load, an address of the command
    // line, only downloads or goes out.
    std::optional<URL> m_firstPageInstead;
    // The window whose page opened this one, while it lasts.
    std::weak_ptr<BrowserWindow> m_opener;
    CrashLoopGuard m_crashLoopGuard;
    bool m_engineStarted = false;
    LinkClickReport m_downloadLink;
    // A link with rel="opener" the user just clicked, whose new window stays related.
    LinkClickReport m_openerLink;
    DownloadClicks m_downloadClicks;
    PageDialogs* m_pageDialogs = nullptr;
    // Whoever waits for the page's answer to its question before leaving.
    std::vector<std::function<void(bool)>> m_leaveAnswers;
    // Each time the page is asked, so that a late confirmation of an earlier
    // question is not taken for the next one's; and whether the engine's
    // answer to the asking is still inside that call (no page to ask).
    unsigned m_leaveAttempt = 0;
    bool m_askingPage = false;
    bool m_stayedOnPage = false;
    Timeout m_leaveWait;
    // close() was called: the window goes without asking its page.
    bool m_closing = false;
    // Held while the cover says the computer is offline.
    std::unique_ptr<NetworkState::Watch> m_networkWatch;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
