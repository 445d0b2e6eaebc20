#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace corvala::testing {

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

    // Waits until every answer this server has given has reached its caller
    // in this process: GIO replaces or takes back only a notification whose
    // number has arrived. A call to this connection itself goes out after
    // those answers, and the bus delivers them in order.
    bool answersArrived();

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
        GDBusMethodInvocation* invocation, gpointer data);

    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    guint m_object = 0;
    guint m_name = 0;
    guint m_lastID = 0;
    bool m_owned = false;
};

} // namespace corvala::testing
