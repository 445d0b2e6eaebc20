#include "ui/app/Application.h"

#include "ui/app/MenuBar.h"
#include "ui/app/SessionClient.h"
#include "ui/app/ShortcutsWindow.h"
#include "ui/base/Appearance.h"
#include "ui/base/SystemNetwork.h"
#include "ui/base/Timeline.h"
#include "ui/base/WindowIcon.h"
#include "ui/browser/BrowserWindow.h"
#include "ui/browser/DownloadsWindow.h"

#include "core/app/CommandLine.h"
#include "core/app/Commands.h"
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

void editWebView(WebKitWebView* view, Command command)
{
    const char* editing = nullptr;
    switch (command) {
    case Command::Undo:
        editing = WEBKIT_EDITING_COMMAND_UNDO;
        break;
    case Command::Redo:
        editing = WEBKIT_EDITING_COMMAND_REDO;
        break;
    case Command::Cut:
        editing = WEBKIT_EDITING_COMMAND_CUT;
        break;
    case Command::Copy:
        editing = WEBKIT_EDITING_COMMAND_COPY;
        break;
    case Command::Paste:
        editing = WEBKIT_EDITING_COMMAND_PASTE;
        break;
    case Command::PasteWithoutFormatting:
        editing = WEBKIT_EDITING_COMMAND_PASTE_AS_PLAIN_TEXT;
        break;
    case Command::SelectAll:
        editing = WEBKIT_EDITING_COMMAND_SELECT_ALL;
        break;
    case Command::Delete:
        editing = "Delete";
        break;
    default:
        break;
    }
    if (editing)
        webkit_web_view_execute_editing_command(view, editing);
}

void editText(GtkWidget* widget, Command command)
{
    // Entries and text views have no undo in GTK 3.
    switch (command) {
    case Command::Cut:
        g_signal_emit_by_name(widget, "cut-clipboard");
        break;
    case Command::Copy:
        g_signal_emit_by_name(widget, "copy-clipboard");
        break;
    case Command::Paste:
    case Command::PasteWithoutFormatting:
        g_signal_emit_by_name(widget, "paste-clipboard");
        break;
    case Command::SelectAll:
        if (GTK_IS_EDITABLE(widget))
            gtk_editable_select_region(GTK_EDITABLE(widget), 0, -1);
        else
            g_signal_emit_by_name(widget, "select-all", TRUE);
        break;
    case Command::Delete:
        if (GTK_IS_EDITABLE(widget))
            gtk_editable_delete_selection(GTK_EDITABLE(widget));
        else
            gtk_text_buffer_delete_selection(gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget)), TRUE, TRUE);
        break;
    default:
        break;
    }
}

} // namespace

Application::Application()
{
    // Nothing else is made here: a second launch only hands its command line
    // to the running Corvala, which answers with the exit status and any
    // refusal for the second one's terminal. The bus's Open method (a
    // desktop that activates Corvala with addresses) still arrives as "open".
    m_application = GObjectPtr<GtkApplication>::adopt(
        gtk_application_new(identifier, GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_HANDLES_OPEN)));
    GApplication* application = G_APPLICATION(m_application.get());
    const GOptionEntry entries[] = {
        { "version", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, N_("Show the name and version and quit"), nullptr },
        { "new-window", 0, G_OPTION_FLAG_NONE, G_OPTION_ARG_NONE, nullptr, N_("Open a new window"), nullptr },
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
    m_connections.connect(
        application, "handle-local-options",
        +[](GApplication*, GVariantDict* options, gpointer data) { return static_cast<Application*>(data)->handleLocalOptions(options); });
    m_connections.connect(application, "startup", call<&Application::startup>);
    m_connections.connect(application, "activate", call<&Application::activate>);
    m_connections.connect(
        application, "command-line", +[](GApplication*, GApplicationCommandLine* commandLine, gpointer data) {
            return static_cast<Application*>(data)->commandLine(commandLine);
        });
    m_connections.connect(
        application, "open",
        +[](GApplication*, GFile** files, int count, const char*, gpointer data) { static_cast<Application*>(data)->open(files, count); });
    m_connections.connect(application, "shutdown", call<&Application::shutdown>);
}

Application::~Application()
{
    shutdown();
    m_windowStateItems.reset();
    m_windowTitles.clear();
    m_connections.disconnectAll();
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
    // GtkApplication's own start-up handler, which runs before this one, has
    // initialised the toolkit.
    Timeline::mark("toolkit initialised");
    Timeline::watchEngine();
    // X11 gives a window the class GTK made from the command's name
    // ("Corvala"); the desktop entry's StartupWMClass names the application
    // ID instead, which Wayland's app ID already is.
    gdk_set_program_class(identifier);
    // Looking the icon up in the icon themes takes a few milliseconds when the
    // first window is realized, while its page's web process starts.
    WindowIcon::giveWhenDue();
    // A Corvala that is not installed in a system folder (the build's stage, a
    // private prefix) carries its icons beside its resources.
    const auto icons = Paths::resources().parent_path() / "icons";
    if (g_file_test(icons.c_str(), G_FILE_TEST_IS_DIR))
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icons.c_str());

    BrowserWindow::installStyles();

    // Windows come and go; the application ends only through the quit protocol.
    g_application_hold(G_APPLICATION(m_application.get()));
    m_connections.connect(
        m_application.get(), "window-added",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<Application*>(data)->windowAdded(window); });
    m_connections.connect(
        m_application.get(), "window-removed",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<Application*>(data)->windowRemoved(window); });

    auto present = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("present-window", G_VARIANT_TYPE_UINT32));
    m_connections.connect(
        present.get(), "activate", +[](GSimpleAction*, GVariant* id, gpointer data) {
            auto* application = static_cast<Application*>(data);
            if (GtkWindow* window = gtk_application_get_window_by_id(application->m_application.get(), g_variant_get_uint32(id)))
                gtk_window_present(window);
        });
    g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(present.get()));

    // The sharing notification's Open Corvala: a window comes back as it does
    // for a second launch.
    auto reopen = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(AppDelegate::reopenAction, nullptr));
    m_connections.connect(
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
    } else {
        // The hosted service is reached over the network; the local server
        // needs none. Asked now, so that the answer is there by the time a
        // first load could fail.
        parts.network = SystemNetwork::create();
    }
    parts.storedAddress = [] { return AppDelegate::StoredAddress { AddressModel::current(), AddressModel::currentSignInHosts() }; };
    parts.addSignInHost = [](const URL& origin) { AddressModel::addSignInHost(origin); };
    parts.log = [](const std::string& text) { g_printerr("%s\n", text.c_str()); };
    m_delegate = AppDelegate::create(std::move(parts));
    m_delegate->onValidationChanged = [this] { updateValidation(); };
    m_delegate->onQuitRequested = [this] { requestQuit(); };
    m_delegate->onTerminateReply = [this](bool shouldTerminate) { reply(shouldTerminate); };

    // The actions exist from the start, so that the desktop can activate one
    // (the desktop entry's New Window) on a Corvala the bus has only just
    // started; their enabled states follow the controller from the launch on.
    addActions();
    installAccelerators(m_application.get());
}

void Application::launch()
{
    m_launched = true;
    installMenu(m_delegate->mainMenu());
    m_delegate->applicationDidFinishLaunching();
    // The desktop's light or dark preference holds from the first paint on.
    // The style manager takes tens of milliseconds of this thread to start,
    // which the first page's new web process would wait for; on a light
    // desktop it waits for the page instead. An alert shown earlier starts it
    // first.
    followDesktopAppearanceWhenDue();
}

int Application::commandLine(GApplicationCommandLine* commandLine)
{
    if (!m_delegate || m_finishing)
        return 0;
    int count = 0;
    g_auto(GStrv) arguments = g_application_command_line_get_arguments(commandLine, &count);
    std::vector<std::string> texts;
    for (int index = 1; index < count; ++index) {
        // As GApplication reads an address or a file name for its Open
        // method, from the folder the launch was started in.
        g_autoptr(GFile) file = g_application_command_line_create_file_for_arg(commandLine, arguments[index]);
        g_autofree char* uri = g_file_get_uri(file);
        texts.emplace_back(uri ? uri : arguments[index]);
    }
    const bool wasLaunched = m_launched;
    const bool allOpened = openTexts(
        texts, [commandLine](const std::string& refusal) { g_application_command_line_printerr(commandLine, "%s\n", refusal.c_str()); });
    GVariantDict* options = g_application_command_line_get_options_dict(commandLine);
    if (!wasLaunched) {
        // The first window is the new one.
    } else if (g_variant_dict_contains(options, "new-window"))
        perform(Command::NewWindow);
    else if (texts.empty())
        activate();
    // Only a later launch fails for a refused address: the first goes on
    // running, and its status is its run's.
    return allOpened || !g_application_command_line_get_is_remote(commandLine) ? 0 : 1;
}

void Application::open(GFile** files, int count)
{
    if (!m_delegate || m_finishing)
        return;
    std::vector<std::string> texts;
    for (int index = 0; index < count; ++index) {
        g_autofree char* uri = g_file_get_uri(files[index]);
        texts.emplace_back(uri ? uri : "");
    }
    openTexts(texts, [](const std::string& refusal) { g_printerr("%s\n", refusal.c_str()); });
}

bool Application::openTexts(const std::vector<std::string>& texts, const std::function<void(const std::string&)>& tell)
{
    std::vector<URL> addresses;
    bool allOpened = true;
    for (const auto& text : texts) {
        const auto address = URL::parse(text);
        if (const auto refusal = refusalOf(text, address)) {
            tell(*refusal);
            allOpened = false;
        } else
            addresses.push_back(*address);
    }
    // Before the launch they wait in the controller for the base address.
    m_delegate->openAddresses(addresses);
    if (!m_launched)
        launch();
    return allOpened;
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
    if (const auto shortcuts = m_shortcuts.lock())
        gtk_widget_destroy(shortcuts.get());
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
    m_menuModel = menuModel(menu, &m_windowList);
    updateWindowList();
    m_windowStateItems = std::make_unique<WindowStateItems>(m_application.get(), m_menuModel.get());
    m_menuBars = std::make_unique<WindowMenuBars>(m_application.get(), m_menuModel.get());
    gtk_application_set_menubar(m_application.get(), m_menuModel.get());
    updateValidation();
}

void Application::addActions()
{
    for (const auto& entry : Commands::all()) {
        // The browser window adds its own commands to each window.
        if (entry.target == CommandTarget::Window)
            continue;
        const std::string name(entry.name);
        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        m_connections.connect(
            action.get(), "activate", +[](GSimpleAction* activated, GVariant*, gpointer data) {
                if (auto command = Commands::named(g_action_get_name(G_ACTION(activated))))
                    static_cast<Application*>(data)->perform(*command);
            });
        g_action_map_add_action(G_ACTION_MAP(m_application.get()), G_ACTION(action.get()));
    }
}

void Application::updateValidation()
{
    // Before the launch every action stays enabled: activating one launches.
    if (!m_delegate || !m_launched)
        return;
    for (const auto& entry : Commands::all()) {
        if (entry.target != CommandTarget::Controller)
            continue;
        const std::string name(entry.name);
        GAction* action = g_action_map_lookup_action(G_ACTION_MAP(m_application.get()), name.c_str());
        if (G_IS_SIMPLE_ACTION(action))
            g_simple_action_set_enabled(G_SIMPLE_ACTION(action), m_delegate->validate(entry.command));
    }
}

void Application::perform(Command command)
{
    if (!m_delegate || m_finishing)
        return;
    // An action the desktop activates on a Corvala not yet launched (the
    // desktop entry's New Window, through the bus) launches it: the first
    // window is then what New Window asked for.
    if (!m_launched && command != Command::Quit) {
        launch();
        if (command == Command::NewWindow)
            return;
    }
    switch (Commands::entry(command).target) {
    case CommandTarget::Edit:
        return performEdit(command);
    case CommandTarget::Application:
        return performApplicationCommand(command);
    case CommandTarget::Controller:
        return performControllerCommand(command);
    case CommandTarget::Window:
        return;
    }
}

void Application::performEdit(Command command)
{
    GtkWindow* window = gtk_application_get_active_window(m_application.get());
    GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
    if (!focus)
        return;
    if (WEBKIT_IS_WEB_VIEW(focus))
        editWebView(WEBKIT_WEB_VIEW(focus), command);
    else if (GTK_IS_EDITABLE(focus) || GTK_IS_TEXT_VIEW(focus))
        editText(focus, command);
}

void Application::performApplicationCommand(Command command)
{
    switch (command) {
    case Command::Quit:
        return requestQuit();
    case Command::Downloads:
        return DownloadsWindow::present(gtk_application_get_active_window(m_application.get()));
    case Command::Shortcuts:
        return showShortcuts();
    default:
        return;
    }
}

void Application::performControllerCommand(Command command)
{
    if (!m_delegate->validate(command))
        return;
    switch (command) {
    case Command::About:
        return m_delegate->showAbout();
    case Command::NewWindow:
        m_delegate->openNewWindow(BrowserWindow::fromWindow(gtk_application_get_active_window(m_application.get())));
        return;
    case Command::Preferences:
        return m_delegate->showSettings();
    case Command::CopyNetworkAddress:
        return m_delegate->copyNetworkAddress();
    case Command::ShowBackups:
        return m_delegate->showBackups();
    case Command::ShowLogs:
        return m_delegate->showLogs();
    case Command::ShowDataFolder:
        return m_delegate->showDataFolder();
    case Command::Documentation:
        return m_delegate->openDocumentation();
    default:
        return;
    }
}

void Application::showShortcuts()
{
    auto shortcuts = m_shortcuts.lock();
    if (!shortcuts) {
        shortcuts = GObjectPtr<GtkWidget>::ref(makeShortcutsWindow(Menus::shortcutGroups(m_delegate->mainMenu())));
        m_shortcuts.reset(shortcuts.get());
    }
    GtkWindow* window = GTK_WINDOW(shortcuts.get());
    if (GtkWindow* parent = gtk_application_get_active_window(m_application.get()); parent && parent != window)
        gtk_window_set_transient_for(window, parent);
    gtk_window_present(window);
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
