// Closing the last window while the server is shared on the network leaves
// Corvala running, and a desktop notification says so; its buttons bring a
// window back or quit.
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// The desktop's notification server (org.freedesktop.Notifications), as much
// of it as GIO uses outside a sandbox and without org.gtk.Notifications: it
// records each notification and can press its buttons.
class StandInNotifications {
public:
    struct Sent {
        guint id;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
    };

    StandInNotifications()
    {
        m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        static constexpr const char* xml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";
        m_node = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable { &StandInNotifications::call, nullptr, nullptr, {} };
        m_object = g_dbus_connection_register_object(
            m_bus, "/org/freedesktop/Notifications", m_node->interfaces[0], &vtable, this, nullptr, nullptr);
        m_name = g_bus_own_name_on_connection(
            m_bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
            +[](GDBusConnection*, const char*, gpointer data) { static_cast<StandInNotifications*>(data)->m_owned = true; }, nullptr, this,
            nullptr);
    }
    ~StandInNotifications()
    {
        g_bus_unown_name(m_name);
        g_dbus_connection_unregister_object(m_bus, m_object);
        g_dbus_node_info_unref(m_node);
        g_object_unref(m_bus);
    }

    bool owned() const { return m_owned; }

    // Presses a button, as the notification's server does when the user clicks it.
    void invoke(guint id, const std::string& action)
    {
        g_dbus_connection_emit_signal(m_bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications", "ActionInvoked",
            g_variant_new("(us)", id, action.c_str()), nullptr);
    }

    std::vector<Sent> sent;
    std::vector<guint> closed;

private:
    static void call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
        GDBusMethodInvocation* invocation, gpointer data)
    {
        auto* self = static_cast<StandInNotifications*>(data);
        const std::string name = method;
        if (name == "GetCapabilities") {
            const char* capabilities[] = { "actions", "body", nullptr };
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
        } else if (name == "Notify") {
            const char* summary = nullptr;
            const char* body = nullptr;
            guint replaces = 0;
            g_autoptr(GVariantIter) actions = nullptr;
            g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", nullptr, &replaces, nullptr, &summary, &body, &actions, nullptr, nullptr);
            Sent notification { replaces ? replaces : ++self->m_lastID, summary, body, {} };
            const char* action = nullptr;
            while (g_variant_iter_next(actions, "&s", &action))
                notification.actions.push_back(action);
            self->sent.push_back(notification);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notification.id));
        } else if (name == "CloseNotification") {
            guint id = 0;
            g_variant_get(parameters, "(u)", &id);
            self->closed.push_back(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
        } else {
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "Stand-in", "Corvala tests", "1", "1.2"));
        }
    }

    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    guint m_object = 0;
    guint m_name = 0;
    guint m_lastID = 0;
    bool m_owned = false;
};

TEST(SharingNotice, TheLastWindowClosingWhileSharedSendsANoticeWhoseButtonsReopenAndQuit)
{
    StandInNotifications notifications;
    ASSERT_TRUE(runUntil([&] { return notifications.owned(); }));

    LocalServer server;
    server.route("/", "<!doctype html><title>Local Base Page</title>");
    server.route("/open", "<!doctype html><title>Local Open Page</title>");
    const std::string network = "http://studio.local:" + std::to_string(server.port()) + "/";
    Package package("trap 'echo TERM >> \"$2/terms\"; exit 0' TERM\n"
                    "echo '{\"ready\":true,\"url\":\""
        + server.url("/") + "\",\"open\":\"" + server.url("/open") + "\",\"network\":\"" + network
        + "\"}'\n"
          "while :; do sleep 0.05; done\n");
    Process corvala(package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Open Page"); }, 30s));
    EXPECT_TRUE(notifications.sent.empty()) << "nothing to say while a window shows";

    drive("Local Open Page", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([&] { return notifications.sent.size() == 1; }, 10s)) << "the last window's close sends the notice";
    EXPECT_FALSE(corvala.ended());
    const auto first = notifications.sent[0];
    EXPECT_EQ(first.summary, "Corvala keeps sharing on the network");
    EXPECT_NE(first.body.find(network), std::string::npos) << first.body;
    EXPECT_EQ(first.actions, (std::vector<std::string> { "app.reopen", "Open Corvala", "app.terminate", "Quit" }));

    // Open Corvala: a window comes back on base, as for a second launch, and the notice goes.
    notifications.invoke(first.id, "app.reopen");
    ASSERT_TRUE(runUntil([] { return hasWindow("Local Base Page"); }, 20s));
    EXPECT_TRUE(runUntil([&] { return notifications.closed == std::vector<guint> { first.id }; }, 5s)) << notifications.closed.size();
    screenshot("sharing-reopened");

    // Closing it again tells again; Quit then stops the server and Corvala.
    drive("Local Base Page", { "<ctrl+w>" });
    ASSERT_TRUE(runUntil([&] { return notifications.sent.size() == 2; }, 10s));
    EXPECT_FALSE(std::filesystem::exists(dataFolder() / "terms"));
    notifications.invoke(notifications.sent[1].id, "app.terminate");
    ASSERT_TRUE(corvala.waitForEnd(15s)) << "Quit ends Corvala";
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
    EXPECT_EQ(readFile(dataFolder() / "terms"), "TERM\n") << "the server was stopped first";
}

} // namespace
