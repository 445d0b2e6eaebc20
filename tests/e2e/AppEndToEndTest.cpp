// The built Corvala, run as a user runs it: copied into a package of its own,
// under the test's private X server and session bus.
#include "core/base/Product.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/OpenRecorder.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// Whether the running Corvala's application action is enabled, as its
// GtkApplication publishes it on the session bus.
std::optional<bool> actionEnabled(const std::string& name)
{
    auto out = run({ "gdbus", "call", "--session", "--dest", "org.corvala.Corvala", "--object-path", "/org/corvala/Corvala", "--method",
        "org.gtk.Actions.Describe", name });
    if (!out)
        return std::nullopt;
    return out->rfind("((true,", 0) == 0;
}

void activateAction(const std::string& name)
{
    run({ "gdbus", "call", "--session", "--dest", "org.corvala.Corvala", "--object-path", "/org/corvala/Corvala", "--method",
        "org.gtk.Actions.Activate", name, "[]", "{}" });
}

std::string clipboardText()
{
    g_autofree char* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    return text ? text : "";
}

// A launcher that reports progress, waits until the test lets it go on, then
// reports ready; it records each start and each SIGTERM in the data folder,
// and takes its time to stop so that the stop can be seen.
std::string gatedLauncher(const LocalServer& server)
{
    return "echo start >> \"$2/starts\"\n"
           "trap 'echo TERM >> \"$2/terms\"; sleep 1.5; exit 0' TERM\n"
           "if [ ! -e \"$2/healthy\" ]; then echo '{\"error\":\"The database would not start.\"}'; exit 3; fi\n"
           "echo '{\"status\":\"Warming up the database\"}'\n"
           "while [ ! -e \"$2/go\" ]; do sleep 0.05; done\n"
           "echo '{\"ready\":true,\"url\":\""
        + server.url("/") + "\",\"open\":\"" + server.url("/open") + "\",\"network\":\"http://studio.local:" + std::to_string(server.port())
        + "/\"}'\n"
          "while :; do sleep 0.05; done\n";
}

constexpr const char* openPage = "<!doctype html><title>Local Open Page</title><h1>Opened by the launcher</h1>";

// A local-mode package whose launcher starts at once and reports ready with openPage.
struct ReadyPackage {
    ReadyPackage()
    {
        server.route("/open", openPage);
        writeFile(dataFolder() / "healthy", "");
        writeFile(dataFolder() / "go", "");
    }

    LocalServer server;
    Package package { gatedLauncher(server) };
};

TEST(AppEndToEnd, HostedModeShowsTheSavedAddressActivatesOnASecondLaunchAndQuitsWithTheLastWindow)
{
    LocalServer server;
    // The page names itself after what its field holds, so the window title shows the edits.
    server.route("/",
        "<!doctype html><title>Hosted Page</title><h1>Hosted service</h1><p>Served on 127.0.0.1.</p>"
        "<input id=field autofocus oninput=\"document.title = 'Field [' + this.value + ']'\">");
    saveHostedAddress(server.url("/"));
    Package package(std::nullopt);

    Process first(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Hosted Page"); }, 30s)) << "the hosted page's title names the window";
    EXPECT_GE(server.hits("/"), 1);
    screenshot("hosted-window");

    Process second(package.executable());
    ASSERT_TRUE(second.waitForEnd(10s)) << "a second launch hands over and ends";
    EXPECT_TRUE(second.succeeded()) << second.status();
    runFor(500ms);
    EXPECT_FALSE(first.ended());
    EXPECT_EQ(windowsNamed("Hosted Page").size(), 1u) << "no second window";

    // Edit commands reach the focused web view through the menu's shortcuts.
    drive("Hosted Page", { "<h>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Field [h]"); }, 10s));
    drive("Field [h]", { "<i>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Field [hi]"); }, 10s));
    drive("Field [hi]", { "<ctrl+a>", "<ctrl+x>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Field []"); }, 10s)) << "select all and cut";
    drive("Field []", { "<ctrl+v>" });
    drive("Field [hi]", { "<ctrl+v>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Field [hihi]"); }, 10s)) << "paste twice";
    drive("Field [hihi]", { "<ctrl+z>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Field [hi]"); }, 10s)) << "undo";

    // Ctrl+? shows the keys in GTK's shortcuts window, from the same table
    // as the menus; Escape closes it.
    drive("Field [hi]", { "<ctrl+question>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Keyboard Shortcuts"); }, 10s));
    screenshot("hosted-shortcuts");
    drive("Keyboard Shortcuts", { "<Escape>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Keyboard Shortcuts"); }, 10s));

    // The menu bar opens from the keyboard; its first item is the About panel.
    drive("Field [hi]", { "<F10>" });
    screenshot("hosted-menu");
    run({ "xdotool", "key", "Down" });
    run({ "xdotool", "key", "Return" });
    ASSERT_TRUE(runUntil([] { return hasWindow("About Corvala"); }, 10s));
    screenshot("hosted-about");

    // Closing the last window quits at once in hosted mode.
    drive("Field [hi]", { "<ctrl+w>" });
    ASSERT_TRUE(first.waitForEnd(10s)) << "the last window's close quits";
    EXPECT_TRUE(first.succeeded()) << first.status();
}

TEST(AppEndToEnd, LocalModeStartsTheLauncherRecoversFromAFailureAndQuitStopsTheLauncher)
{
    LocalServer server;
    server.route("/open", openPage);
    Package package(gatedLauncher(server));
    // The desktop's default file manager and web browser for this session.
    OpenRecorder opener({ "inode/directory", "x-scheme-handler/https", "x-scheme-handler/http" });

    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Corvala is not running"); }, 30s)) << "a failed launcher brings the alert";
    EXPECT_TRUE(hasWindow("Corvala")) << "the main window stays under the alert";
    screenshot("local-alert");

    // Try Again, the default button, with a launcher that now starts.
    writeFile(dataFolder() / "healthy", "");
    drive("Corvala is not running", { "<Return>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Corvala is not running"); }, 10s));
    ASSERT_TRUE(runUntil([] { return readFile(dataFolder() / "starts") == "start\nstart\n"; }, 10s));
    runFor(500ms);
    screenshot("local-starting");
    EXPECT_TRUE(hasWindow("Corvala")) << "the cover shows while the launcher works";
    EXPECT_EQ(server.hits("/open"), 0);
    EXPECT_EQ(actionEnabled("copy-network-address"), false) << "no network address before ready";
    EXPECT_EQ(actionEnabled("show-logs"), true);
    EXPECT_EQ(actionEnabled("hide"), std::nullopt) << "Linux desktops do not hide applications: the command is not there";

    writeFile(dataFolder() / "go", "");
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 20s)) << "ready loads the page to open";
    EXPECT_EQ(server.hits("/open"), 1);
    screenshot("local-ready");
    EXPECT_EQ(actionEnabled("copy-network-address"), true);
    activateAction("copy-network-address");
    const std::string network = "http://studio.local:" + std::to_string(server.port()) + "/";
    EXPECT_TRUE(runUntil([&] { return clipboardText() == network; }, 5s)) << clipboardText();

    // The folder commands make their folder and hand it to the file manager;
    // the documentation goes to the web browser.
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "backups"));
    activateAction("show-backups");
    ASSERT_TRUE(runUntil([&] { return !opener.opened().empty(); }, 10s));
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder() / "backups"));
    activateAction("help");
    ASSERT_TRUE(runUntil([&] { return opener.opened().size() == 2; }, 10s));
    // GIO hands a file address over as its path.
    EXPECT_EQ(opener.opened(), (std::vector<std::string> { (dataFolder() / "backups").string(), corvala::Product::documentationAddress }));

    drive("Local Open Page", { "<ctrl+q>" });
    ASSERT_TRUE(runUntil([] { return std::filesystem::exists(dataFolder() / "terms"); }, 10s)) << "Quit stops the launcher";
    EXPECT_FALSE(corvala.ended()) << "Corvala waits for the launcher";
    EXPECT_TRUE(hasWindow("Local Open Page")) << "the window stays while the server stops";
    screenshot("local-stopping");
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n");
}

TEST(AppEndToEnd, SharedServerOutlivesTheLastWindowAndASecondLaunchReopensBase)
{
    ReadyPackage local;
    local.server.route("/", "<!doctype html><title>Local Base Page</title>");
    Process corvala(local.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));
    // The launcher shares the server on the network, so closing the last window keeps it.
    drive("Local Open Page", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([] { return !hasWindow("Local Open Page"); }, 10s));
    runFor(500ms);
    EXPECT_FALSE(corvala.ended());
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms"));

    Process second(local.package.executable());
    ASSERT_TRUE(second.waitForEnd(10s));
    EXPECT_TRUE(second.succeeded());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Base Page"); }, 20s)) << "a new main window loads base";
    EXPECT_EQ(readFile(dataFolder() / "starts"), "start\n") << "the server kept running";
    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n");
}

// A second login session of the same user has a session bus of its own, so
// the desktop's single-instance rule does not bring the first Corvala forward
// there: the data folder's lock keeps the second from running a launcher on
// it, and from stopping the first one's servers.
TEST(AppEndToEnd, SecondSessionFindsTheDataFolderHeldAndStopsNothing)
{
    ReadyPackage local;
    Process corvala(local.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));

    Process second({ "/usr/bin/dbus-run-session", "--", local.package.executable().string() });
    const std::string held = "Corvala is already open in another session of this user.";
    ASSERT_TRUE(runUntil([&] { return hasWindow(held); }, 30s));
    screenshot("held-elsewhere");
    drive(held, { "<Return>" });
    ASSERT_TRUE(second.waitForEnd(15s)) << "its one button quits";
    EXPECT_TRUE(second.succeeded()) << second.status();
    EXPECT_EQ(readFile(dataFolder() / "starts"), "start\n") << "the second started no launcher";
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms")) << "nor stopped the first one's";
    // (A page starved on a busy computer may be covered as not responding for a while.)
    EXPECT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 15s));

    corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n");
}

// The alert's other answers quit: closing it without a choice, or a quit from
// elsewhere (a signal) while it is up, which answers it with its last button.
class AlertQuit : public ::testing::TestWithParam<std::string> { };

TEST_P(AlertQuit, EndsCorvala)
{
    LocalServer server;
    Package package(gatedLauncher(server));
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Corvala is not running"); }, 30s));
    if (GetParam() == "Escape")
        drive("Corvala is not running", { "<Escape>" });
    else
        corvala.signal(SIGTERM);
    ASSERT_TRUE(corvala.waitForEnd(10s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(readFile(dataFolder() / "starts"), "start\n") << "nothing started again";
}

INSTANTIATE_TEST_SUITE_P(
    AppEndToEnd, AlertQuit, ::testing::Values("Escape", "Signal"), [](const auto& testInfo) { return testInfo.param; });

class QuitSignal : public ::testing::TestWithParam<int> { };

TEST_P(QuitSignal, StopsTheLauncherBeforeCorvalaEnds)
{
    ReadyPackage local;
    Process corvala(local.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));
    corvala.signal(GetParam());
    ASSERT_TRUE(runUntil([] { return std::filesystem::exists(dataFolder() / "terms"); }, 10s));
    EXPECT_FALSE(corvala.ended()) << "Corvala waits for the launcher";
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n") << "the launcher was stopped once, before Corvala ended";
}

INSTANTIATE_TEST_SUITE_P(AppEndToEnd, QuitSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
    [](const auto& testInfo) { return std::string(sigabbrev_np(testInfo.param)); });

// A desktop session manager on the test's session bus, as much of it as a
// client uses: registration, inhibitors, and the client's end-of-session answer.
class FakeSessionManager {
public:
    FakeSessionManager()
    {
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        static constexpr const char* xml = R"(<node>
  <interface name="org.gnome.SessionManager">
    <method name="RegisterClient"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="UnregisterClient"><arg type="o" direction="in"/></method>
    <method name="Inhibit"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="out"/></method>
    <method name="Uninhibit"><arg type="u" direction="in"/></method>
    <method name="IsInhibited"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
  <interface name="org.gnome.SessionManager.ClientPrivate">
    <method name="EndSessionResponse"><arg type="b" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";
        m_node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable { &FakeSessionManager::call, nullptr, nullptr, {} };
        m_objects.push_back(
            g_dbus_connection_register_object(m_bus, "/org/gnome/SessionManager", m_node->interfaces[0], &vtable, this, nullptr, nullptr));
        // Other programs of the session (the accessibility bus) register too; each gets a path of its own.
        for (int client = 1; client <= maxClients; ++client) {
            m_objects.push_back(g_dbus_connection_register_object(
                m_bus, clientPath(client).c_str(), m_node->interfaces[1], &vtable, this, nullptr, nullptr));
        }
        m_name = g_bus_own_name_on_connection(
            m_bus, "org.gnome.SessionManager", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr, nullptr);
    }
    ~FakeSessionManager()
    {
        g_bus_unown_name(m_name);
        for (guint id : m_objects)
            g_dbus_connection_unregister_object(m_bus, id);
        g_dbus_node_info_unref(m_node);
        g_object_unref(m_bus);
    }

    bool corvalaRegistered() const { return !m_corvalaPath.empty(); }

    void endSession()
    {
        g_dbus_connection_emit_signal(m_bus, nullptr, m_corvalaPath.c_str(), "org.gnome.SessionManager.ClientPrivate", "EndSession",
            g_variant_new("(u)", 0u), nullptr);
    }

    std::vector<std::string> calls;
    // Whether the launcher had been asked to stop when Corvala answered the end of the session.
    std::optional<bool> stoppedBeforeAnswer;

private:
    static constexpr int maxClients = 4;
    static std::string clientPath(int client) { return "/org/gnome/SessionManager/Client" + std::to_string(client); }

    static void call(GDBusConnection*, const char*, const char* path, const char*, const char* method, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* manager = static_cast<FakeSessionManager*>(data);
        const std::string name = method;
        if (name == "RegisterClient") {
            const std::string assigned = clientPath(std::min(++manager->m_clients, maxClients));
            const char* applicationId = nullptr;
            g_variant_get(parameters, "(&ss)", &applicationId, nullptr);
            if (std::string(applicationId) == "org.corvala.Corvala") {
                manager->m_corvalaPath = assigned;
                manager->m_corvalaSender = g_dbus_method_invocation_get_sender(invocation);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", assigned.c_str()));
            return;
        }
        const bool fromCorvala = manager->m_corvalaSender == g_dbus_method_invocation_get_sender(invocation);
        if (fromCorvala)
            manager->calls.push_back(method);
        if (name == "Inhibit")
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
        else if (name == "IsInhibited")
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
        else {
            if (name == "EndSessionResponse" && fromCorvala && path == manager->m_corvalaPath)
                manager->stoppedBeforeAnswer = std::filesystem::exists(dataFolder() / "terms");
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    std::vector<guint> m_objects;
    guint m_name = 0;
    int m_clients = 0;
    std::string m_corvalaPath;
    std::string m_corvalaSender;
};

TEST(AppEndToEnd, EndOfTheSessionStopsTheLauncherBeforeCorvalaAnswersAndEnds)
{
    FakeSessionManager session;
    ReadyPackage local;
    Process corvala(local.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));
    ASSERT_TRUE(runUntil([&] { return session.corvalaRegistered(); }, 5s));

    session.endSession();
    ASSERT_TRUE(runUntil([] { return std::filesystem::exists(dataFolder() / "terms"); }, 10s));
    EXPECT_FALSE(corvala.ended()) << "Corvala waits for the launcher";
    EXPECT_FALSE(session.stoppedBeforeAnswer) << "no answer before the server has stopped";
    ASSERT_TRUE(corvala.waitForEnd(15s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(session.stoppedBeforeAnswer, true);
    EXPECT_EQ(session.calls, (std::vector<std::string> { "Inhibit", "Uninhibit", "EndSessionResponse", "UnregisterClient" }))
        << "logout held while stopping, then the answer";
}

// "x y width height" of the window, as X reports it.
std::string geometry(const std::string& title)
{
    auto ids = windowsNamed(title);
    if (ids.empty())
        return {};
    auto out = run({ "xdotool", "getwindowgeometry", "--shell", ids.front() });
    if (!out)
        return {};
    std::map<std::string, std::string> values;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        if (auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values["X"] + " " + values["Y"] + " " + values["WIDTH"] + " " + values["HEIGHT"];
}

TEST(AppEndToEnd, FirstWindowIsCentredOnTheFirstRunAndReopensWhereItWasLeft)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Placed Page</title>");
    saveHostedAddress(server.url("/"));
    Package package(std::nullopt);
    {
        Process corvala(package.executable());
        ASSERT_TRUE(runUntil([] { return hasWindow("Placed Page"); }, 30s));
        // The test screen is 1920 x 1200 and the window 1280 x 860 plus its menu bar.
        const std::string first = geometry("Placed Page");
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(first.c_str(), "%d %d %d %d", &x, &y, &width, &height), 4) << first;
        EXPECT_NEAR(x, (1920 - width) / 2, 2) << first;
        EXPECT_NEAR(y, (1200 - height) / 2, 2) << first;

        run({ "xdotool", "search", "--onlyvisible", "--name", "^Placed Page$", "windowmove", "--sync", "40", "60", "windowsize", "--sync",
            "900", "700" });
        ASSERT_TRUE(runUntil([] { return geometry("Placed Page") == "40 60 900 700"; }, 5s)) << geometry("Placed Page");
        // The frame is written once a move has settled.
        ASSERT_TRUE(runUntil([] { return readFile(defaultsFile()).find("frame.Corvala=40 60 900 700\n") != std::string::npos; }, 5s))
            << readFile(defaultsFile());
        drive("Placed Page", { "<ctrl+q>" });
        ASSERT_TRUE(corvala.waitForEnd(10s));
    }
    Process again(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Placed Page"); }, 30s));
    EXPECT_EQ(geometry("Placed Page"), "40 60 900 700") << "the frame saved under \"Corvala\" is restored";
    drive("Placed Page", { "<ctrl+q>" });
    ASSERT_TRUE(again.waitForEnd(10s));
}

// "x y width height" of each visible window with the title, in the order X lists them.
std::vector<std::array<int, 4>> framesNamed(const std::string& title)
{
    std::vector<std::array<int, 4>> frames;
    for (const auto& id : windowsNamed(title)) {
        auto out = run({ "xdotool", "getwindowgeometry", "--shell", id });
        std::map<std::string, int> values;
        std::istringstream lines(out.value_or(""));
        for (std::string line; std::getline(lines, line);) {
            if (auto equals = line.find('='); equals != std::string::npos && line.substr(0, equals) != "WINDOW")
                values[line.substr(0, equals)] = std::atoi(line.substr(equals + 1).c_str());
        }
        frames.push_back({ values["X"], values["Y"], values["WIDTH"], values["HEIGHT"] });
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

TEST(AppEndToEnd, HostedNewWindowOpensTheAddressBesideTheCurrentWindow)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Hosted Home</title>");
    saveHostedAddress(server.url("/"));
    Package package(std::nullopt);
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Hosted Home"); }, 30s));
    run({ "xdotool", "search", "--onlyvisible", "--name", "^Hosted Home$", "windowmove", "--sync", "100", "80", "windowsize", "--sync",
        "900", "700" });
    ASSERT_TRUE(runUntil([] { return framesNamed("Hosted Home") == std::vector<std::array<int, 4>> { { 100, 80, 900, 700 } }; }, 5s));
    EXPECT_EQ(actionEnabled("new-window"), true);

    drive("Hosted Home", { "<ctrl+n>" });
    ASSERT_TRUE(runUntil([] { return windowsNamed("Hosted Home").size() == 2; }, 20s)) << "Ctrl+N opens the address in force";
    EXPECT_EQ(server.hits("/"), 2);
    // Offset from the window it was asked from, at its size, as a page's new window is.
    ASSERT_TRUE(runUntil(
        [] {
            return framesNamed("Hosted Home") == std::vector<std::array<int, 4>> { { 100, 80, 900, 700 }, { 124, 104, 900, 700 } };
        },
        5s));
    screenshot("new-window-hosted");

    // Shift+Ctrl+Y brings the run's downloads, none so far.
    drive("Hosted Home", { "<shift+ctrl+y>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Downloads"); }, 10s));
    screenshot("downloads-window-empty");
    drive("Hosted Home", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(10s));
}

TEST(AppEndToEnd, LocalNewWindowWaitsUntilTheServerIsReadyAndOpensItsHome)
{
    LocalServer server;
    server.route("/open", openPage);
    server.route("/", "<!doctype html><title>Local Home</title>");
    writeFile(dataFolder() / "healthy", "");
    Package package(gatedLauncher(server));
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return readFile(dataFolder() / "starts") == "start\n"; }, 30s));
    ASSERT_TRUE(runUntil([] { return hasWindow("Corvala"); }, 30s));
    EXPECT_EQ(actionEnabled("new-window"), false) << "no home before the server is ready";
    drive("Corvala", { "<ctrl+n>" });
    runFor(500ms);
    EXPECT_EQ(windowsNamed("Corvala").size(), 1u);
    EXPECT_EQ(server.hits("/"), 0);

    writeFile(dataFolder() / "go", "");
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 20s));
    ASSERT_TRUE(runUntil([] { return actionEnabled("new-window") == true; }, 5s));
    drive("Local Open Page", { "<ctrl+n>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Home"); }, 20s)) << "the new window opens home, not the first page";
    EXPECT_EQ(server.hits("/open"), 1);
    drive("Local Home", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(15s));
}

} // namespace
