#pragma once

#include <glib.h>

#include <functional>

namespace corvala {

// A one-shot timeout on the GLib default main context, owned by the object it
// calls back into: it is removed when its owner dies, and its callback (with
// whatever it captured) is freed by the source's destroy notify, so no
// timeout ever outlives what it points at. The core's and the display
// layer's main-loop timers are these, but for the two of a stop that hold
// what they need themselves (DatabaseStop, Server's grace period).
class Timeout {
public:
    Timeout() = default;
    ~Timeout() { cancel(); }
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;

    // Replaces a timeout still pending.
    void start(unsigned milliseconds, std::function<void()> callback)
    {
        cancel();
        auto* pending = new Pending { this, std::move(callback) };
        m_id = g_timeout_add_full(
            G_PRIORITY_DEFAULT, milliseconds, fire, pending, [](gpointer data) { delete static_cast<Pending*>(data); });
    }
    void cancel() { g_clear_handle_id(&m_id, g_source_remove); }
    bool isPending() const { return m_id != 0; }

private:
    struct Pending {
        Timeout* owner;
        std::function<void()> callback;
    };
    static gboolean fire(gpointer data)
    {
        auto* pending = static_cast<Pending*>(data);
        // The source ends with this call; the owner must not remove it again.
        pending->owner->m_id = 0;
        pending->callback();
        return G_SOURCE_REMOVE;
    }

    guint m_id = 0;
};

} // namespace corvala
