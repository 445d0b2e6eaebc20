#include "ui/app/Application.h"

#include "ui/app/MenuBar.h"
#include "ui/app/SessionClient.h"
#include "ui/base/Appearance.h"
#include "ui/browser/BrowserWindow.h"
#include "ui/browser/DownloadsWindow.h"

#include "core/base/Paths.h"
#include "core/base/Translation.h"
#include "core/server/DataFolderLock.h"
#include "core/server/Server.h"
#include "core/settings/AddressModel.h"

#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace corvala::ui {

namespace {

template <void (Application::*method)()> void call(GApplication*, gpointer data)
{
    (static_cast<Application*>(data)->*method)();
}

void editWebView(WebKitWebView* view, const std::string& action)
{
    const char* command = nullptr;
    if (action == "undo")
        command = WEBKIT_EDITING_COMMAND_UNDO;
    else if (action == "redo")
        command = WEBKIT_EDITING_COMMAND_REDO;
    else if (action == "cut")
        command = WEBKIT_EDITING_COMMAND_CUT;
    else if (action == "copy")
        command = WEBKIT_EDITING_COMMAND_COPY;
    else if (action == "paste")
        command = WEBKIT_EDITING_COMMAND_PASTE;
    else if (action == "pasteAsPlainText")
        command = WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT;
    else if (action == "selectAll")
        command = WEBKIT_EDITING_COMMAND_SELECT_ALL;
    else if (action == "delete")
        command = "Delete";
    if (command)
        webkit_web_view_execute_editing_command(view, command);
}

void editText(GtkWidget* widget, const std::string& action)
{
    // Entries and text views have no undo in GTK 3.
    if (action == "cut")
        g_signal_emit_by_name(widget, "cut-clipboard");
    else if (action == "copy")
        g_signal_emit_by_name(widget, "copy-clipboard");
    else if (action == "paste" || action == "pasteAsPlainText")
        g_signal_emit_by_name(widget, "paste-clipboard");
    else if (action == "selectAll") {
        if (GTK_IS_EDITABLE(widget))
            gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
        else
            g_signal_emit_by_name(widget, "select-all", TRUE);
    } else if (action == "delete") {
        if (GTK_IS_EDITABLE(widget))
            gtk_editable_delete_selection(GTK_EDITABLE(widget));
        else
            gtk_text_buffer_delete_selection(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), TRUE, TRUE);
    }
}

} // namespace

Application::Application()
{
    // Nothing else is made here: a second launch only hands over its
    // activation, or its addresses through the application's Open method.
    m_application = GObjectPtr<GtkApplication>::adopt(gtk_application_new(identifier, G_APPLICATION_HANDLES_OPEN));
    GApplication* application = G_APPLICATION(m_application.get());
    const GOptionEntry entries[] = {
        { "version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, N_("Show the name and version and quit"), nullptr },
        {},
    };
    // GApplication translates its options' descriptions in the program's
    // text domain, which main() has set; the summary it shows as given.
    g_application_add_main_option_entries(application, entries);
    g_application_set_option_context_parameter_string(application, tr("[ADDRESS…]").c_str());
    g_application_set_option_context_summary(application,
        tr("Shows Corvala in windows of its own. An address of Corvala's own opens in a window; a web, mail or telephone address goes to "
           "the desktop's default application for it. A running Corvala takes the addresses of a later launch.")
            .c_str());
    connect(
        application, "handle-local-options",
        +[](GApplication*, GVariantDict* options, gpointer data) { return static_cast<Application*>(data)->handleLocalOptions(options); });
    connect(application, "startup", call<&Application::startup>);
    connect(application, "activate", call<&Application::activate>);
    connect(
        application, "open",
        +[](GApplication*, GFile** files, int count, const char*, gpointer data) { static_cast<Application*>(data)->open(files, count); });
    connect(application, "shutdown", call<&Application::shutdown>);
}

Application::~Application()
{
    shutdown();
    m_fullScreenItem.reset();
    m_windowTitles.clear();
    m_connections.clear();
}

template <typename Callback> void Application::connect(gpointer instance, const char* signal, Callback callback)
{
    m_connections.push_back(connectSignal(instance, signal, callback, this));
}

int Application::run(int argc, char** argv)
{
    return g_application_run(G_APPLICATION(m_application.get()), argc, argv);
}

int Application::handleLocalOptions(GVariantDict* options)
{
    // Answered before the application registers on the bus or opens a display.
    if (g_variant_dict_contains(options, "version")) {
        std::printf("%s %s\n", Product::name().c_str(), Product::version);
        return 0;
    }
    return -1;
}

void Application::startup()
{
    // X11 gives a window the class GTK made from the command's name
    // ("Corvala"); the desktop entry's StartupWMClass names the application
    // ID instead, which Wayland's app ID already is.
    gdk_set_program_class(identifier);
    gtk_window_set_default_icon_name(identifier);
    // A Corvala that is not installed in a system folder (the build's stage, a
    // private prefix) carries its icons beside its resources.
    const auto icons = Paths::resources().parent_path() / "icons";
    if (g_file_test(icons.c_str(), G_FILE_TEST_IS_DIR))
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icons.c_str());

    // Windows come and go; the application ends only through the quit protocol.
    g_application_hold(G_APPLICATION(m_application.get()));
    connect(
        m_application.get(), "window-added",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<Application*>(data)->windowAdded(window); });
    connect(
        m_application.get(), "window-removed",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<Application*>(data)->windowRemoved(window); });

    auto present = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("presentWindow", G_VARIANT_TYPE_UINT32));
    connect(
        present.get(), "activate", +[](GSimpleAction*, GVariant* id, gpointer data) {
            auto* application = static_cast<Application*>(data);
            if (GtkWindow* window = gtk_application_get_window_by_id(application->m_application.get(), g_variant_get_uint32(id)))
                gtk_window_present(window);
        });
    g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(present.get()));

    // The sharing notification's Open Corvala: a window comes back as it does
    // for a second launch.
    auto reopen = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(AppDelegate::reopenAction, nullptr));
    connect(
        reopen.get(), "activate", +[](GSimpleAction*, GVariant*, gpointer data) { static_cast<Application*>(data)->activate(); });
    g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(reopen.get()));

    for (int signal : { SIGINT, SIGTERM, SIGHUP }) {
        m_signalSources.push_back(g_unix_signal_add(
            signal,
            +[](gpointer data) -> gboolean {
                static_cast<Application*>(data)->requestQuit(Quit::Forced);
                return G_SOURCE_CONTINUE;
            },
            this));
    }

    m_session = std::make_unique<SessionClient>(g_application_get_dbus_connection(G_APPLICATION(m_application.get())), identifier,
        [this](bool final) { requestQuit(final ? Quit::Forced : Quit::Asked); });

    m_desktop = std::make_unique<GtkDesktop>(m_application.get());
    const bool local = Paths::carriesApp();
    AppDelegate::Parts parts { *m_desktop };
    parts.mode = local ? AppDelegate::Mode::Local : AppDelegate::Mode::Hosted;
    if (local) {
        parts.launcher = Server::create();
        // Asked now, without waiting, so that the answer is there by the
        // time the user opens the settings.
        parts.computerName = SystemComputerName::create();
        // Held for as long as the controller, which lives until the process ends.
        parts.holdDataFolder
            = [lock = std::make_shared<DataFolderLock>()] { return lock->take(Paths::data()) != DataFolderLock::Outcome::HeldElsewhere; };
    }
    parts.storedAddress = [] { return AppDelegate::StoredAddress { AddressModel::current(), AddressModel::currentSignInHosts() }; };
    parts.log = [](const std::string& text) { g_printerr("%s\n", text.c_str()); };
    m_delegate = AppDelegate::create(std::move(parts));
    m_delegate->onValidationChanged = [this] { updateValidation(); };
    m_delegate->onQuitRequested = [this] { requestQuit(); };
    m_delegate->onTerminateReply = [this](bool shouldTerminate) { reply(shouldTerminate); };
}

void Application::launch()
{
    m_launched = true;
    installMenu(m_delegate->mainMenu());
    m_delegate->applicationDidFinishLaunching();
    // The desktop's light or dark preference holds from the first paint on.
    // The style manager takes tens of milliseconds to start; here it starts
    // while the first page's request and the web process are under way,
    // rather than before them. An alert shown earlier starts it first.
    followDesktopAppearance();
}

void Application::open(GFile** files, int count)
{
    if (!m_delegate || m_finishing)
        return;
    std::vector<URL> addresses;
    for (int index = 0; index < count; ++index) {
        g_autofree char* uri = g_file_get_uri(files[index]);
        if (auto address = URL::parse(uri ? uri : ""))
            addresses.push_back(*address);
        else
            g_printerr("%s\n", fill(tr("Corvala does not open {1}: it is no address."), { uri ? uri : "" }).c_str());
    }
    // Before the launch they wait in the controller for the base address.
    m_delegate->openAddresses(addresses);
    if (!m_launched)
        launch();
}

void Application::activate()
{
    if (!m_delegate || m_finishing)
        return;
    if (!m_launched) {
        launch();
        return;
    }
    m_delegate->applicationShouldHandleReopen();
    // Activating a running application brings its windows forward.
    if (GtkWindow* window = gtk_application_get_active_window(m_application.get()))
        gtk_window_present(window);
}

void Application::shutdown()
{
    for (guint source : m_signalSources)
        g_source_remove(source);
    m_signalSources.clear();
    if (m_inhibit) {
        gtk_application_uninhibit(m_application.get(), m_inhibit);
        m_inhibit = 0;
    }
    if (m_delegate) {
        m_delegate->onValidationChanged = nullptr;
        m_delegate->onQuitRequested = nullptr;
        m_delegate->onTerminateReply = nullptr;
        // The windows go before the desktop they were made by.
        m_delegate.reset();
    }
    m_desktop.reset();
    m_session.reset();
}

void Application::installMenu(const Menu& menu)
{
    addActions(menu);
    installAccelerators(m_application.get(), menu);
    m_menuModel = menuModel(menu, &m_windowList);
    updateWindowList();
    m_fullScreenItem = std::make_unique<FullScreenItem>(m_application.get(), m_menuModel.get());
    m_menuBars = std::make_unique<WindowMenuBars>(m_application.get(), m_menuModel.get());
    gtk_application_set_menubar(m_application.get(), m_menuModel.get());
}

void Application::addActions(const Menu& menu)
{
    for (const auto& item : menu.items) {
        if (item.submenu)
            addActions(*item.submenu);
        if (item.kind != MenuItem::Kind::Action)
            continue;

        // The browser window adds its own commands to each window.
        const CommandRoute route = routeOf(item.action);
        if (route == CommandRoute::Window)
            continue;

        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(item.action.c_str(), nullptr));
        connect(
            action.get(), "activate", +[](GSimpleAction* activated, GVariant*, gpointer data) {
                auto* application = static_cast<Application*>(data);
                const std::string name = g_action_get_name(G_ACTION(activated));
                switch (routeOf(name)) {
                case CommandRoute::Edit:
                    application->performEdit(name);
                    break;
                case CommandRoute::Application:
                    application->performApplicationCommand(name);
                    break;
                case CommandRoute::Controller:
                    application->performControllerCommand(name);
                    break;
                case CommandRoute::Window:
                    break;
                }
            });
        if (route == CommandRoute::Controller)
            m_controllerActions.push_back(item.action);
        g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(action.get()));
    }
    updateValidation();
}

void Application::updateValidation()
{
    if (!m_delegate)
        return;
    for (const auto& name : m_controllerActions) {
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(m_application.get()), name.c_str());
        if (G_IS_SIMPLE_ACTION(action))
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), m_delegate->validate(name));
    }
}

void Application::performEdit(const std::string& action)
{
    GtkWindow* window = gtk_application_get_active_window(m_application.get());
    GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
    if (!focus)
        return;
    if (WEBKIT_IS_WEB_VIEW(focus))
        editWebView(WEBKIT_WEB_VIEW(focus), action);
    else if (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus))
        editText(focus, action);
}

void Application::performApplicationCommand(const std::string& action)
{
    if (action == "terminate")
        requestQuit();
    else if (action == "showDownloads")
        DownloadsWindow::present(gtk_application_get_active_window(m_application.get()));
    else if (action == "arrangeInFront") {
        for (GList* window = gtk_application_get_windows(m_application.get()); window; window = window->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(window->data)))
                gtk_window_present(GTK_WINDOW(window->data));
        }
    }
}

void Application::performControllerCommand(const std::string& action)
{
    if (!m_delegate || !m_delegate->validate(action))
        return;
    if (action == "showAbout")
        m_delegate->showAbout();
    else if (action == "newWindow")
        m_delegate->openNewWindow(BrowserWindowController::fromWindow(gtk_application_get_active_window(m_application.get())));
    else if (action == "showSettings")
        m_delegate->showSettings();
    else if (action == "copyNetworkAddress")
        m_delegate->copyNetworkAddress();
    else if (action == "showBackups")
        m_delegate->showBackups();
    else if (action == "showLogs")
        m_delegate->showLogs();
    else if (action == "showDataFolder")
        m_delegate->showDataFolder();
    else if (action == "openDocumentation")
        m_delegate->openDocumentation();
}

void Application::requestQuit(Quit how)
{
    if (m_finishing)
        return;
    if (!m_delegate) {
        finishQuit();
        return;
    }
    // A quit already waits for the server; it will answer.
    if (m_waitingForServer)
        return;
    if (how == Quit::Asked) {
        // Stay on any page's question keeps everything as it is.
        m_delegate->askPagesToLeave([this](bool quit) {
            if (quit)
                terminate();
        });
        return;
    }
    terminate();
}

void Application::terminate()
{
    if (m_finishing || m_waitingForServer || !m_delegate)
        return;
    if (m_delegate->applicationShouldTerminate() == AppDelegate::TerminateReply::Now) {
        finishQuit();
        return;
    }
    m_waitingForServer = true;
    // Keep the session from ending before the server has stopped.
    if (m_session && m_session->isRegistered())
        m_inhibit = gtk_application_inhibit(m_application.get(), nullptr, GTK_APPLICATION_INHIBIT_LOGOUT, tr("Stopping Corvala").c_str());
}

void Application::reply(bool shouldTerminate)
{
    m_waitingForServer = false;
    if (m_inhibit) {
        gtk_application_uninhibit(m_application.get(), m_inhibit);
        m_inhibit = 0;
    }
    if (shouldTerminate)
        finishQuit();
}

void Application::finishQuit()
{
    m_finishing = true;
    if (m_session)
        m_session->quitting();
    g_application_quit(G_APPLICATION(m_application.get()));
    if (m_desktop)
        m_desktop->dismissAlerts();
}

void Application::windowAdded(GtkWindow* window)
{
    m_windowTitles[window] = connectSignal(
        window, "notify::title", +[](GObject*, GParamSpec*, gpointer data) { static_cast<Application*>(data)->updateWindowList(); }, this);
    updateWindowList();
}

// The windows menu lists the open windows in the order they were made.
void Application::updateWindowList()
{
    if (!m_windowList)
        return;
    std::vector<std::pair<std::string, guint>> entries;
    for (GList* item = gtk_application_get_windows(m_application.get()); item; item = item->next) {
        if (!GTK_IS_APPLICATION_WINDOW(item->data))
            continue;
        const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
        entries.emplace_back(title ? title : "", gtk_application_window_get_id(GTK_APPLICATION_WINDOW(item->data)));
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    fillWindowList(m_windowList.get(), entries);
}

void Application::windowRemoved(GtkWindow* window)
{
    m_windowTitles.erase(window);
    updateWindowList();
    if (m_finishing || !m_delegate || gtk_application_get_windows(m_application.get()))
        return;
    if (m_delegate->applicationShouldTerminateAfterLastWindowClosed())
        requestQuit();
    else
        m_delegate->applicationDidKeepRunningAfterLastWindowClosed();
}

} // namespace corvala::ui
