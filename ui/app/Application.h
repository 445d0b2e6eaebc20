#pragma once

#include "core/app/AppDelegate.h"
#include "core/base/Product.h"
#include "ui/app/GtkDesktop.h"
#include "ui/app/MenuBar.h"
#include "ui/app/SessionClient.h"
#include "ui/app/WindowStateItems.h"

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace corvala::ui {

// The one GtkApplication of Corvala: unique on the session bus, so that a
// second launch activates the running one, and started by the bus itself
// when the desktop activates it (--gapplication-service). It turns the
// platform's events into the controller's (launch, reopen, quit), carries the
// menu bar and the actions of the command table, hands the addresses of its
// command line (and of later launches) to the controller, telling a refused
// one on the terminal of the launch that gave it, and runs every quit (menu,
// Ctrl+Q, signals, the end of the session, the last window) through the
// controller's answer.
class Application {
public:
    static constexpr const char* identifier = Product::identifier;

    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    int run(int argc, char** argv);

private:
    void startup();
    void activate();
    void launch();
    int handleLocalOptions(GVariantDict* options);
    int commandLine(GApplicationCommandLine* commandLine);
    void open(GFile** files, int count);
    // The addresses that the command line's texts name, each refused one
    // told through `tell`; answers whether none was refused.
    bool openTexts(const std::vector<std::string>& texts, const std::function<void(const std::string&)>& tell);
    void shutdown();
    void installMenu(const Menu& menu);
    void addActions();
    void updateValidation();

    // How a quit was asked for: by the user or the desktop, whose pages are
    // asked first, or forced (a signal, the session's final end), which goes
    // on at once.
    enum class Quit {
        Asked,
        Forced,
    };
    void requestQuit(Quit how = Quit::Asked);
    void terminate();
    void reply(bool shouldTerminate);
    void finishQuit();
    void windowAdded(GtkWindow* window);
    void windowRemoved(GtkWindow* window);
    void updateWindowList();

    void perform(Command command);
    void performEdit(Command command);
    void performApplicationCommand(Command command);
    void performControllerCommand(Command command);
    void showShortcuts();

    GObjectPtr<GtkApplication> m_application;
    std::unique_ptr<SessionClient> m_session;
    std::unique_ptr<GtkDesktop> m_desktop;
    std::shared_ptr<AppDelegate> m_delegate;
    bool m_launched = false;
    bool m_waitingForServer = false;
    bool m_finishing = false;
    guint m_inhibit = 0;
    std::vector<guint> m_signalSources;
    GObjectPtr<GMenuModel> m_menuModel;
    GObjectPtr<GMenu> m_windowList;
    std::unique_ptr<WindowStateItems> m_windowStateItems;
    // The Keyboard Shortcuts window while it is open.
    GObjectWeakPtr<GtkWidget> m_shortcuts;
    std::unique_ptr<WindowMenuBars> m_menuBars;
    SignalConnections m_connections { this };
    std::map<GtkWindow*, SignalConnection> m_windowTitles;
};

} // namespace corvala::ui
