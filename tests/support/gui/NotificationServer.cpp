#include "tests/support/gui/NotificationServer.h"

#include "tests/support/TestSupport.h"

namespace corvala::testing {

bool StandInNotifications::answersArrived()
{
    bool done = false;
    g_dbus_connection_call(
        m_bus, g_dbus_connection_get_unique_name(m_bus), "/", "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
        -1, nullptr,
        +[](GObject* bus, GAsyncResult* result, gpointer data) {
            if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr))
                g_variant_unref(reply);
            *static_cast<bool*>(data) = true;
        },
        &done);
    // The callbacks of the answers were queued before this one's, and run first.
    return runUntil([&] { return done; });
}

void StandInNotifications::call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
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

} // namespace corvala::testing
