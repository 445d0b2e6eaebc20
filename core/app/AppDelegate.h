#pragma once

#include "core/app/AppWindow.h"
#include "core/app/ComputerName.h"
#include "core/app/Desktop.h"
#include "core/app/LeaveQuestions.h"
#include "core/app/Menus.h"
#include "core/app/SlowStartNotice.h"
#include "core/base/URL.h"
#include "core/browser/OwnOrigins.h"
#include "core/server/Launcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala {

// The application controller: the mode, the browser windows and the main
// window, the reaction to the local server's events, the quit and reopen
// answers and the application-wide commands. Main thread only. Always held by
// a shared_ptr: the callbacks it hands to windows, the server and the
// settings forms hold it weakly.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    enum class Mode {
        // Corvala runs the web application itself, through the launcher.
        Local,
        // Corvala opens a hosted service at the stored address.
        Hosted,
    };

    // The hosted address in force and its sign-in hosts, as stored.
    struct StoredAddress {
        URL address;
        std::vector<URL> signInHosts;
    };

    // What the controller works with, handed to it rather than found.
    struct Parts {
        // Must outlive the controller.
        Desktop& desktop;
        Mode mode = Mode::Hosted;
        // The local server; needed in local mode only.
        std::shared_ptr<Launcher> launcher;
        // The computer's name that the server form shows before the server
        // has reported its network address; without one, the host name's
        // rule.
        std::shared_ptr<const ComputerName> computerName;
        // In local mode, takes the data folder for this Corvala for as long
        // as it runs; answers false when another Corvala (in another login
        // session of the user) holds it. Without it the folder counts as held.
        std::function<bool()> holdDataFolder;
        // Read at the launch and again after each save of the hosted form.
        std::function<StoredAddress()> storedAddress;
        // Stores an https origin among the sign-in hosts, as a save of the
        // hosted form with it listed would; the list is then read again
        // through storedAddress. Hosted mode only; without it no window
        // offers to sign in on another site.
        std::function<void(const URL& origin)> addSignInHost;
        // The computer's network, which each window is given; a hosted
        // service cannot be reached while it is not there.
        std::shared_ptr<NetworkState> network;
        // Where the controller tells what the user should know but no window
        // shows (an address it will not open); standard error when empty.
        std::function<void(const std::string&)> log;
        // A start of the local server that has neither become ready nor
        // failed after this delay gets a second line on the cover that says so.
        std::chrono::milliseconds slowStartDelay = SlowStartNotice::productDelay;
    };

    static std::shared_ptr<AppDelegate> create(Parts parts);

    // What applicationShouldTerminate answers.
    enum class TerminateReply {
        // Nothing is left to stop: quit now.
        Now,
        // The server is being stopped; onTerminateReply tells the answer.
        Later,
    };

    // The buttons of the alert that tells of a problem with the local server,
    // in their order, and what the alert answers for each.
    struct ProblemAlert {
        static constexpr int tryAgain = alertAnswer(0);
        static constexpr int showLogs = alertAnswer(1);
        static constexpr int settings = alertAnswer(2);
        static constexpr int quit = alertAnswer(3);
    };

    // The main menu for the mode, which the application installs before the launch.
    Menu mainMenu() const;
    void applicationDidFinishLaunching();
    // A quit that the user or the desktop asked for (the menu, Ctrl+Q, the
    // last window, the session's end) comes here first: every window's page
    // is asked whether it may be left, one after another. then(true) once
    // every page may be left, and the quit goes on through
    // applicationShouldTerminate; then(false) when the user chose to stay on
    // one: the quit is off and the server keeps running. A quit asked for
    // while the pages are being asked adds nothing. A forced quit (a signal,
    // the session's final end) goes to applicationShouldTerminate directly,
    // which ends the asking.
    void askPagesToLeave(std::function<void(bool quit)> then);
    bool askingPages() const { return m_askingPages; }
    TerminateReply applicationShouldTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    // The last window has closed and Corvala keeps running, because its
    // server is shared on the network: the user hears of it in a notification
    // whose buttons reopen a window or quit.
    void applicationDidKeepRunningAfterLastWindowClosed();
    // The notification that the server is still shared; its buttons activate
    // the application actions reopenAction and "app.quit" (Quit).
    Notification sharingNotification() const;
    static constexpr const char* sharingNotificationID = "sharing";
    // The notification that the backup at a stop could not be written.
    static Notification backupFailedNotification(const std::string& reason);
    static constexpr const char* backupNotificationID = "backup";
    static constexpr const char* reopenAction = "reopen";
    // A second launch: with none of the windows visible, shows the main
    // window (or a new one) on base.
    bool applicationShouldHandleReopen();

    // A registered window, not shown.
    std::shared_ptr<AppWindow> newWindow(std::shared_ptr<WindowConfiguration> configuration);
    // File > New Window: a registered window on home, shown, beside the
    // current window when that is one of ours (else centred). Nothing before
    // home is known (in local mode, while the server is not ready).
    std::shared_ptr<AppWindow> openNewWindow(const AppWindow* current);
    void openOnline();
    void restart();

    // Addresses from the command line, of this launch or a later one, each
    // going where routeAddress sends it. Until the base address is known (before
    // launching, or while the local server starts) they wait, and the first of
    // the application's own then takes the place of the page opened first.
    void openAddresses(const std::vector<URL>& addresses);

    // Shows the problem alert; its answer arrives later, through the main loop.
    void problem(const std::string& text);
    // Which addresses are the application's own: the base, the network
    // address, the hosted sign-in hosts and where home was redirected to.
    const OwnOrigins& origins() const { return m_origins; }
    // The user agreed on a window's cover to sign in on that https origin:
    // it joins the stored sign-in hosts and the ones in force.
    void addSignInHost(const URL& origin);

    // The computer's name on the local network as the server form shows it:
    // the host of the server's network address once it has reported one,
    // else the computer-name source's.
    std::string computerName() const;

    // Commands of the application menu, File and Help menus.
    void showAbout();
    void showSettings();
    // Whether the menu item with that command is enabled.
    bool validate(Command command) const;
    void copyNetworkAddress();
    void showBackups();
    void showLogs();
    void showDataFolder();
    void openDocumentation();

    std::string aboutCredits() const;

    bool local() const { return m_mode == Mode::Local; }
    Launcher& launcher() const { return *m_launcher; }
    const std::vector<std::shared_ptr<AppWindow>>& windows() const { return m_windows; }
    const std::shared_ptr<AppWindow>& main() const { return m_main; }
    const std::shared_ptr<SettingsWindow>& settingsWindow() const { return m_settingsWindow; }
    const std::optional<URL>& base() const { return m_origins.base(); }
    const std::optional<URL>& network() const { return m_origins.network(); }
    bool quitting() const { return m_quitting; }
    // In local mode, whether the server reported ready and has not stopped
    // or failed since.
    bool serverReady() const { return m_serverReady; }

    // What the controller tells the application; each may be left empty.
    // Told whenever network or the server's readiness changes, so that the
    // display keeps the enabled state of "Copy Network Address" and "New
    // Window" current.
    std::function<void()> onValidationChanged;
    // The problem alert's Quit: the application runs its quit protocol, which
    // asks applicationShouldTerminate.
    std::function<void()> onQuitRequested;
    // The answer to a quit that applicationShouldTerminate told to wait
    // (TerminateReply::Later), once the server has stopped.
    std::function<void(bool shouldTerminate)> onTerminateReply;

private:
    explicit AppDelegate(Parts parts);
    void log(const std::string& text) const;
    StoredAddress storedAddress() const;

    // Shows the main window's cover with the text, and with the slow-start
    // notice under it while that is due.
    void showStatus(const std::string& text);
    void startServer();
    // What the launcher tells, held while the launch builds the first window.
    void launcherSaid(const Launcher::Event& event);
    // The reaction to one of the launcher's events, which reach the
    // controller only through its launcher.
    void serverSaid(const Launcher::Event& event);
    // Tells that another Corvala holds the data folder, with Quit.
    void heldElsewhere();

    void setBase(const std::optional<URL>& base);
    void setNetwork(const std::optional<URL>& network);
    void setServerReady(bool ready);
    // The enabled state of every command that validate() may disable.
    std::vector<bool> validation() const;
    // Tells onValidationChanged, when it ends, if the enabled states changed
    // while it lasted.
    class ValidationWatch {
    public:
        explicit ValidationWatch(AppDelegate& delegate);
        ~ValidationWatch();
        ValidationWatch(const ValidationWatch&) = delete;
        ValidationWatch& operator=(const ValidationWatch&) = delete;

    private:
        AppDelegate& m_delegate;
        std::vector<bool> m_before;
    };
    std::shared_ptr<AppWindow> mainOrNewWindow();
    bool hasVisibleWindows() const;
    void reveal(const std::filesystem::path& folder);
    void closeSettingsWindow();
    void problemAgainAfter(SettingsWindow* closed);
    void problemAnswered(const std::string& text, int answer);
    void openAddress(const URL& address);
    // The page the main window opens first: the first waiting address of the
    // application's own, else `standard`. The other waiting addresses are
    // opened, or, given `others`, handed back in their order to be opened later.
    URL firstPage(const URL& standard);
    URL firstPage(const URL& standard, std::vector<URL>& others);
    // Loads the window's first page, or the command line's address in its
    // place; the other addresses waiting are left in others.
    void loadFirstPage(AppWindow& window, const URL& standard, std::vector<URL>& others);
    void loadFirstPage(AppWindow& window, const URL& standard);
    void placeAndShow(AppWindow& window);

    Desktop& m_desktop;
    const Mode m_mode;
    const std::shared_ptr<Launcher> m_launcher;
    const std::shared_ptr<const ComputerName> m_computerName;
    const std::function<StoredAddress()> m_storedAddress;
    const std::function<void(const URL&)> m_addSignInHost;
    const std::function<void(const std::string&)> m_log;
    const std::shared_ptr<NetworkState> m_network;
    const std::function<bool()> m_holdDataFolder;
    // The launcher's events while the launch builds the first window.
    std::optional<std::vector<Launcher::Event>> m_heldEvents;
    // Another Corvala holds the data folder: this one starts no launcher.
    bool m_heldElsewhere = false;
    std::vector<std::shared_ptr<AppWindow>> m_windows;
    // The open windows that pages asked for, which PageRequests limits.
    std::vector<const AppWindow*> m_pageWindows;
    std::shared_ptr<AppWindow> m_main;
    std::shared_ptr<SettingsWindow> m_settingsWindow;
    OwnOrigins m_origins;
    std::vector<URL> m_waitingAddresses;
    // The problem that the alert's Settings… set aside: it comes back when
    // that settings window goes without a save.
    std::optional<std::string> m_setAsideProblem;
    bool m_quitting = false;
    // The pages being asked before a quit, and which round that is.
    std::shared_ptr<LeaveQuestions> m_leaveQuestions;
    unsigned m_leaveRound = 0;
    bool m_askingPages = false;
    // What the cover says, so that the slow-start notice can join it.
    std::string m_status;
    SlowStartNotice m_slowStart;
    bool m_serverReady = false;
};

} // namespace corvala
