#include "core/app/AppDelegate.h"

#include "core/app/CommandLine.h"
#include "core/app/Commands.h"
#include "core/app/Menus.h"
#include "core/base/Paths.h"
#include "core/base/Product.h"
#include "core/base/Translation.h"
#include "core/browser/PageRequests.h"
#include "core/settings/AddressModel.h"
#include "core/settings/SettingsModel.h"

#include <gio/gio.h>
#include <glib.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace corvala {

namespace {

constexpr const char* notRunning = N_("Corvala is not running");

// Drops the last references to closed windows on the next turn of the main
// loop: the window is still inside its own close handler when it reports the
// close, and must not be destroyed under it.
void releaseLater(std::vector<std::shared_ptr<AppWindow>> closed)
{
    if (closed.empty())
        return;
    auto* held = new std::vector<std::shared_ptr<AppWindow>>(std::move(closed));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, held,
        [](gpointer data) { delete static_cast<std::vector<std::shared_ptr<AppWindow>>*>(data); });
}

// Hosted mode's launcher: there is nothing to start or stop.
class NoLauncher final : public Launcher {
public:
    void start() override { }
    void stop(std::function<void()> then) override
    {
        if (then)
            then();
    }
    bool isRunning() const override { return false; }
};

} // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Parts parts)
{
    auto delegate = std::shared_ptr<AppDelegate>(new AppDelegate(std::move(parts)));
    // The controller hears every event of the launcher it is handed, whenever
    // it was started: at the launch, or by Try Again before one.
    delegate->m_launcher->onEvent = [weak = std::weak_ptr<AppDelegate>(delegate)](const Launcher::Event& event) {
        if (auto self = weak.lock())
            self->launcherSaid(event);
    };
    return delegate;
}

AppDelegate::AppDelegate(Parts parts)
    : m_desktop(parts.desktop)
    , m_mode(parts.mode)
    , m_launcher(parts.launcher ? std::move(parts.launcher) : std::make_shared<NoLauncher>())
    , m_computerName(std::move(parts.computerName))
    , m_storedAddress(std::move(parts.storedAddress))
    , m_addSignInHost(std::move(parts.addSignInHost))
    , m_log(std::move(parts.log))
    , m_network(std::move(parts.network))
    , m_holdDataFolder(std::move(parts.holdDataFolder))
    , m_origins(parts.mode == Mode::Local ? OwnOrigins::Mode::Local : OwnOrigins::Mode::Hosted)
    // The notice is a member: its timer ends with the controller.
    , m_slowStart(parts.slowStartDelay, [this] { showStatus(m_status); })
{
}

void AppDelegate::log(const std::string& text) const
{
    if (m_log)
        m_log(text);
    else
        g_printerr("%s\n", text.c_str());
}

AppDelegate::StoredAddress AppDelegate::storedAddress() const
{
    if (m_storedAddress)
        return m_storedAddress();
    return { *URL::parse(std::string("https://") + Product::hostedHost + "/"), {} };
}

Menu AppDelegate::mainMenu() const
{
    return Menus::build(local());
}

void AppDelegate::showStatus(const std::string& text)
{
    m_status = text;
    if (m_main)
        m_main->showStatus(text, m_slowStart.detail());
}

void AppDelegate::startServer()
{
    if (m_heldElsewhere) {
        heldElsewhere();
        return;
    }
    m_slowStart.startWaiting();
    showStatus(tr("Starting Corvala"));
    m_launcher->start();
}

void AppDelegate::applicationDidFinishLaunching()
{
    // In hosted mode the address in force becomes home here, which enables
    // New Window.
    const ValidationWatch watch(*this);
    // The launcher starts before anything else is built: the window, its web
    // process and the launcher's database then start side by side. Its
    // events arrive through the main loop, after the window exists; one that
    // start() reports at once (a launch that failed) is held until then.
    // Only the Corvala that holds the data folder runs a launcher, and with
    // it stops what an earlier run left there.
    m_heldElsewhere = local() && m_holdDataFolder && !m_holdDataFolder();
    if (local() && !m_heldElsewhere) {
        m_heldEvents.emplace();
        m_slowStart.startWaiting();
        m_launcher->start();
    }

    auto window = newWindow(nullptr);
    m_main = window;
    if (!local()) {
        // The address is known before the window shows: its page's request and
        // the web process start while the window is placed and shown.
        StoredAddress stored = storedAddress();
        const URL address = stored.address;
        m_origins.setSignInHosts(std::move(stored.signInHosts));
        setBase(address);
        std::vector<URL> others;
        loadFirstPage(*window, address, others);
        placeAndShow(*window);
        for (const auto& other : others)
            openAddress(other);
        return;
    }
    if (m_heldElsewhere) {
        showStatus(tr(notRunning));
        placeAndShow(*window);
        heldElsewhere();
        return;
    }
    showStatus(tr("Starting Corvala"));
    placeAndShow(*window);

    const std::vector<Launcher::Event> held = std::move(*m_heldEvents);
    m_heldEvents.reset();
    for (const auto& event : held)
        serverSaid(event);
}

void AppDelegate::launcherSaid(const Launcher::Event& event)
{
    if (m_heldEvents)
        m_heldEvents->push_back(event);
    else
        serverSaid(event);
}

void AppDelegate::placeAndShow(AppWindow& window)
{
    window.center();
    window.rememberFrame("Corvala");
    window.showWindow();
}

void AppDelegate::askPagesToLeave(std::function<void(bool quit)> then)
{
    if (m_askingPages || m_quitting)
        return;
    m_askingPages = true;
    const unsigned round = ++m_leaveRound;
    auto questions
        = LeaveQuestions::ask({ m_windows.begin(), m_windows.end() }, [weak = weak_from_this(), round, then = std::move(then)](bool quit) {
              auto self = weak.lock();
              if (!self || self->m_leaveRound != round)
                  return;
              self->m_askingPages = false;
              self->m_leaveQuestions.reset();
              then(quit);
          });
    // Pages that all answer at once have ended the round already.
    if (m_askingPages && m_leaveRound == round)
        m_leaveQuestions = std::move(questions);
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    // A quit that goes on no longer waits for the pages' answers.
    ++m_leaveRound;
    m_askingPages = false;
    m_leaveQuestions.reset();
    m_desktop.withdrawNotification(sharingNotificationID);
    if (!m_launcher->isRunning())
        return TerminateReply::Now;
    const ValidationWatch watch(*this);
    m_quitting = true;
    setServerReady(false);
    m_slowStart.stopWaiting();
    showStatus(tr("Stopping Corvala"));
    m_launcher->stop([weak = weak_from_this()] {
        auto self = weak.lock();
        if (self && self->onTerminateReply)
            self->onTerminateReply(true);
    });
    return TerminateReply::Later;
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() const
{
    return !network();
}

void AppDelegate::applicationDidKeepRunningAfterLastWindowClosed()
{
    if (network() && !m_quitting)
        m_desktop.sendNotification(sharingNotification());
}

Notification AppDelegate::sharingNotification() const
{
    const std::string address = network() ? network()->absoluteString() : tr("its network address");
    return { sharingNotificationID, tr("Corvala keeps sharing on the network"),
        // Translators: {1} is the address others open, as http://studio.local:8080/.
        fill(
            tr("Others on your network can still reach it at {1}. Open Corvala to see it again, or quit it to stop sharing."), { address }),
        { { tr("Open Corvala"), std::string("app.") + reopenAction }, { tr("Quit"), Commands::detailedAction(Command::Quit) } } };
}

Notification AppDelegate::backupFailedNotification(const std::string& reason)
{
    // The reason is the launcher's, shown as it came.
    return { backupNotificationID, tr("The backup could not be written"),
        // Translators: {1} says why, as the launcher tells it ("No space left on device").
        fill(tr("Corvala stopped without a backup of its data: {1}"), { reason }), {} };
}

bool AppDelegate::hasVisibleWindows() const
{
    return std::any_of(m_windows.begin(), m_windows.end(), [](const auto& window) { return window->isVisible(); });
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // A window is about to be in view again: the notice has said its piece.
    m_desktop.withdrawNotification(sharingNotificationID);
    if (hasVisibleWindows())
        return true;
    auto window = mainOrNewWindow();
    if (base())
        window->load(*base());
    window->showWindow();
    return true;
}

std::shared_ptr<AppWindow> AppDelegate::newWindow(std::shared_ptr<WindowConfiguration> configuration)
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    WindowHooks hooks;
    hooks.isOurs = [weak](const URL& url) {
        auto self = weak.lock();
        return self && self->m_origins.isOurs(url);
    };
    hooks.isSignInHost = [weak](const URL& url) {
        auto self = weak.lock();
        return self && self->m_origins.isSignInHost(url);
    };
    hooks.makeWindow = [weak, desktop = &m_desktop](std::shared_ptr<WindowConfiguration> pageConfiguration) -> std::shared_ptr<AppWindow> {
        auto self = weak.lock();
        if (!self)
            return desktop->makeWindow(std::move(pageConfiguration), {});
        // A window the page asked for (one without configuration is the
        // user's own: a middle click).
        const bool forPage = pageConfiguration != nullptr;
        if (forPage && !PageRequests::mayMakePageWindow(self->m_pageWindows.size()))
            return nullptr;
        auto window = self->newWindow(std::move(pageConfiguration));
        if (forPage)
            self->m_pageWindows.push_back(window.get());
        return window;
    };
    hooks.homeRedirected = [weak](const std::vector<URL>& chain, bool arrived) {
        auto self = weak.lock();
        if (!self)
            return OwnOrigins::HomeRedirect::AnotherSite;
        const auto verdict = self->m_origins.judgeHomeRedirect(chain);
        if (arrived)
            self->m_origins.adoptHomeRedirect(chain);
        return verdict;
    };
    if (m_origins.mode() == OwnOrigins::Mode::Hosted && m_addSignInHost) {
        hooks.addSignInHost = [weak](const URL& origin) {
            if (auto self = weak.lock())
                self->addSignInHost(origin);
        };
    }
    hooks.mode = m_origins.mode();
    hooks.network = m_network;
    hooks.onClose = [weak](AppWindow& closing) {
        auto self = weak.lock();
        if (!self)
            return;
        std::vector<std::shared_ptr<AppWindow>> closed;
        std::erase(self->m_pageWindows, &closing);
        auto& windows = self->m_windows;
        for (auto it = windows.begin(); it != windows.end();) {
            if (it->get() == &closing) {
                closed.push_back(std::move(*it));
                it = windows.erase(it);
            } else
                ++it;
        }
        if (self->m_main && self->m_main.get() == &closing) {
            closed.push_back(std::move(self->m_main));
            self->m_main = windows.empty() ? nullptr : windows.front();
        }
        releaseLater(std::move(closed));
    };
    auto window = m_desktop.makeWindow(std::move(configuration), std::move(hooks));
    window->setHome(base());

    m_windows.push_back(window);
    return window;
}

void AppDelegate::addSignInHost(const URL& origin)
{
    if (m_origins.mode() != OwnOrigins::Mode::Hosted || !m_addSignInHost)
        return;
    m_addSignInHost(origin);
    m_origins.setSignInHosts(storedAddress().signInHosts);
}

std::shared_ptr<AppWindow> AppDelegate::openNewWindow(const AppWindow* current)
{
    if (!validate(Command::NewWindow))
        return nullptr;
    const bool isOurs = current && std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& w) { return w.get() == current; });
    auto window = newWindow(nullptr);
    if (isOurs)
        window->placeBeside(*current);
    else
        window->center();
    window->load(*base());
    window->showWindow();
    return window;
}

void AppDelegate::openOnline()
{
    const ValidationWatch watch(*this);
    StoredAddress stored = storedAddress();
    const URL address = stored.address;
    m_origins.setSignInHosts(std::move(stored.signInHosts));
    setBase(address);
    auto window = mainOrNewWindow();
    loadFirstPage(*window, address);
    window->showWindow();
}

void AppDelegate::restart()
{
    {
        const ValidationWatch watch(*this);
        setServerReady(false);
    }
    m_slowStart.stopWaiting();
    showStatus(tr("Starting Corvala again"));
    m_launcher->stop([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->startServer();
    });
}

void AppDelegate::openAddresses(const std::vector<URL>& addresses)
{
    if (!base()) {
        m_waitingAddresses.insert(m_waitingAddresses.end(), addresses.begin(), addresses.end());
        return;
    }
    for (const auto& address : addresses)
        openAddress(address);
}

void AppDelegate::openAddress(const URL& address)
{
    switch (routeAddress(address, m_origins.isOurs(address))) {
    case AddressRoute::Window: {
        auto window = newWindow(nullptr);
        window->closeWhenFirstLoadLeaves();
        window->load(address);
        window->showWindow();
        break;
    }
    case AddressRoute::Outside:
        m_desktop.openURL(address);
        break;
    case AddressRoute::Refuse:
        // Told in the log (standard error), where a launch from a terminal shows it.
        log(fill(tr("Corvala does not open {1}: only its own pages and web, mail and telephone addresses open from the command line."),
            { address.absoluteString() }));
        break;
    }
}

void AppDelegate::loadFirstPage(AppWindow& window, const URL& standard, std::vector<URL>& others)
{
    const URL first = firstPage(standard, others);
    if (first.absoluteString() != standard.absoluteString())
        window.loadWhenFirstLoadLeaves(standard);
    window.load(first);
}

void AppDelegate::loadFirstPage(AppWindow& window, const URL& standard)
{
    std::vector<URL> others;
    loadFirstPage(window, standard, others);
    for (const auto& address : others)
        openAddress(address);
}

URL AppDelegate::firstPage(const URL& standard)
{
    std::vector<URL> others;
    const URL first = firstPage(standard, others);
    for (const auto& address : others)
        openAddress(address);
    return first;
}

URL AppDelegate::firstPage(const URL& standard, std::vector<URL>& others)
{
    std::optional<URL> first;
    for (const auto& address : std::exchange(m_waitingAddresses, {})) {
        if (!first && routeAddress(address, m_origins.isOurs(address)) == AddressRoute::Window)
            first = address;
        else
            others.push_back(address);
    }
    return first.value_or(standard);
}

void AppDelegate::serverSaid(const Launcher::Event& event)
{
    m_slowStart.serverSaid(event);
    // Announced once the event is handled; the problem alert below first
    // announces what its own failure changed.
    std::optional<ValidationWatch> watch(std::in_place, *this);
    if (auto* status = std::get_if<Launcher::Status>(&event)) {
        showStatus(status->text);
    } else if (auto* ready = std::get_if<Launcher::Ready>(&event)) {
        setBase(ready->url);
        setNetwork(ready->network);
        setServerReady(true);
        auto window = mainOrNewWindow();
        loadFirstPage(*window, ready->open);
        window->showWindow();
    } else if (auto* failed = std::get_if<Launcher::Failed>(&event)) {
        setServerReady(false);
        watch.reset();
        problem(failed->text);
    } else if (auto* backup = std::get_if<Launcher::BackupFailed>(&event)) {
        // Told at a quit, when no window may be left to show it, and the
        // error log may be lost with the disk that is full.
        m_desktop.sendNotification(backupFailedNotification(backup->reason));
    } else if (auto* ended = std::get_if<Launcher::Ended>(&event)) {
        setServerReady(false);
        watch.reset();
        if (!m_quitting)
            problem(unexpectedEndText(ended->termination));
    }
}

void AppDelegate::problem(const std::string& text)
{
    showStatus(tr(notRunning));
    // The text itself is shown as it came: the launcher's own error is not Corvala's to translate.
    const std::string informative = text + "\n\n" + fill(tr("Its logs are in {1}."), { Paths::logs().string() });
    m_desktop.showAlert(tr(notRunning), informative, { tr("Try Again"), tr("Show Logs"), tr("Settings…"), tr("Quit") },
        [weak = weak_from_this(), text](int answer) {
            if (auto self = weak.lock())
                self->problemAnswered(text, answer);
        });
}

void AppDelegate::heldElsewhere()
{
    showStatus(tr(notRunning));
    m_desktop.showAlert(tr("Corvala is already open in another session of this user."),
        // Translators: {1} is the data folder.
        fill(tr("One Corvala at a time can use the data folder {1}. Quit Corvala in the other session to use it here."),
            { Paths::data().string() }),
        { tr("Quit") }, [weak = weak_from_this()](int) {
            auto self = weak.lock();
            if (self && self->onQuitRequested)
                self->onQuitRequested();
        });
}

void AppDelegate::problemAnswered(const std::string& text, int answer)
{
    if (answer == ProblemAlert::tryAgain) {
        startServer();
        return;
    }
    if (answer == ProblemAlert::showLogs) {
        // The logs folder is shown as it is; a missing one is not made here.
        // The problem stands: its alert comes back.
        m_desktop.openFolder(Paths::logs());
        problem(text);
        return;
    }
    if (answer == ProblemAlert::settings) {
        // The way out of a problem the settings can mend (a taken port):
        // the alert makes way for the form, whose save restarts the server.
        m_setAsideProblem = text;
        showSettings();
        return;
    }
    if (onQuitRequested)
        onQuitRequested();
}

std::string AppDelegate::computerName() const
{
    // The address the server reported is what others reach; the form must
    // not name the computer otherwise.
    if (network() && network()->host() && !network()->host()->empty())
        return *network()->host();
    if (m_computerName)
        return m_computerName->current();
    return ComputerName::fromNames(std::nullopt, g_get_host_name());
}

std::string AppDelegate::aboutCredits() const
{
    if (local())
        return tr("Runs on this computer with a database of its own. Nothing leaves it unless you turn on AI or set up connections.")
            + "\n\n" + fill(tr("Your data: {1}"), { Paths::data().string() });

    std::optional<std::string> host;
    if (base())
        host = base()->host();
    if (!host)
        host = storedAddress().address.host();
    if (!host)
        host = std::string(Product::hostedHost);
    return fill(tr("Your Corvala at {1}, in a window of its own. You sign in as you do in a browser, and everything here is your account "
                   "there."),
        { *host });
}

void AppDelegate::showAbout()
{
    m_desktop.showAboutPanel(aboutCredits());
}

void AppDelegate::closeSettingsWindow()
{
    if (m_settingsWindow)
        m_settingsWindow->close();
}

void AppDelegate::showSettings()
{
    closeSettingsWindow();
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto onCancel = [weak] {
        if (auto self = weak.lock())
            self->closeSettingsWindow();
    };

    if (local()) {
        auto model = std::make_shared<SettingsModel>();
        auto onSave = [weak, model] {
            if (!model->save())
                return;
            if (auto self = weak.lock()) {
                self->m_setAsideProblem.reset();
                self->closeSettingsWindow();
                self->restart();
            }
        };
        m_settingsWindow = m_desktop.showServerSettings(model, computerName(), onSave, onCancel);
        m_settingsWindow->whenClosed([weak, shown = m_settingsWindow.get()] {
            if (auto self = weak.lock())
                self->problemAgainAfter(shown);
        });
        return;
    }

    auto model = std::make_shared<AddressModel>();
    auto onSave = [weak, model] {
        if (!model->save())
            return;
        if (auto self = weak.lock()) {
            self->closeSettingsWindow();
            self->openOnline();
        }
    };
    m_settingsWindow = m_desktop.showAddressSettings(model, onSave, onCancel);
}

void AppDelegate::problemAgainAfter(SettingsWindow* closed)
{
    if (!m_setAsideProblem)
        return;
    // The window is still inside its own close when it says so: ask again on
    // the next turn of the main loop, unless another settings window took its
    // place meanwhile.
    struct Pending {
        std::weak_ptr<AppDelegate> delegate;
        SettingsWindow* closed;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            const auto* pending = static_cast<const Pending*>(data);
            auto self = pending->delegate.lock();
            if (!self || self->m_quitting || !self->m_setAsideProblem || self->m_settingsWindow.get() != pending->closed)
                return G_SOURCE_REMOVE;
            const std::string text = *std::exchange(self->m_setAsideProblem, std::nullopt);
            self->m_settingsWindow.reset();
            self->problem(text);
            return G_SOURCE_REMOVE;
        },
        new Pending { weak_from_this(), closed }, [](gpointer data) { delete static_cast<Pending*>(data); });
}

bool AppDelegate::validate(Command command) const
{
    if (command == Command::CopyNetworkAddress)
        return network().has_value();
    if (command == Command::NewWindow)
        return base().has_value() && !m_quitting && (!local() || m_serverReady);
    return true;
}

void AppDelegate::copyNetworkAddress()
{
    if (network())
        m_desktop.setClipboardText(network()->absoluteString());
}

void AppDelegate::reveal(const std::filesystem::path& folder)
{
    // Whatever cannot be made, the file manager still shows what it can.
    g_mkdir_with_parents(folder.c_str(), 0700);
    m_desktop.openFolder(folder);
}

void AppDelegate::showBackups()
{
    reveal(Paths::backups());
}
void AppDelegate::showLogs()
{
    reveal(Paths::logs());
}
void AppDelegate::showDataFolder()
{
    reveal(Paths::data());
}

void AppDelegate::openDocumentation()
{
    if (auto address = URL::parse(Product::documentationAddress))
        m_desktop.openURL(*address);
}

void AppDelegate::setBase(const std::optional<URL>& base)
{
    m_origins.setBase(base);
    for (auto& window : m_windows)
        window->setHome(base);
}

void AppDelegate::setNetwork(const std::optional<URL>& network)
{
    m_origins.setNetwork(network);
}

void AppDelegate::setServerReady(bool ready)
{
    m_serverReady = ready;
}

std::vector<bool> AppDelegate::validation() const
{
    return { validate(Command::CopyNetworkAddress), validate(Command::NewWindow) };
}

AppDelegate::ValidationWatch::ValidationWatch(AppDelegate& delegate)
    : m_delegate(delegate)
    , m_before(delegate.validation())
{
}

AppDelegate::ValidationWatch::~ValidationWatch()
{
    if (m_delegate.validation() != m_before && m_delegate.onValidationChanged)
        m_delegate.onValidationChanged();
}

std::shared_ptr<AppWindow> AppDelegate::mainOrNewWindow()
{
    if (!m_main)
        m_main = newWindow(nullptr);
    return m_main;
}

} // namespace corvala
