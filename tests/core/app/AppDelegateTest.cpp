/*
 * Drives AppDelegate through launches, server events, settings, windows and quits, with fakes for
 * the desktop, the launcher and the computer name. A test calls make() for a mode, stores
 * addresses or scripts alert answers, then calls the delegate or lets the launcher speak through
 * say(), and reads what the fakes recorded. Order matters: make() clears the stored address and
 * sign-in hosts, so a test stores its own afterwards, and a stop stays pending until finishStop().
 * Tests of delayed effects run the event loop through runFor and runUntil. Two plain tests check
 * ComputerName without the fixture.
 */
#include "core/app/AppDelegate.h"
#include "core/app/Menus.h"
#include "core/app/SlowStartNotice.h"
#include "core/base/Paths.h"
#include "core/base/UserDefaults.h"
#include "core/browser/PageRequests.h"
#include "core/settings/AddressModel.h"
#include "tests/core/app/Fakes.h"
#include "tests/core/app/NetworkNameCases.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

// What a page hands over for its new window is the display layer's; here it
// only has to exist.
namespace corvala {
// Empty is enough, as the tests only tell a null configuration (a window the user asked for) from
// one that is there (a page's request, which counts towards the cap).
struct WindowConfiguration { };
} // namespace corvala

using namespace corvala;
using namespace corvala::testing;

namespace {

// Looks through submenus by calling itself, so a command is found at whatever depth it stands. An
// item's own command counts only when the item is an Action, and the test of submenu before the
// call keeps an absent one from being dereferenced.
bool hasAction(const Menu& menu, Command command)
{
    return std::any_of(menu.items.begin(), menu.items.end(), [&](const MenuItem& item) {
        return (item.kind == MenuItem::Kind::Action && item.command == command) || (item.submenu && hasAction(*item.submenu, command));
    });
}

// Throws on a text that does not parse, so a mistyped literal ends the test with that text in the
// message instead of dereferencing an empty optional.
URL url(const char* text)
{
    auto parsed = URL::parse(text);
    if (!parsed)
        throw std::runtime_error(std::string("bad URL ") + text);
    return *parsed;
}

// A network that is always there and never changes.
class QuietNetwork final : public NetworkState {
public:
    bool isAvailable() const override { return true; }
};

// Builds the message that ends a start: the base, the page to open first and, when given, the
// network address. Leaving out the last argument gives a Ready without a network address, which is
// how the tests say that the server is not shared.
Launcher::Ready ready(const char* base, const char* open, std::optional<const char*> network = std::nullopt)
{
    return Launcher::Ready { url(base), url(open), network ? std::optional<URL>(url(*network)) : std::nullopt };
}

using Mode = AppDelegate::Mode;

class AppDelegateTest : public ::testing::Test {
protected:
    // A controller in the mode, with a fake launcher in local mode; the
    // user's folders, the defaults among them, are the test's own.
    void make(Mode mode, std::chrono::milliseconds slowStartDelay = SlowStartNotice::productDelay)
    {
        // Comes before everything else here: the defaults live under these roots, so removing keys
        // or creating the delegate before the move would reach the user's real settings.
        Paths::overrideRootsForTesting(folder.path() / "share/corvala", folder.path() / "home");
        // The folder stays the same for the whole test, so a second make() would otherwise find
        // the address or the sign-in hosts stored for the first delegate.
        UserDefaults::remove("address");
        UserDefaults::remove("signInHosts");
        launcher = std::make_shared<FakeLauncher>();
        AppDelegate::Parts parts { desktop };
        parts.mode = mode;
        // A hosted delegate is given no launcher, but the fixture's own pointer is still set, so a
        // test can check that its count of starts stays at 0.
        if (mode == Mode::Local)
            parts.launcher = launcher;
        parts.computerName = computerName;
        // Reads the settings when it is called, not when it is set. The tests rely on this: they
        // store an address after make() and expect the launch or openOnline() to use it.
        parts.storedAddress = [] { return AppDelegate::StoredAddress { AddressModel::current(), AddressModel::currentSignInHosts() }; };
        parts.addSignInHost = [](const URL& origin) { AddressModel::addSignInHost(origin); };
        parts.log = [this](const std::string& text) { logged.push_back(text); };
        parts.network = network;
        // The function is copied here, so a test sets holdDataFolder before make(), and a change
        // made later takes effect only with another make().
        parts.holdDataFolder = holdDataFolder;
        parts.slowStartDelay = slowStartDelay;
        delegate = AppDelegate::create(std::move(parts));
        // The fixture plays the application's part: a request to quit is only counted and a late
        // reply only kept. Nothing quits by itself, so a test that wants the quit to go on calls
        // applicationShouldTerminate().
        delegate->onQuitRequested = [this] { ++terminations; };
        delegate->onTerminateReply = [this](bool shouldTerminate) { replies.push_back(shouldTerminate); };
    }

    // What the launcher says as it comes up: its progress, then its addresses.
    void launcherComesUp()
    {
        // The page to open (/start) differs from the base (/), so that a test can tell a window's
        // first load from its home.
        launcher->say(Launcher::Status { "Preparing the database" });
        launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start", "http://studio.local:8123/"));
    }

    std::shared_ptr<FakeWindow> fake(const std::shared_ptr<AppWindow>& window) const
    {
        // Gives null for a null window, so a test in which there may be no main window has to
        // check the result before using it.
        return std::dynamic_pointer_cast<FakeWindow>(window);
    }

    TemporaryFolder folder;
    FakeDesktop desktop;
    std::shared_ptr<FakeComputerName> computerName = std::make_shared<FakeComputerName>("studio.local");
    // Replaced by each make(), so its counts of starts and stops belong to the latest delegate
    // only, while desktop goes on collecting windows and alerts over the whole test.
    std::shared_ptr<FakeLauncher> launcher;
    std::vector<std::string> logged;
    std::function<bool()> holdDataFolder;
    std::shared_ptr<NetworkState> network = std::make_shared<QuietNetwork>();
    // Declared after the desktop, the launcher and the log, so that the fixture lets go of it
    // before the objects its parts refer to are destroyed.
    std::shared_ptr<AppDelegate> delegate;
    int terminations = 0;
    // The answers that follow a reply of Later. It stays empty while the launcher is stopping and
    // gets true once finishStop() has ended it.
    std::vector<bool> replies;
};

TEST_F(AppDelegateTest, HostedLaunchOpensTheAddressInForceAndQuitsAtOnce)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    EXPECT_FALSE(delegate->local());
    delegate->applicationDidFinishLaunching();

    // The hosted menu leaves the command out altogether. The local menu has it from the start and
    // relies on validate() to disable it until there is an address to copy.
    EXPECT_FALSE(hasAction(delegate->mainMenu(), Command::CopyNetworkAddress)) << "the hosted menu";
    ASSERT_EQ(desktop.made.size(), 1u);
    auto first = desktop.window(0);
    EXPECT_EQ(delegate->main(), first);
    EXPECT_EQ(first->centered, 1);
    EXPECT_EQ(first->frameName, "Corvala");
    EXPECT_TRUE(first->visible);
    EXPECT_EQ(first->loads, (std::vector<std::string> { "https://books.example/" }));
    EXPECT_EQ(first->home()->absoluteString(), "https://books.example/");
    EXPECT_EQ(delegate->base()->absoluteString(), "https://books.example/");
    EXPECT_TRUE(first->statuses.empty());
    // No launcher was handed over in hosted mode, yet launcher() can still be asked and answers as
    // one that is not running.
    EXPECT_FALSE(delegate->launcher().isRunning());

    // With no server to stop there is nothing to wait for: the reply is Now, and quitting() stays
    // false because no stop was begun.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Now);
    EXPECT_FALSE(delegate->quitting());
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
}

// What a start waits for begins first: in local mode the launcher runs
// before the main window is asked for, and the window covers itself before
// it is placed and shown; in hosted mode the first page is given to the
// window before it is placed and shown. A launch that fails at once is told
// only once the window shows.
TEST_F(AppDelegateTest, LaunchStartsWhatItWaitsForBeforeTheWindowIsBuiltAndShown)
{
    // One launch per mode. calls is the exact order in which the main window is used: local mode
    // covers it with a status first, hosted mode gives it the page first, and both then centre it,
    // restore its frame and show it.
    struct Case {
        const char* name;
        Mode mode;
        bool runningWhenWindowMade;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases {
        { "local", Mode::Local, true, { "status", "center", "rememberFrame", "show" } },
        { "hosted", Mode::Hosted, false, { "load", "center", "rememberFrame", "show" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(c.mode);
        std::vector<bool> running;
        // Samples the launcher at the moment a window is asked for. Reading isRunning() after the
        // launch would be true in local mode whichever of the two came first.
        desktop.beforeMake = [&] { running.push_back(delegate->launcher().isRunning()); };
        delegate->applicationDidFinishLaunching();
        // The hook holds a reference to this pass's vector, so it is taken off before the vector
        // goes out of scope and before the next make().
        desktop.beforeMake = nullptr;
        EXPECT_EQ(running, std::vector<bool> { c.runningWhenWindowMade });
        // The desktop is shared by the passes, so the window of this launch is the last one made,
        // not the one at index 0.
        auto window = desktop.window(desktop.made.size() - 1);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->calls, c.calls);
        EXPECT_EQ(launcher->starts, c.mode == Mode::Local ? 1 : 0);
    }

    // A launcher that cannot be started: its failure comes once the window
    // shows "Starting Corvala", not before it exists.
    make(Mode::Local);
    // Set after make(), which puts a new FakeLauncher in place, and before the launch that is to
    // fail.
    launcher->startFailure = "Corvala could not start: No such file or directory";
    std::vector<std::string> callsDuringAlert;
    // Copies the window's calls while the alert is up, since the order is the point: anything the
    // window is told after the alert must not count.
    desktop.duringAlert = [&] {
        auto main = fake(delegate->main());
        callsDuringAlert = main ? main->calls : std::vector<std::string> {};
    };
    // A quit asked for by way of the alert is ignored, as this part of the test is only about what
    // had happened when the alert appeared.
    delegate->onQuitRequested = [] {};
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(desktop.alerts.size(), 1u);
    EXPECT_NE(desktop.alerts[0].informative.find("Corvala could not start"), std::string::npos) << desktop.alerts[0].informative;
    // The first four calls are those of an ordinary local launch. The fifth is the status that
    // replaces the starting text, and it is set before the alert appears.
    EXPECT_EQ(callsDuringAlert, (std::vector<std::string> { "status", "center", "rememberFrame", "show", "status" }));
}

TEST_F(AppDelegateTest, LocalLaunchShowsProgressLoadsTheOpenPageAndQuitStopsTheLauncher)
{
    make(Mode::Local);
    EXPECT_TRUE(delegate->local());
    delegate->applicationDidFinishLaunching();
    auto first = desktop.window(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frameName, "Corvala");
    EXPECT_EQ(first->shown, 1);
    EXPECT_TRUE(first->loads.empty());
    // The home comes from the launcher's ready message. Until then the window has only its cover:
    // no home and no load.
    EXPECT_FALSE(first->home());
    // The command is in the local menu but disabled, because no network address has been reported
    // yet. It becomes valid with the ready that brings one.
    EXPECT_FALSE(delegate->validate(Command::CopyNetworkAddress));
    EXPECT_TRUE(hasAction(delegate->mainMenu(), Command::CopyNetworkAddress)) << "the local menu";

    launcherComesUp();
    EXPECT_EQ(first->statuses, (std::vector<std::string> { "Starting Corvala", "Preparing the database" }));
    EXPECT_EQ(first->loads, (std::vector<std::string> { "http://127.0.0.1:8123/start" }));
    EXPECT_EQ(first->home()->absoluteString(), "http://127.0.0.1:8123/");
    EXPECT_EQ(delegate->network()->absoluteString(), "http://studio.local:8123/");
    EXPECT_TRUE(delegate->validate(Command::CopyNetworkAddress));
    EXPECT_TRUE(delegate->validate(Command::About));
    // While there is a network address the server is shared, so closing the last window must not
    // end the application and cut off those who use it.
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());

    // A running launcher has to be stopped first, so the quit answers Later, and the true reply
    // comes only after finishStop().
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    EXPECT_TRUE(delegate->quitting());
    EXPECT_EQ(first->lastStatus(), "Stopping Corvala");
    EXPECT_TRUE(replies.empty());
    launcher->finishStop();
    EXPECT_EQ(replies, (std::vector<bool> { true }));
    EXPECT_EQ(launcher->stops, 1);
    EXPECT_TRUE(desktop.alerts.empty()) << "a quit's end is no problem";
    // The stop is over, so the same question now gets Now. Another Later would wait for an end
    // that has already come.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Now);
}

// A second Corvala of the user, in another login session, finds the data
// folder held: it starts no launcher (so it stops nothing of the first one's)
// and says why, with Quit; not even Try Again by way of the settings starts one.
TEST_F(AppDelegateTest, DataFolderHeldElsewhereStartsNoLauncherAndOffersQuit)
{
    // Counts the attempts to hold the folder, so that the launch is seen to ask exactly once.
    int asked = 0;
    holdDataFolder = [&] {
        ++asked;
        return false;
    };
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(asked, 1);
    // The refusal has to come before the launcher starts, or a second server would be working on
    // the same data.
    EXPECT_FALSE(delegate->launcher().isRunning());
    ASSERT_EQ(desktop.alerts.size(), 1u);
    EXPECT_EQ(desktop.alerts[0].message, "Corvala is already open in another session of this user.");
    EXPECT_EQ(desktop.alerts[0].buttons, std::vector<std::string> { "Quit" });
    // The alert has Quit as its only button. The request is counted, but the test's application
    // does not act on it, so the delegate can be used further below.
    EXPECT_EQ(terminations, 1) << "its one button quits";
    auto main = fake(delegate->main());
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->visible);
    EXPECT_EQ(main->lastStatus(), "Corvala is not running");
    EXPECT_FALSE(delegate->validate(Command::NewWindow));

    // A restart is the other way to a start, and it meets the same refusal: a second alert and
    // still no start. The quit is then immediate, as there is no launcher to stop.
    delegate->restart();
    EXPECT_FALSE(delegate->launcher().isRunning());
    EXPECT_EQ(desktop.alerts.size(), 2u);
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Now);
    EXPECT_EQ(launcher->starts, 0);

    // The Corvala that holds it starts its launcher as before.
    holdDataFolder = [] { return true; };
    make(Mode::Local);
    // This delegate has a new launcher from make(), so one start means that the launch went
    // straight through once the folder could be held.
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(delegate->launcher().isRunning());
    EXPECT_EQ(launcher->starts, 1);
}

// A backup that fails at a quit is told in a notification, and the quit goes on.
TEST_F(AppDelegateTest, BackupThatFailsAtAQuitIsToldAndTheQuitGoesOn)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(launcher->starts, 1);
    // From here the quit is waiting for the launcher, which is the only time at which this test
    // lets the failed backup arrive.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    // The launcher tells it as it stops, before its end.
    launcher->say(Launcher::BackupFailed { "No space left on device" });
    launcher->finishStop();
    // The failure does not turn the quit round: the reply is still true, and the message is a
    // notification, so no alert has to be answered before Corvala can end.
    EXPECT_EQ(replies, std::vector<bool> { true });
    ASSERT_EQ(desktop.notifications.size(), 1u);
    EXPECT_EQ(desktop.notifications[0], AppDelegate::backupFailedNotification("No space left on device"));
    EXPECT_EQ(desktop.notifications[0].title, "The backup could not be written");
    EXPECT_EQ(desktop.notifications[0].body, "Corvala stopped without a backup of its data: No space left on device");
    EXPECT_TRUE(desktop.alerts.empty()) << "no failure of the server";
}

TEST_F(AppDelegateTest, HostedAddressesBeforeLaunchWaitAndTheFirstOwnOneIsOpenedFirst)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    // The five addresses are kept in order until the launch. Then /ledger, the first own one,
    // takes the main window's first page, /shelf gets a second window, the news and mail addresses
    // go to the desktop, and the file address is refused and logged.
    delegate->openAddresses({ url("https://elsewhere.example/news"), url("https://books.example/ledger"), url("file:///etc/passwd"),
        url("https://books.example/shelf"), url("mailto:someone@example.com") });
    EXPECT_TRUE(desktop.made.empty()) << "nothing opens before the launch";
    EXPECT_TRUE(desktop.openedURLs.empty()) << "not even outside";

    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(desktop.made.size(), 2u);
    EXPECT_EQ(delegate->main(), desktop.window(0));
    EXPECT_EQ(desktop.window(0)->loads, (std::vector<std::string> { "https://books.example/ledger" }));
    // The window starts on /ledger, but its home is still the stored address, so the command line
    // changes only the first load.
    EXPECT_EQ(desktop.window(0)->home()->absoluteString(), "https://books.example/");
    EXPECT_EQ(desktop.window(1)->loads, (std::vector<std::string> { "https://books.example/shelf" }));
    EXPECT_TRUE(desktop.window(1)->visible);
    EXPECT_EQ(desktop.openedURLs, (std::vector<std::string> { "https://elsewhere.example/news", "mailto:someone@example.com" }));

    // A later launch's addresses open at once, own ones in new windows.
    delegate->openAddresses({ url("HTTPS://Books.example/ledger"), url("tel:+441234567890"), url("smb://server/share") });
    ASSERT_EQ(desktop.made.size(), 3u);
    EXPECT_EQ(desktop.window(2)->loads, (std::vector<std::string> { "HTTPS://Books.example/ledger" }));
    EXPECT_EQ(desktop.window(0)->loads.size(), 1u) << "the main window keeps its page";
    EXPECT_EQ(desktop.openedURLs.back(), "tel:+441234567890");
    // Three in all: the news and mail addresses from the launch and the telephone number. The smb
    // address was refused and is not among them.
    EXPECT_EQ(desktop.openedURLs.size(), 3u);
    // What is refused is told in the controller's log, not printed by it.
    EXPECT_EQ(logged,
        (std::vector<std::string> { "Corvala does not open file:///etc/passwd: only its own pages and web, mail and telephone addresses "
                                    "open from the command line.",
            "Corvala does not open smb://server/share: only its own pages and web, mail and telephone addresses open from the command "
            "line." }));
}

TEST_F(AppDelegateTest, LocalAddressesWaitForReadyWhereTheFirstOwnOneReplacesTheOpenPage)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    auto first = desktop.window(0);
    // None of the three can be sorted yet, as the base is unknown. With base port 8123, /records/7
    // is an own page, while port 9999 on the same host is another origin and goes outside like
    // elsewhere.example.
    delegate->openAddresses({ url("http://127.0.0.1:8123/records/7"), url("https://elsewhere.example/"), url("http://127.0.0.1:9999/") });
    EXPECT_EQ(desktop.made.size(), 1u);
    EXPECT_TRUE(desktop.openedURLs.empty()) << "whether an address is ours is known only once the server is ready";

    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start"));
    // The own address takes the place of /start: one window and one load, rather than /start
    // followed by a second window.
    EXPECT_EQ(first->loads, (std::vector<std::string> { "http://127.0.0.1:8123/records/7" }));
    EXPECT_EQ(desktop.made.size(), 1u);
    EXPECT_EQ(desktop.openedURLs, (std::vector<std::string> { "https://elsewhere.example/", "http://127.0.0.1:9999/" }));

    // A restart's ready opens the launcher's page again; the address was used up.
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start"));
    // Waiting addresses are spent on the first ready. If they were kept, each restart would bring
    // /records/7 back instead of the launcher's page.
    EXPECT_EQ(first->lastLoad(), "http://127.0.0.1:8123/start");
}

TEST_F(AppDelegateTest, QuitDuringARestartsStopQuitsWithoutStartingAgain)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    auto first = desktop.window(0);
    launcherComesUp();
    ASSERT_FALSE(first->loads.empty());

    // A restart stops the launcher and starts it again at its end. The quit arrives before that
    // end, so the single finishStop() below has to answer the quit and must not start anything:
    // starts stays at 1.
    delegate->restart();
    EXPECT_EQ(first->lastStatus(), "Starting Corvala again");
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    // The quit's stop took the place of the restart's: the end starts nothing.
    launcher->finishStop();
    EXPECT_FALSE(replies.empty());
    EXPECT_FALSE(delegate->launcher().isRunning());
    EXPECT_EQ(launcher->starts, 1);
    EXPECT_EQ(first->lastStatus(), "Stopping Corvala");
    EXPECT_TRUE(desktop.alerts.empty());
}

TEST_F(AppDelegateTest, RestartStopsAndStartsTheLauncherAgain)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    auto first = desktop.window(0);
    launcherComesUp();
    ASSERT_EQ(first->loads.size(), 1u);
    delegate->restart();
    // restart() only begins the stop. Starting at once would run two servers side by side, so the
    // second start is made when finishStop() reports the end of the first.
    EXPECT_EQ(launcher->starts, 1) << "the new start waits for the end";
    launcher->finishStop();
    launcherComesUp();
    ASSERT_EQ(first->loads.size(), 2u);
    EXPECT_EQ(launcher->starts, 2);
    EXPECT_EQ(launcher->stops, 1);
    // Five statuses in order: two from the first start, "Starting Corvala again" while the old
    // server stops, then "Starting Corvala" and the launcher's own progress for the new start.
    EXPECT_EQ(first->statuses,
        (std::vector<std::string> {
            "Starting Corvala", "Preparing the database", "Starting Corvala again", "Starting Corvala", "Preparing the database" }));
    EXPECT_TRUE(desktop.alerts.empty());
}

TEST_F(AppDelegateTest, EventsMoveBaseNetworkHomesAndOnlyTheMainWindow)
{
    make(Mode::Local);
    launcher->say(Launcher::Status { "before any window" });
    EXPECT_TRUE(desktop.made.empty()) << "a status makes no window";

    // Two windows are open before any ready, and neither becomes the main one. The ready therefore
    // has to make a third, which is why the main window is at index 2.
    auto first = delegate->newWindow(nullptr);
    auto second = delegate->newWindow(nullptr);
    EXPECT_FALSE(delegate->main()) << "only the launch and ready make a main window";
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start", "http://studio.local:8123/"));
    ASSERT_EQ(desktop.made.size(), 3u);
    auto main = desktop.window(2);
    EXPECT_EQ(delegate->main(), main);
    EXPECT_EQ(main->loads, (std::vector<std::string> { "http://127.0.0.1:8123/start" }));
    EXPECT_EQ(main->shown, 1);
    // The new home reaches every window, but only the main one loads. The others may show a page
    // the user is working on.
    for (const auto& window : delegate->windows())
        EXPECT_EQ(fake(window)->home()->absoluteString(), "http://127.0.0.1:8123/");
    EXPECT_TRUE(fake(first)->loads.empty());

    launcher->say(Launcher::Status { "Migrating" });
    EXPECT_EQ(main->lastStatus(), "Migrating");
    EXPECT_TRUE(fake(first)->statuses.empty());

    // A second ready, as after a restart, without a network address.
    launcher->say(ready("http://127.0.0.1:9000/", "http://127.0.0.1:9000/welcome"));
    EXPECT_EQ(desktop.made.size(), 3u);
    EXPECT_EQ(main->lastLoad(), "http://127.0.0.1:9000/welcome");
    EXPECT_EQ(delegate->base()->absoluteString(), "http://127.0.0.1:9000/");
    // A ready replaces the addresses as a set. This one has no network address, so the old one is
    // dropped, its copy command is disabled, and closing the last window ends the application
    // again.
    EXPECT_FALSE(delegate->network());
    EXPECT_FALSE(delegate->validate(Command::CopyNetworkAddress));
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    for (const auto& window : delegate->windows())
        EXPECT_EQ(fake(window)->home()->absoluteString(), "http://127.0.0.1:9000/");
    EXPECT_TRUE(fake(second)->loads.empty());

    // A window opened by a page is registered with the home of that moment.
    auto fromPage = fake(first)->makeWindow(nullptr);
    // A page's window goes through the window's own hook, and the delegate adds it to its list.
    // That is how it gets the current home now and the change to port 9001 below.
    ASSERT_TRUE(fromPage);
    EXPECT_EQ(delegate->windows().back(), fromPage);
    EXPECT_EQ(fake(fromPage)->home()->absoluteString(), "http://127.0.0.1:9000/");
    EXPECT_NE(delegate->main(), fromPage);
    launcher->say(ready("http://127.0.0.1:9001/", "http://127.0.0.1:9001/"));
    EXPECT_EQ(fake(fromPage)->home()->absoluteString(), "http://127.0.0.1:9001/");
    EXPECT_TRUE(fake(fromPage)->loads.empty());

    // An end nobody asked for is a problem; one during a quit is not.
    launcher->say(Launcher::Ended { Termination::signalled(9) });
    // Nobody asked for this end, so it is told as a problem. Its text is the reason followed by
    // the logs folder, here the one under the test's home.
    ASSERT_EQ(desktop.alerts.size(), 1u);
    EXPECT_EQ(desktop.alerts[0].informative,
        "Corvala stopped unexpectedly (signal 9).\n\nIts logs are in " + (folder.path() / "home/Corvala/logs").string() + ".");
}

// A launcher that never reports ready: after the delay the cover says so under
// its status and names the logs folder, while Corvala goes on waiting; the
// line stays with later progress and goes with the ready or a quit.
TEST_F(AppDelegateTest, SlowStartSaysSoUnderTheStatusWhileStillWaiting)
{
    using namespace std::chrono_literals;
    // A delay of 100 ms in place of the product's own lets the test wait for the line.
    make(Mode::Local, 100ms);
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    const std::string overdue = SlowStartNotice::overdueText(Paths::logs());
    EXPECT_EQ(main->lastStatus(), "Starting Corvala");
    EXPECT_EQ(main->lastDetail(), "");
    // The line comes from a timer, so the event loop has to run until it shows. The checks after
    // it make sure that a slow start is only remarked on: the launcher still runs and no alert
    // appears.
    ASSERT_TRUE(runUntil([&] { return main->lastDetail() == overdue; }));
    EXPECT_EQ(main->lastStatus(), "Starting Corvala");
    EXPECT_TRUE(main->coverShown);
    EXPECT_TRUE(delegate->launcher().isRunning());
    EXPECT_TRUE(desktop.alerts.empty());

    launcher->say(Launcher::Status { "Migrating" });
    EXPECT_EQ(main->lastStatus(), "Migrating");
    // Status and detail are set separately, so new progress replaces "Starting Corvala" without
    // wiping the line below it.
    EXPECT_EQ(main->lastDetail(), overdue);

    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start"));
    EXPECT_EQ(main->lastLoad(), "http://127.0.0.1:8123/start");
    EXPECT_FALSE(main->coverShown);

    // A restart waits afresh; a quit while it is overdue takes the line away.
    delegate->restart();
    launcher->finishStop();
    // The first ready had ended the wait, so the line can only come back if the restart set a new
    // delay going.
    ASSERT_TRUE(runUntil([&] { return main->lastDetail() == overdue; }));
    EXPECT_EQ(main->lastStatus(), "Starting Corvala");
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    EXPECT_EQ(main->lastStatus(), "Stopping Corvala");
    EXPECT_EQ(main->lastDetail(), "");
    launcher->finishStop();
    ASSERT_FALSE(replies.empty());
    // Waits for twice the delay after the quit. A timer still running would put the line back in
    // that time.
    runFor(200ms);
    EXPECT_EQ(main->lastDetail(), "");
}

// One way in which a start is settled before its delay is over. settle gets the launcher, to speak
// as the server does, and the delegate, to ask for a quit.
struct SettledStartCase {
    const char* name;
    std::function<void(FakeLauncher&, AppDelegate&)> settle;
};

// GoogleTest uses this to describe a failing case by its name. Without it the row would be printed
// as its raw bytes.
void PrintTo(const SettledStartCase& row, std::ostream* out)
{
    *out << row.name;
}

// Adds the row to the common fixture, so each case runs with a folder, a desktop and a delegate of
// its own.
class AppDelegateSettledStart : public AppDelegateTest, public ::testing::WithParamInterface<SettledStartCase> { };

// A start that becomes ready, fails, ends or is quit in time never gets the line.
TEST_P(AppDelegateSettledStart, GetsNoSlowStartLine)
{
    using namespace std::chrono_literals;
    make(Mode::Local, 150ms);
    delegate->applicationDidFinishLaunching();
    GetParam().settle(*launcher, *delegate);
    // Three times the delay of 150 ms. The start was settled right after the launch, so a timer
    // that was not cancelled would have fired well within this time.
    runFor(450ms);
    for (std::size_t index = 0; index < desktop.made.size(); ++index) {
        if (auto window = desktop.window(index)) {
            // Goes through all the details a window was ever given, not just the last, so a line
            // that showed briefly and was taken away again fails too.
            for (const std::string& detail : window->details)
                EXPECT_EQ(detail, "");
        }
    }
}

// The last argument turns a row's name into the test's name. GoogleTest wants such names to be
// unique and made of letters, digits and underscores, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Cases, AppDelegateSettledStart,
    ::testing::Values(
        SettledStartCase { "Ready",
            [](FakeLauncher& launcher, AppDelegate&) { launcher.say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/")); } },
        SettledStartCase {
            "Failed", [](FakeLauncher& launcher, AppDelegate&) { launcher.say(Launcher::Failed { "The database did not start." }); } },
        SettledStartCase {
            "Ended", [](FakeLauncher& launcher, AppDelegate&) { launcher.say(Launcher::Ended { Termination::exited(1) }); } },
        SettledStartCase { "Quit", [](FakeLauncher&, AppDelegate& app) { app.applicationShouldTerminate(); } }),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AppDelegateTest, EndedWhileQuittingBringsNoAlert)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(launcher->starts, 1);
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    // The quit under way is what keeps the alert away. The same kind of message without a quit is
    // told as a problem.
    launcher->say(Launcher::Ended { Termination::exited(0) });
    EXPECT_TRUE(desktop.alerts.empty());
    launcher->finishStop();
    ASSERT_FALSE(replies.empty());
}

TEST_F(AppDelegateTest, ProblemAlertTryAgainStartsTheServerAgain)
{
    make(Mode::Local);
    // Makes the main window without a launch, so the launcher has not been started and the one
    // start counted below can only come from Try Again.
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/"));
    auto window = delegate->main();
    std::vector<std::string> statusDuringAlert;
    // Reads the status while the alert is up. Afterwards Try Again has already changed it, so
    // "Corvala is not running" could no longer be seen.
    desktop.duringAlert = [&] { statusDuringAlert.push_back(fake(window)->lastStatus()); };
    // Each alert takes the next answer of this list, so the answers stand in the order in which
    // the alerts are expected.
    desktop.answers = { AppDelegate::ProblemAlert::tryAgain };
    launcher->say(Launcher::Failed { "The database did not start." });

    ASSERT_EQ(desktop.alerts.size(), 1u);
    EXPECT_EQ(desktop.alerts[0].message, "Corvala is not running");
    EXPECT_EQ(desktop.alerts[0].informative, "The database did not start.\n\nIts logs are in " + Paths::logs().string() + ".");
    EXPECT_EQ(desktop.alerts[0].buttons, (std::vector<std::string> { "Try Again", "Show Logs", "Settings…", "Quit" }));
    EXPECT_EQ(statusDuringAlert, (std::vector<std::string> { "Corvala is not running" }));
    EXPECT_EQ(fake(window)->lastStatus(), "Starting Corvala");
    EXPECT_TRUE(delegate->launcher().isRunning());
    EXPECT_EQ(launcher->starts, 1);
    EXPECT_EQ(terminations, 0);
}

TEST_F(AppDelegateTest, ProblemAlertTryAgainWithNoWindowStartsWithoutStatus)
{
    make(Mode::Local);
    desktop.answers = { AppDelegate::ProblemAlert::tryAgain };
    // No launch and no ready came before, so there is no main window to set a status on. Try Again
    // must start the server all the same and must not make a window for it.
    launcher->say(Launcher::Failed { "broken" });
    EXPECT_TRUE(desktop.made.empty());
    EXPECT_TRUE(delegate->launcher().isRunning());
    EXPECT_EQ(launcher->starts, 1);
}

TEST_F(AppDelegateTest, ProblemAlertShowLogsOpensTheFolderUncreatedAndComesBackThenQuit)
{
    make(Mode::Local);
    // Show Logs does not settle the problem, so the alert comes back after it. Two of them and a
    // Quit make three alerts with the same text, two opened folders and one request to quit.
    desktop.answers = { AppDelegate::ProblemAlert::showLogs, AppDelegate::ProblemAlert::showLogs, AppDelegate::ProblemAlert::quit };
    launcher->say(Launcher::Failed { "broken" });
    ASSERT_EQ(desktop.alerts.size(), 3u);
    for (const auto& alert : desktop.alerts) {
        EXPECT_EQ(alert.message, desktop.alerts[0].message);
        EXPECT_EQ(alert.informative, desktop.alerts[0].informative);
    }
    EXPECT_EQ(desktop.openedFolders, (std::vector<std::filesystem::path> { Paths::logs(), Paths::logs() }));
    // From the alert the logs folder is opened as it is, without being made. The menu command
    // showLogs() makes it first.
    EXPECT_EQ(desktop.folderExistedWhenOpened, (std::vector<bool> { false, false }));
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(delegate->launcher().isRunning());
}

// A problem the settings can mend (a taken port) must not trap the user: the
// alert's Settings… opens the form in its place, and its save restarts the
// server as any save does.
TEST_F(AppDelegateTest, ProblemAlertSettingsOpensTheFormWhoseSaveRestartsTheServer)
{
    make(Mode::Local);
    desktop.answers = { AppDelegate::ProblemAlert::settings };
    launcher->say(Launcher::Failed { "Port 8091 is taken." });
    ASSERT_EQ(desktop.alerts.size(), 1u);
    ASSERT_EQ(desktop.settingsWindows.size(), 1u);
    EXPECT_EQ(desktop.settingsAreLocal, (std::vector<bool> { true }));
    EXPECT_FALSE(delegate->launcher().isRunning()) << "nothing starts before the save";

    // Calls what the form calls on a save. The form closes and the launcher starts, just once.
    desktop.onSave();
    EXPECT_EQ(desktop.settingsWindows[0]->closed, 1);
    EXPECT_EQ(launcher->starts, 1);
    // The alert may come back only on a later turn of the event loop, so the loop runs for a while
    // to give one that was wrongly asked for the time to show.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(desktop.alerts.size(), 1u) << "a saved form does not bring the alert back";
    EXPECT_EQ(terminations, 0);
}

// Cancelled, or closed by its own button, the form gives way to the alert
// again; a settings window that replaced it does not.
TEST_F(AppDelegateTest, ProblemAlertComesBackWhenItsSettingsFormGoesWithoutASave)
{
    make(Mode::Local);
    // The first alert opens form one, and cancelling it brings the second alert, which opens form
    // two. The menu then puts form three in its place, and closing that one brings the third
    // alert, which is answered with Quit.
    desktop.answers = { AppDelegate::ProblemAlert::settings, AppDelegate::ProblemAlert::settings, AppDelegate::ProblemAlert::quit };
    launcher->say(Launcher::Failed { "Port 8091 is taken." });
    ASSERT_EQ(desktop.settingsWindows.size(), 1u);

    desktop.onCancel();
    // Waits for the alert instead of expecting it at once, as it need not appear within the cancel
    // call.
    ASSERT_TRUE(runUntil([&] { return desktop.alerts.size() == 2; }));
    EXPECT_EQ(desktop.alerts[1].informative, desktop.alerts[0].informative);
    ASSERT_EQ(desktop.settingsWindows.size(), 2u) << "answered Settings… again";

    // The menu's Settings… replaces the form: the problem waits for the new one.
    delegate->showSettings();
    ASSERT_EQ(desktop.settingsWindows.size(), 3u);
    // Form two has just been closed by its replacement. This gives an alert wrongly tied to that
    // close the time to appear; the count must stay at 2.
    runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(desktop.alerts.size(), 2u);

    desktop.settingsWindows[2]->close();
    ASSERT_TRUE(runUntil([&] { return desktop.alerts.size() == 3; }));
    EXPECT_EQ(terminations, 1) << "answered Quit";
    EXPECT_FALSE(delegate->launcher().isRunning());
}

TEST_F(AppDelegateTest, WindowsAreReleasedOnCloseAndTheFirstRemainingBecomesMain)
{
    make(Mode::Hosted);
    delegate->applicationDidFinishLaunching();
    auto a = delegate->main();
    auto b = delegate->newWindow(nullptr);
    auto c = delegate->newWindow(nullptr);
    EXPECT_EQ(delegate->windows(), (std::vector<std::shared_ptr<AppWindow>> { a, b, c }));
    EXPECT_EQ(fake(b)->home()->absoluteString(), delegate->base()->absoluteString());

    // A weak pointer sees whether the delegate lets go of the window. The test's own reference is
    // dropped below, or the window could never expire.
    std::weak_ptr<AppWindow> weakA = a;
    a->close();
    a.reset();
    EXPECT_EQ(delegate->windows(), (std::vector<std::shared_ptr<AppWindow>> { b, c }));
    // The main window was closed, so the first of those left, b, takes its place. Closing c later
    // leaves that as it is.
    EXPECT_EQ(delegate->main(), b);
    // Waited for rather than checked at once, since the last reference may be let go only after
    // close() has returned.
    EXPECT_TRUE(runUntil([&] { return weakA.expired(); })) << "the list released the closed window";

    c->close();
    EXPECT_EQ(delegate->main(), b) << "closing another window keeps main";
    b->close();
    EXPECT_TRUE(delegate->windows().empty());
    EXPECT_FALSE(delegate->main());
    // Closing a window twice, or one no list holds, changes nothing.
    c->close();
    EXPECT_TRUE(delegate->windows().empty());
}

TEST_F(AppDelegateTest, ReadyAfterTheLastWindowClosedMakesANewMainWindow)
{
    make(Mode::Local);
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/a", "http://studio.local:8123/"));
    delegate->main()->close();
    EXPECT_FALSE(delegate->main());
    // With no main window there is nowhere to show a status, so it is dropped. It makes no window
    // and, as the last check shows, does not turn up in the next one either.
    launcher->say(Launcher::Status { "dropped" });
    EXPECT_EQ(desktop.made.size(), 1u);
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/b"));
    ASSERT_EQ(desktop.made.size(), 2u);
    // The next ready makes a window, since it has a page to show. The new window becomes the main
    // one and opens /b.
    auto main = desktop.window(1);
    EXPECT_EQ(delegate->main(), main);
    EXPECT_EQ(main->loads, (std::vector<std::string> { "http://127.0.0.1:8123/b" }));
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(main->statuses.empty());
}

TEST_F(AppDelegateTest, ReopenWithoutAVisibleWindowShowsMainOrANewWindowWithBase)
{
    make(Mode::Local);
    // Before the first ready: shown without loading anything.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    // There was no window at all, so reopening makes the main one. No base is known yet, which is
    // why it is shown without a load.
    ASSERT_EQ(desktop.made.size(), 1u);
    auto first = desktop.window(0);
    EXPECT_EQ(delegate->main(), first);
    EXPECT_TRUE(first->loads.empty());
    EXPECT_EQ(first->shown, 1);

    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/page", "http://studio.local:8123/"));
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(first->loads.size(), 1u) << "visible windows: nothing happens";
    // Shown once by the first reopening and once by the ready. The second reopening found the
    // window visible and left it alone, but still returned true.
    EXPECT_EQ(first->shown, 2);

    // Any visible window counts, not only the main one.
    first->visible = false;
    // The main window is only marked as hidden: it stays in the list and stays the main one. The
    // visible second window is therefore the only reason for the next reopening to do nothing.
    auto other = fake(delegate->newWindow(nullptr));
    other->showWindow();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(first->loads.size(), 1u) << "another window is visible: nothing happens";
    EXPECT_EQ(first->shown, 2);
    other->close();

    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    // Now no window is visible, so the main one is brought back. It loads the base and not the
    // earlier /page.
    EXPECT_EQ(first->lastLoad(), "http://127.0.0.1:8123/") << "main loads base again";
    EXPECT_EQ(first->shown, 3);

    // Shared: the last window closing leaves the application; reopening makes a window.
    first->close();
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    // The three windows are the first, the second one that was closed again, and this new one,
    // which becomes the main window and loads the base.
    ASSERT_EQ(desktop.made.size(), 3u);
    auto again = desktop.window(2);
    EXPECT_EQ(delegate->main(), again);
    EXPECT_EQ(again->loads, (std::vector<std::string> { "http://127.0.0.1:8123/" }));
    EXPECT_EQ(again->home()->absoluteString(), "http://127.0.0.1:8123/");
    EXPECT_TRUE(again->visible);
}

TEST_F(AppDelegateTest, CallbacksDoNothingOnceTheControllerIsGone)
{
    make(Mode::Hosted);
    delegate->applicationDidFinishLaunching();
    auto window = fake(delegate->main());
    // Drops the delegate while the test still holds its window. The window's hooks can outlive the
    // controller, so each must notice that it is gone: isOurs says no, makeWindow gives a window
    // that is in no list, and close does nothing more.
    delegate.reset();
    EXPECT_FALSE(window->isOurs(url("https://corvala.example/")));
    auto plain = window->makeWindow(nullptr);
    EXPECT_TRUE(plain) << "an unregistered window";
    window->close();
}

TEST_F(AppDelegateTest, WindowsAskTheControllersOwnOrigins)
{
    // The rule itself is OwnOrigins' (its own table test); here, that the
    // controller keeps it current and its windows ask it.
    make(Mode::Local);
    auto window = fake(delegate->newWindow(nullptr));
    EXPECT_FALSE(window->isOurs(url("http://127.0.0.1:8123/"))) << "nothing is ours before base is set";
    EXPECT_EQ(delegate->origins().mode(), OwnOrigins::Mode::Local);
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/", "http://studio.local:8123/"));
    EXPECT_EQ(delegate->origins().base(), url("http://127.0.0.1:8123/"));
    EXPECT_EQ(delegate->origins().network(), url("http://studio.local:8123/"));
    for (const char* own : { "http://127.0.0.1:8123/x", "http://localhost:8123/", "http://studio.local:8123/b" })
        EXPECT_TRUE(window->isOurs(url(own))) << own;
    EXPECT_FALSE(window->isOurs(url("http://127.0.0.1:8124/")));
    // Moves the base to port 8124 and brings no network address. The origins are set anew, so 8124
    // becomes ours and studio.local, ours until now, no longer is.
    launcher->say(ready("http://127.0.0.1:8124/", "http://127.0.0.1:8124/"));
    EXPECT_FALSE(window->isOurs(url("http://studio.local:8123/b"))) << "a ready without network clears it";
    EXPECT_TRUE(window->isOurs(url("http://127.0.0.1:8124/")));
}

TEST_F(AppDelegateTest, HostedOriginsComeFromTheSavedAddress)
{
    make(Mode::Hosted);
    EXPECT_EQ(delegate->origins().mode(), OwnOrigins::Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    // Reads the stored address, makes it the base and, as there was no launch, makes the main
    // window as well.
    delegate->openOnline();
    auto main = fake(delegate->main());
    EXPECT_TRUE(main->isOurs(url("https://books.example/a/b?c#d")));
    // The scheme is part of the origin: the same host over plain http is not ours.
    EXPECT_FALSE(main->isOurs(url("http://books.example/")));
}

TEST_F(AppDelegateTest, HomesRedirectedOriginIsOursUntilBaseChanges)
{
    using HomeRedirect = OwnOrigins::HomeRedirect;
    make(Mode::Hosted);
    UserDefaults::setString("address", "http://books.example/");
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    ASSERT_TRUE(main->homeRedirected);
    EXPECT_FALSE(delegate->origins().isOurs(url("https://www.books.example/app")));

    // Asked on the way, nothing is taken on; at the arrival it is.
    const std::vector<URL> chain { url("http://books.example/"), url("https://WWW.Books.example/app/start?x=1") };
    // The second argument tells a question on the way (false) from an arrival (true). Both give
    // the same judgement, but only the arrival adds the origin at the end of the chain to the
    // adopted ones.
    EXPECT_EQ(main->homeRedirected(chain, false), HomeRedirect::SameSite);
    EXPECT_TRUE(delegate->origins().adopted().empty());
    EXPECT_EQ(main->homeRedirected(chain, true), HomeRedirect::SameSite);
    for (const char* own : { "https://www.books.example/", "https://www.books.example:443/other", "http://books.example/" })
        EXPECT_TRUE(main->isOurs(url(own))) << own;
    for (const char* foreign : { "http://www.books.example/", "https://www.books.example:8443/", "https://books.example/" })
        EXPECT_FALSE(main->isOurs(url(foreign))) << foreign;
    // Home and the saved address stay as the user typed them.
    EXPECT_EQ(main->home()->absoluteString(), "http://books.example/");
    EXPECT_EQ(AddressModel::current().absoluteString(), "http://books.example/");
    EXPECT_EQ(delegate->origins().adopted().size(), 1u);

    // Every window reports through its hooks; another site is not taken on.
    auto other = fake(delegate->newWindow(nullptr));
    const std::vector<URL> away { url("http://books.example/"), url("https://login.elsewhere.example/") };
    // login.elsewhere.example is a different site from books.example, so even an arrival there
    // adopts nothing and the count stays at 1.
    EXPECT_EQ(other->homeRedirected(away, true), HomeRedirect::AnotherSite);
    EXPECT_FALSE(delegate->origins().isOurs(url("https://login.elsewhere.example/")));
    EXPECT_EQ(delegate->origins().adopted().size(), 1u);

    // A new address is a new base: what its predecessor redirected to is forgotten.
    UserDefaults::setString("address", "https://books.example/");
    delegate->openOnline();
    // Only the scheme of the stored address has changed, yet that is a new base and enough to
    // clear what was adopted for the old one.
    EXPECT_TRUE(delegate->origins().adopted().empty());
    EXPECT_FALSE(main->isOurs(url("https://www.books.example/")));
}

TEST_F(AppDelegateTest, LocalHomeRedirectElsewhereIsNotOurs)
{
    make(Mode::Local);
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/"));
    auto main = fake(delegate->main());
    EXPECT_FALSE(main->addSignInHost) << "local mode has no sign-in hosts to add to";
    // The arrival is reported, but a redirect away from the local server counts as another site,
    // so studio.example does not become ours.
    EXPECT_EQ(main->homeRedirected({ url("http://127.0.0.1:8123/"), url("http://studio.example:9000/app") }, true),
        OwnOrigins::HomeRedirect::AnotherSite);
    EXPECT_FALSE(main->isOurs(url("http://studio.example:9000/")));
}

TEST_F(AppDelegateTest, EachWindowIsToldTheModeAndGivenTheNetwork)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    delegate->applicationDidFinishLaunching();
    auto hosted = fake(delegate->main());
    EXPECT_EQ(hosted->mode, OwnOrigins::Mode::Hosted);
    // The window gets the very object handed over in the parts, so it follows the same network
    // state as the delegate.
    EXPECT_EQ(hosted->network, network);
    UserDefaults::remove("address");

    make(Mode::Local);
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/"));
    auto local = fake(delegate->main());
    EXPECT_EQ(local->mode, OwnOrigins::Mode::Local);
}

TEST_F(AppDelegateTest, ASignInHostAgreedToOnACoverIsStoredAndInForce)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    ASSERT_TRUE(main->addSignInHost);
    EXPECT_FALSE(main->isOurs(url("https://login.example.com/authorize")));
    // One call both stores the host and puts it in force: the next check finds it ours without
    // openOnline() in between.
    main->addSignInHost(url("https://login.example.com/"));
    EXPECT_TRUE(main->isOurs(url("https://login.example.com/authorize")));
    // Stored as the hosted form stores the list, which shows it next time.
    EXPECT_EQ(UserDefaults::string("signInHosts"), "https://login.example.com/");
    // The list is stored as whole origins but shown in the form without the https scheme and the
    // last slash.
    EXPECT_EQ(AddressModel().signInHosts(), "login.example.com");
    UserDefaults::remove("signInHosts");
}

TEST_F(AppDelegateTest, AWindowForACommandLineAddressClosesWhenItsLoadLeavesIt)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    // The launch is over, so this own address gets a window of its own. That window was opened for
    // this one load and is marked to close when the load leaves it, unlike the main window.
    delegate->openAddresses({ url("https://books.example/export.csv") });
    ASSERT_EQ(delegate->windows().size(), 2u);
    auto opened = fake(delegate->windows().back());
    EXPECT_EQ(opened->lastLoad(), "https://books.example/export.csv");
    EXPECT_TRUE(opened->closesWhenFirstLoadLeaves) << "a download or a hand-out leaves no empty window";
    EXPECT_FALSE(main->closesWhenFirstLoadLeaves);
    EXPECT_EQ(main->loadsWhenFirstLoadLeaves, "") << "the main window shows its own first page";
}

TEST_F(AppDelegateTest, AFirstWindowGivenACommandLineAddressFallsBackToItsFirstPage)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    // Before the launch finished: the address takes the first page's place.
    delegate->openAddresses({ url("https://books.example/export.csv") });
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    EXPECT_EQ(main->lastLoad(), "https://books.example/export.csv");
    // /export.csv took the place of the stored address, which is kept as the page to fall back on.
    // Closing, as a later address's window does, would leave no window here.
    EXPECT_EQ(main->loadsWhenFirstLoadLeaves, "https://books.example/") << "a download or a hand-out brings the first page";
    EXPECT_FALSE(main->closesWhenFirstLoadLeaves) << "closing the only window would quit";
    EXPECT_EQ(delegate->windows().size(), 1u);
}

TEST_F(AppDelegateTest, SignInHostsAreOursInHostedMode)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    // The stored list holds origins with a space between them; these are two.
    UserDefaults::setString("signInHosts", "https://login.example.com/ https://idp.example:8443/");
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    EXPECT_EQ(delegate->origins().signInHosts().size(), 2u);
    EXPECT_TRUE(main->isOurs(url("https://login.example.com/oauth/authorize?x=1")));
    EXPECT_TRUE(main->isOurs(url("https://idp.example:8443/")));
    // The port belongs to the origin: idp.example was entered with 8443, so the same host on the
    // default port is foreign.
    EXPECT_FALSE(main->isOurs(url("https://idp.example/")));

    // Saved settings bring the new list into force.
    UserDefaults::remove("signInHosts");
    // The list is read again here. Removing it from the defaults does not change the origins in
    // force by itself.
    delegate->openOnline();
    EXPECT_FALSE(main->isOurs(url("https://login.example.com/")));
    UserDefaults::remove("signInHosts");
}

TEST(AppDelegateComputerName, EndsInDotLocalCaseSensitively)
{
    struct Row {
        std::optional<std::string> local;
        std::optional<std::string> host;
        std::string expected;
    };
    // The first name is used when there is one, and an empty string counts as none. It gets
    // ".local" unless it already ends so in small letters, hence studio.LOCAL.local. A host name
    // is first turned into a label: Office_PC.corp loses what follows the dot, goes to small
    // letters and has its underscore made a hyphen, giving office-pc.local.
    const std::vector<Row> rows {
        { "studio", "ignored", "studio.local" },
        { "studio.local", "ignored", "studio.local" },
        { "studio.LOCAL", "ignored", "studio.LOCAL.local" },
        { std::nullopt, "workbench", "workbench.local" },
        { std::string(), "workbench.local", "workbench.local" },
        // Without Avahi the host name is named as the launcher names it.
        { std::nullopt, "Workbench.Local", "workbench.local" },
        { std::nullopt, "Office_PC.corp", "office-pc.local" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ComputerName::fromNames(row.local, row.host), row.expected)
            << row.local.value_or("(none)") << " / " << row.host.value_or("(none)");
    }
}

TEST(AppDelegateComputerName, HostNameIsNamedAsTheLauncherNamesIt)
{
    // The rows are a shared table. The label compared here is the name alone, to which fromNames()
    // adds the ending.
    for (const auto& row : networkNameCases())
        EXPECT_EQ(ComputerName::networkLabel(row.hostName), row.label) << row.name;
}

TEST_F(AppDelegateTest, AboutCreditsOfBothModes)
{
    make(Mode::Local);
    delegate->showAbout();
    ASSERT_EQ(desktop.credits.size(), 1u);
    EXPECT_EQ(desktop.credits[0],
        "Runs on this computer with a database of its own. Nothing leaves it unless you turn on AI or set up connections.\n\nYour data: "
            + (folder.path() / "home/Corvala").string());

    // Lets the local delegate go before make() sets up a hosted one for the same desktop and
    // folder.
    delegate.reset();
    make(Mode::Hosted);
    const auto hosted = [](const std::string& host) {
        return "Your Corvala at " + host
            + ", in a window of its own. You sign in as you do in a browser, and everything here is your account there.";
    };
    // The host is taken from the base, else from the stored address, else from the default. The
    // three checks go up that order, and once openOnline() has set a base, a newly stored address
    // no longer changes the text.
    EXPECT_EQ(delegate->aboutCredits(), hosted("corvala.example")) << "no base, no saved address: the default host";
    UserDefaults::setString("address", "https://saved.example/");
    EXPECT_EQ(delegate->aboutCredits(), hosted("saved.example")) << "no base: the address in force";
    delegate->openOnline();
    UserDefaults::setString("address", "https://later.example/");
    EXPECT_EQ(delegate->aboutCredits(), hosted("saved.example")) << "the host of base";
}

TEST_F(AppDelegateTest, HostedSettingsReplaceTheWindowAndSaveOpensTheNewAddress)
{
    make(Mode::Hosted);
    delegate->applicationDidFinishLaunching();
    auto other = delegate->newWindow(nullptr);
    delegate->showSettings();
    // The second call closes the form that is open and makes another, so there are never two forms
    // editing the same settings.
    delegate->showSettings();
    ASSERT_EQ(desktop.settingsWindows.size(), 2u);
    EXPECT_EQ(desktop.settingsWindows[0]->closed, 1) << "an open settings window is replaced";
    EXPECT_EQ(desktop.settingsWindows[1]->closed, 0);
    EXPECT_EQ(desktop.settingsAreLocal, (std::vector<bool> { false, false }));

    desktop.onCancel();
    EXPECT_EQ(desktop.settingsWindows[1]->closed, 1);
    // The pointer is not cleared by closing, so holding a settings window does not mean that one
    // is open.
    EXPECT_EQ(delegate->settingsWindow(), desktop.settingsWindows[1]) << "kept after closing";

    delegate->showSettings();
    ASSERT_TRUE(desktop.addressModel);
    desktop.addressModel->setAddress("ftp://nowhere.example");
    desktop.onSave();
    EXPECT_EQ(desktop.settingsWindows[2]->closed, 0) << "a refused save keeps the form open";
    desktop.addressModel->setAddress("  books.example  ");
    desktop.onSave();
    EXPECT_EQ(desktop.settingsWindows[2]->closed, 1);
    auto main = fake(delegate->main());
    EXPECT_EQ(main->lastLoad(), "https://books.example/");
    EXPECT_EQ(delegate->base()->absoluteString(), "https://books.example/");
    // The other window gets the new home but keeps its page. Only the main window goes to the new
    // address.
    EXPECT_EQ(fake(other)->home()->absoluteString(), "https://books.example/");
    EXPECT_TRUE(fake(other)->loads.empty());
}

TEST_F(AppDelegateTest, LocalSettingsShowTheComputerName)
{
    make(Mode::Local);
    delegate->showSettings();
    ASSERT_EQ(desktop.settingsAreLocal, (std::vector<bool> { true }));
    EXPECT_EQ(desktop.computerName, "studio.local") << "the source's name before the server has reported its address";
    desktop.onCancel();
    EXPECT_EQ(desktop.settingsWindows[0]->closed, 1);

    // Once the server has reported its network address, the form names the
    // computer as that address does, whatever the source says.
    computerName->name = "Office_PC.corp.local";
    // The source's name is now Office_PC.corp.local, but the reported address says
    // office-pc.local. The form takes the latter, so it shows the name that others can really use
    // to reach this computer.
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/", "http://office-pc.local:8123/"));
    delegate->showSettings();
    EXPECT_EQ(desktop.computerName, "office-pc.local");
    delegate->copyNetworkAddress();
    EXPECT_EQ(desktop.clipboard, "http://office-pc.local:8123/");
}

TEST_F(AppDelegateTest, FolderClipboardAndDocumentationCommands)
{
    make(Mode::Local);
    delegate->copyNetworkAddress();
    // The clipboard is left untouched without an address, so whatever the user had copied is not
    // replaced by an empty text.
    EXPECT_FALSE(desktop.clipboard) << "nothing to copy without a network address";
    int validationChanges = 0;
    delegate->onValidationChanged = [&] { ++validationChanges; };
    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/", "http://studio.local:8123/"));
    // One ready gives one call, although it makes more than one command available.
    EXPECT_EQ(validationChanges, 1);
    delegate->copyNetworkAddress();
    EXPECT_EQ(desktop.clipboard, "http://studio.local:8123/");

    delegate->showBackups();
    delegate->showLogs();
    delegate->showDataFolder();
    EXPECT_EQ(desktop.openedFolders, (std::vector<std::filesystem::path> { Paths::backups(), Paths::logs(), Paths::data() }));
    // The folders are new in this test, and the fake notes at the moment of opening whether each
    // exists. So all three were made before they were shown.
    EXPECT_EQ(desktop.folderExistedWhenOpened, (std::vector<bool> { true, true, true })) << "revealed folders are made first";

    delegate->openDocumentation();
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    const std::string docs = desktop.openedURLs[0];
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // beginning of the address. The next line compares its last six characters, the length of
    // "/docs/".
    EXPECT_EQ(docs.rfind("https://", 0), 0u);
    EXPECT_EQ(docs.substr(docs.size() - 6), "/docs/");
}

TEST_F(AppDelegateTest, KeepingRunningWithoutWindowsTellsOfTheSharingWhileShared)
{
    make(Mode::Local);
    // The first text is the name under which the notice is withdrawn later. The action names of
    // the two buttons are what the application gets back when one is pressed.
    const Notification expected { "sharing", "Corvala keeps sharing on the network",
        "Others on your network can still reach it at http://studio.local:8123/. Open Corvala to see it again, or quit it to stop sharing.",
        { { "Open Corvala", "app.reopen" }, { "Quit", "app.quit" } } };
    struct Step {
        const char* name;
        std::optional<const char*> network;
        std::vector<Notification> sent;
    };
    for (const auto& step : std::vector<Step> {
             { "not shared", std::nullopt, {} },
             { "shared", "http://studio.local:8123/", { expected } },
             { "no longer shared", std::nullopt, {} },
         }) {
        // The steps share one delegate, so the earlier notices are cleared first. Each ready sets
        // or clears the network address, and that alone decides whether a notice is sent.
        desktop.notifications.clear();
        launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/page", step.network));
        delegate->applicationDidKeepRunningAfterLastWindowClosed();
        EXPECT_EQ(desktop.notifications, step.sent) << step.name;
    }

    // A window coming back, and a quit, take the notice away.
    desktop.withdrawn.clear();
    delegate->applicationShouldHandleReopen();
    EXPECT_EQ(desktop.withdrawn, (std::vector<std::string> { "sharing" }));
    // The launcher reports ready with its network address; while it runs a quit waits for it.
    delegate->applicationDidFinishLaunching();
    launcherComesUp();
    // Both have to hold for the check at the end to mean something: without an address nothing
    // would be said anyway, and without a running launcher the quit would not wait.
    ASSERT_TRUE(delegate->network().has_value() && delegate->launcher().isRunning());
    ASSERT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    EXPECT_EQ(desktop.withdrawn, (std::vector<std::string> { "sharing", "sharing" }));
    desktop.notifications.clear();
    delegate->applicationDidKeepRunningAfterLastWindowClosed();
    EXPECT_TRUE(desktop.notifications.empty()) << "nothing is said while Corvala quits";
    launcher->finishStop();
    ASSERT_FALSE(replies.empty());
}

TEST_F(AppDelegateTest, HostedNewWindowOpensTheAddressInForceBesideTheCurrentWindow)
{
    make(Mode::Hosted);
    UserDefaults::setString("address", "https://books.example/");
    EXPECT_FALSE(delegate->validate(Command::NewWindow)) << "before the launch there is no address";
    // Asked for without an address, a new window is refused with null. The command is disabled
    // then as well, but the call does not depend on that.
    EXPECT_EQ(delegate->openNewWindow(nullptr), nullptr);
    EXPECT_TRUE(desktop.made.empty());

    int validationChanges = 0;
    delegate->onValidationChanged = [&] { ++validationChanges; };
    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(delegate->validate(Command::NewWindow));
    EXPECT_EQ(validationChanges, 1);
    auto main = desktop.window(0);

    // The same two ways a window is placed whether it was asked for by a
    // page or by the menu: beside the current one, or centred without one.
    const auto beside = fake(delegate->openNewWindow(main.get()));
    ASSERT_TRUE(beside);
    // A window is either placed beside its opener or centred, never both, so the two checks belong
    // together.
    EXPECT_EQ(beside->placedBeside, main.get());
    EXPECT_EQ(beside->centered, 0);
    EXPECT_EQ(beside->loads, (std::vector<std::string> { "https://books.example/" }));
    EXPECT_EQ(beside->home()->absoluteString(), "https://books.example/");
    EXPECT_TRUE(beside->visible);
    EXPECT_TRUE(beside->frameName.empty()) << "only the main window keeps its frame";
    EXPECT_EQ(delegate->windows().back(), beside) << "registered like a page's window";
    EXPECT_EQ(delegate->main(), main);

    const auto alone = fake(delegate->openNewWindow(nullptr));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->placedBeside, nullptr);
    EXPECT_EQ(alone->centered, 1);
    // Never given to the delegate, so it is in no list. Passing it must have the same effect as
    // passing no window.
    FakeWindow stranger;
    const auto besideStranger = fake(delegate->openNewWindow(&stranger));
    ASSERT_TRUE(besideStranger);
    EXPECT_EQ(besideStranger->placedBeside, nullptr) << "a window that is not ours is no opener";
    EXPECT_EQ(besideStranger->centered, 1);

    // Settings change the address in force; later windows open there.
    UserDefaults::setString("address", "https://ledger.example/");
    delegate->openOnline();
    const auto later = fake(delegate->openNewWindow(beside.get()));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->lastLoad(), "https://ledger.example/");
    EXPECT_EQ(later->placedBeside, beside.get());
    // The callback tells when a command's state changes, not when the address does. New Window was
    // enabled before and after openOnline(), so the count stays at 1.
    EXPECT_EQ(validationChanges, 1) << "the command stayed enabled";

    // A closed window is let go as any other.
    const std::size_t before = delegate->windows().size();
    beside->close();
    EXPECT_EQ(delegate->windows().size(), before - 1);
}

TEST_F(AppDelegateTest, LocalNewWindowWaitsForTheServerAndOpensItsHome)
{
    make(Mode::Local);
    // Counts each switch of the command: 1 at the first ready, 2 at the failure, 3 at the ready
    // after Try Again, 4 at the restart, 5 at the ready after it and 6 at the quit.
    int validationChanges = 0;
    delegate->onValidationChanged = [&] { ++validationChanges; };
    delegate->applicationDidFinishLaunching();
    ASSERT_EQ(launcher->starts, 1);
    auto main = desktop.window(0);
    EXPECT_FALSE(delegate->validate(Command::NewWindow)) << "the server is not ready yet";
    EXPECT_EQ(delegate->openNewWindow(main.get()), nullptr);
    EXPECT_EQ(desktop.made.size(), 1u);

    launcher->say(ready("http://127.0.0.1:8123/", "http://127.0.0.1:8123/start"));
    EXPECT_TRUE(delegate->validate(Command::NewWindow));
    EXPECT_EQ(validationChanges, 1);
    const auto opened = fake(delegate->openNewWindow(main.get()));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->loads, (std::vector<std::string> { "http://127.0.0.1:8123/" })) << "home, not the first page";
    EXPECT_EQ(opened->placedBeside, main.get());
    EXPECT_TRUE(opened->visible);

    // A failure takes the command away before its alert shows, and a ready
    // after Try Again gives it back.
    std::vector<bool> enabledDuringAlert;
    // Asks while the alert is up, as a user could still open the menu then. After the alert Try
    // Again has run, and the answer would no longer show the order.
    desktop.duringAlert = [&] { enabledDuringAlert.push_back(delegate->validate(Command::NewWindow)); };
    desktop.answers = { AppDelegate::ProblemAlert::tryAgain };
    launcher->say(Launcher::Failed { "The database would not start." });
    EXPECT_EQ(enabledDuringAlert, (std::vector<bool> { false }));
    EXPECT_EQ(validationChanges, 2);
    EXPECT_EQ(delegate->openNewWindow(main.get()), nullptr);
    launcher->say(ready("http://127.0.0.1:8124/", "http://127.0.0.1:8124/"));
    EXPECT_TRUE(delegate->validate(Command::NewWindow));
    EXPECT_EQ(validationChanges, 3);

    // A restart and a quit each take it away until the next ready.
    delegate->restart();
    EXPECT_FALSE(delegate->validate(Command::NewWindow));
    EXPECT_EQ(validationChanges, 4);
    // This ready comes while the restart's stop is still pending. finishStop() then starts the
    // launcher again, which leaves a running one for the quit below to wait for.
    launcher->say(ready("http://127.0.0.1:8125/", "http://127.0.0.1:8125/"));
    EXPECT_EQ(validationChanges, 5);
    launcher->finishStop();
    ASSERT_TRUE(delegate->launcher().isRunning()) << "started again";
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    EXPECT_FALSE(delegate->validate(Command::NewWindow));
    EXPECT_EQ(validationChanges, 6);
    launcher->finishStop();
    ASSERT_FALSE(replies.empty());
}

} // namespace

namespace {

TEST_F(AppDelegateTest, AQuitAsksEachPageInTurnAndStayOnAnyKeepsCorvalaAndItsServerRunning)
{
    make(Mode::Local);
    delegate->applicationDidFinishLaunching();
    launcherComesUp();
    ASSERT_TRUE(delegate->serverReady());
    delegate->openNewWindow(delegate->main().get());
    delegate->openNewWindow(delegate->main().get());
    ASSERT_EQ(delegate->windows().size(), 3u);
    std::vector<std::shared_ptr<FakeWindow>> windows;
    for (const auto& window : delegate->windows()) {
        windows.push_back(fake(window));
        // Without a prepared answer the fake keeps the question open until answerLeave() is
        // called, so the test can look at the round between two answers.
        windows.back()->leaveAnswer.reset();
    }
    // Gives one digit per window, in order: "110" means that the first two were asked once and the
    // third not at all. This reads correctly only while every count is below ten.
    const auto asked = [&] {
        std::string counts;
        for (const auto& window : windows)
            counts += std::to_string(window->leaveQuestions);
        return counts;
    };
    std::vector<bool> answers;
    const auto then = [&](bool quit) { answers.push_back(quit); };

    // One question at a time, in the windows' order; Stay ends the round.
    delegate->askPagesToLeave(then);
    EXPECT_EQ(asked(), "100");
    EXPECT_TRUE(delegate->askingPages());
    delegate->askPagesToLeave(then);
    // The second call's callback is dropped as well: when the round ends below, there is one
    // answer and not two.
    EXPECT_EQ(asked(), "100") << "a second quit while asking asks nothing more";
    windows[0]->answerLeave(true);
    EXPECT_EQ(asked(), "110");
    windows[1]->answerLeave(false);
    // One Stay is enough. The callback gets false at once, and since nothing of the quit has
    // begun, the server and the windows' covers are as they were.
    EXPECT_EQ(answers, (std::vector<bool> { false }));
    EXPECT_EQ(asked(), "110") << "the pages after a Stay are not asked";
    EXPECT_FALSE(delegate->askingPages());
    EXPECT_FALSE(delegate->quitting());
    EXPECT_TRUE(delegate->launcher().isRunning());
    EXPECT_EQ(windows[0]->lastStatus(), "Preparing the database") << "no Stopping Corvala";
    EXPECT_EQ(launcher->stops, 0);

    // Every page may be left, a window that closed meanwhile counts as left:
    // the quit goes on.
    delegate->askPagesToLeave(then);
    // A new round starts again from the first window, and its earlier yes does not count: the user
    // may have typed something since.
    EXPECT_EQ(asked(), "210");
    // The second window goes while the first is still being asked. The round has to pass over it
    // and ask the third, hence "211" and not "221".
    windows[1]->close();
    windows[0]->answerLeave(true);
    EXPECT_EQ(asked(), "211");
    windows[2]->answerLeave(true);
    EXPECT_EQ(answers, (std::vector<bool> { false, true }));
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Later);
    launcher->finishStop();
    ASSERT_FALSE(replies.empty());
    // Once the quit goes on there is nothing more to ask.
    delegate->askPagesToLeave(then);
    // The callback is not run either, so the application does not get a second go-ahead for a quit
    // already under way.
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(AppDelegateTest, AForcedQuitDoesNotWaitForThePagesAndTheirLaterAnswersDoNothing)
{
    make(Mode::Hosted);
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    // Leaves the page's question open, like a page whose user has not answered.
    main->leaveAnswer.reset();
    std::vector<bool> answers;
    delegate->askPagesToLeave([&](bool quit) { answers.push_back(quit); });
    ASSERT_EQ(main->pendingLeave.size(), 1u);
    // Ends the round without the page's answer. The callback is forgotten, so the late Stay below
    // can no longer reach it.
    EXPECT_EQ(delegate->applicationShouldTerminate(), AppDelegate::TerminateReply::Now);
    EXPECT_FALSE(delegate->askingPages());
    main->answerLeave(false);
    EXPECT_TRUE(answers.empty());

    // Pages that all answer at once end the round at once.
    main->leaveAnswer = true;
    // The fake now answers inside the question itself, so the round is over and the callback has
    // run before this call returns. The delegate must not assume that answers come later.
    delegate->askPagesToLeave([&](bool quit) { answers.push_back(quit); });
    EXPECT_EQ(answers, (std::vector<bool> { true }));
    EXPECT_FALSE(delegate->askingPages());
}

TEST_F(AppDelegateTest, PagesGetWindowsUpToTheCapAndAgainOnceOneCloses)
{
    make(Mode::Hosted);
    delegate->applicationDidFinishLaunching();
    auto main = fake(delegate->main());
    std::vector<std::shared_ptr<AppWindow>> opened;
    // Uses up every place. The configuration passed with each call marks it as a page's request;
    // with null the window would not be counted.
    for (std::size_t index = 0; index < PageRequests::mostPageWindows; ++index) {
        auto window = main->makeWindow(std::make_shared<WindowConfiguration>());
        ASSERT_TRUE(window) << index;
        opened.push_back(window);
    }
    EXPECT_FALSE(main->makeWindow(std::make_shared<WindowConfiguration>())) << "past the cap a page's request is refused";
    // The places are shared by all windows, or each new window could open as many again.
    EXPECT_FALSE(fake(opened.back())->makeWindow(std::make_shared<WindowConfiguration>())) << "from any window";
    // The user's own new windows (a middle click, New Window) are not counted.
    EXPECT_TRUE(main->makeWindow(nullptr));
    EXPECT_TRUE(delegate->openNewWindow(main.get()));
    // The vector still holds this window, so it is the close that frees the place, not the end of
    // the object. One place is free: the next request gets it and the one after is refused.
    opened.front()->close();
    EXPECT_TRUE(main->makeWindow(std::make_shared<WindowConfiguration>()));
    EXPECT_FALSE(main->makeWindow(std::make_shared<WindowConfiguration>()));
}

} // namespace
