#include "ui/app/SessionClient.h"

#include <cstring>

namespace corvala::ui {

namespace {

constexpr const char* managerName = "org.gnome.SessionManager";
constexpr const char* managerPath = "/org/gnome/SessionManager";
constexpr const char* clientInterface = "org.gnome.SessionManager.ClientPrivate";
// A session that is ending gives its clients a little time, not forever.
constexpr int callTimeoutMilliseconds = 2000;

} // namespace

SessionClient::SessionClient(GDBusConnection* bus, const std::string& applicationId, std::function<void(bool final)> endRequested)
    : m_bus(GObjectPtr<GDBusConnection>::ref(bus))
    , m_cancellable(GObjectPtr<GCancellable>::adopt(g_cancellable_new()))
    , m_endRequested(std::move(endRequested))
{
    if (!m_bus)
        return;
    // The id a session manager gave when it started Corvala; children must not reuse it.
    const char* startupId = g_getenv("DESKTOP_AUTOSTART_ID");
    const std::string clientId = startupId ? startupId : "";
    g_unsetenv("DESKTOP_AUTOSTART_ID");
    g_dbus_connection_call(m_bus.get(), managerName, managerPath, managerName, "RegisterClient",
        g_variant_new("(ss)", applicationId.c_str(), clientId.c_str()), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
        callTimeoutMilliseconds, m_cancellable.get(), registered, this);
}

SessionClient::~SessionClient()
{
    g_cancellable_cancel(m_cancellable.get());
    if (m_subscription)
        g_dbus_connection_signal_unsubscribe(m_bus.get(), m_subscription);
    if (!m_clientPath.empty()) {
        // Corvala is ending: this waits on purpose, so that the session
        // manager hears of it before the connection goes with the process.
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(m_bus.get(), managerName, managerPath, managerName, "UnregisterClient",
            g_variant_new("(o)", m_clientPath.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMilliseconds, nullptr,
            nullptr);
    }
}

void SessionClient::registered(GObject* source, GAsyncResult* result, gpointer data)
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // A cancelled call means the client is gone; touch nothing.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return;
    if (!reply)
        return;
    auto* client = static_cast<SessionClient*>(data);
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    client->m_clientPath = path;
    client->m_subscription = g_dbus_connection_signal_subscribe(
        client->m_bus.get(), managerName, clientInterface, nullptr, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, signalled, client, nullptr);
}

void SessionClient::signalled(GDBusConnection*, const char*, const char*, const char*, const char* signal, GVariant*, gpointer data)
{
    auto* client = static_cast<SessionClient*>(data);
    if (!std::strcmp(signal, "QueryEndSession")) {
        // Corvala never refuses the end of a session; it only needs time to stop.
        client->respond(false);
    } else if (!std::strcmp(signal, "EndSession")) {
        client->m_endPending = true;
        if (client->m_endRequested)
            client->m_endRequested(false);
    } else if (!std::strcmp(signal, "Stop")) {
        // The session's final end: nothing waits any more.
        if (client->m_endRequested)
            client->m_endRequested(true);
    }
}

void SessionClient::quitting()
{
    if (m_endPending) {
        m_endPending = false;
        respond(true);
    }
}

void SessionClient::respond(bool synchronously)
{
    if (m_clientPath.empty())
        return;
    GVariant* parameters = g_variant_new("(bs)", TRUE, "");
    if (synchronously) {
        // The process ends right after; the answer must be on the bus by
        // then, so this waits on purpose.
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(m_bus.get(), managerName, m_clientPath.c_str(), clientInterface,
            "EndSessionResponse", parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMilliseconds, nullptr, nullptr);
        return;
    }
    g_dbus_connection_call(m_bus.get(), managerName, m_clientPath.c_str(), clientInterface, "EndSessionResponse", parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMilliseconds, nullptr, nullptr, nullptr);
}

} // namespace corvala::ui
