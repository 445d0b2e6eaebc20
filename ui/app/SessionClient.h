#pragma once

#include "core/base/GObjectPtr.h"

#include <gio/gio.h>

#include <functional>
#include <string>

namespace corvala::ui {

// Corvala as a client of the desktop's session manager (org.gnome.SessionManager,
// which GNOME and several other desktops offer). GTK's own registration quits
// the application outright when the session ends, which would skip stopping
// the local server; this client instead asks for the ordinary quit and answers
// the session manager once that quit is done. Without a session manager it
// does nothing.
class SessionClient {
public:
    // endRequested: the session is ending (final false: Corvala may still ask
    // its pages), or the manager tells the client to stop now (final true).
    SessionClient(GDBusConnection* bus, const std::string& applicationId, std::function<void(bool final)> endRequested);
    ~SessionClient();
    SessionClient(const SessionClient&) = delete;
    SessionClient& operator=(const SessionClient&) = delete;

    // Tells a waiting session manager that Corvala is about to end.
    void quitting();
    // Whether a session manager knows Corvala as its client.
    bool isRegistered() const { return !m_clientPath.empty(); }

private:
    static void registered(GObject* source, GAsyncResult* result, gpointer data);
    static void signalled(GDBusConnection*, const char* sender, const char* path, const char* interface, const char* signal,
        GVariant* parameters, gpointer data);
    void respond(bool synchronously);

    GObjectPtr<GDBusConnection> m_bus;
    GObjectPtr<GCancellable> m_cancellable;
    std::function<void(bool)> m_endRequested;
    std::string m_clientPath;
    guint m_subscription = 0;
    bool m_endPending = false;
};

} // namespace corvala::ui
