#pragma once

#include <glib-object.h>

#include <utility>
#include <vector>

namespace corvala {

// The one owner of a GObject reference: move-only, unreferences on reset.
// adopt() takes over a full reference (what *_new() returns for non-floating
// objects); ref() adds one; sink() claims a floating reference (widgets).
template <typename T> class GObjectPtr {
public:
    GObjectPtr() = default;
    GObjectPtr(std::nullptr_t) { }
    ~GObjectPtr() { reset(); }

    static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
    static GObjectPtr ref(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }
    static GObjectPtr sink(T* object) { return GObjectPtr(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr); }

    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    GObjectPtr(GObjectPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    T* release() { return std::exchange(m_object, nullptr); }
    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }

private:
    explicit GObjectPtr(T* object)
        : m_object(object)
    {
    }
    T* m_object = nullptr;
};

// A weak reference to a GObject, for what points at an object it does not
// keep alive: lock() answers a full reference while the object lives, and
// null once it has gone.
template <typename T> class GObjectWeakPtr {
public:
    GObjectWeakPtr() { g_weak_ref_init(&m_object, nullptr); }
    explicit GObjectWeakPtr(T* object) { g_weak_ref_init(&m_object, object); }
    ~GObjectWeakPtr() { g_weak_ref_clear(&m_object); }
    GObjectWeakPtr(const GObjectWeakPtr&) = delete;
    GObjectWeakPtr& operator=(const GObjectWeakPtr&) = delete;

    GObjectPtr<T> lock() const { return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&m_object))); }
    void reset(T* object = nullptr) { g_weak_ref_set(&m_object, object); }

private:
    mutable GWeakRef m_object;
};

// A signal handler that is disconnected when its owner dies. It watches the
// instance weakly, so an instance that dies first is not touched again.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id)
        : m_id(id)
    {
        g_weak_ref_init(&m_instance, instance);
    }
    ~SignalConnection() { disconnect(); }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    SignalConnection(SignalConnection&& other) noexcept { moveFrom(other); }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            disconnect();
            moveFrom(other);
        }
        return *this;
    }

    void disconnect()
    {
        if (!m_id)
            return;
        if (gpointer instance = g_weak_ref_get(&m_instance)) {
            if (g_signal_handler_is_connected(instance, m_id))
                g_signal_handler_disconnect(instance, m_id);
            g_object_unref(instance);
        }
        g_weak_ref_clear(&m_instance);
        m_id = 0;
    }

private:
    void moveFrom(SignalConnection& other)
    {
        m_id = std::exchange(other.m_id, 0);
        if (m_id) {
            gpointer instance = g_weak_ref_get(&other.m_instance);
            g_weak_ref_init(&m_instance, instance);
            if (instance)
                g_object_unref(instance);
            g_weak_ref_clear(&other.m_instance);
        }
    }

    GWeakRef m_instance {};
    gulong m_id = 0;
};

// The one way to connect a signal handler that points back at its owner:
// `handler` (a function without captures) gets `owner` as its data, and the
// owner keeps the answer, so that the handler goes with whichever of the two
// goes first. Plain g_signal_connect is left for handlers that point at
// nothing, or at what the instance (see AttachedOwner.h) or the handler's
// closure owns, and g_signal_connect_object for handlers whose data is
// another GObject.
template <typename Handler>
[[nodiscard]] SignalConnection connectSignal(gpointer instance, const char* signal, Handler handler, gpointer owner)
{
    return SignalConnection(instance, g_signal_connect(instance, signal, G_CALLBACK(handler), owner));
}

// The handlers one owner connects by connectSignal's rule, each getting the
// owner as its data, all let go when the owner dies (or says so first).
class SignalConnections {
public:
    explicit SignalConnections(gpointer owner)
        : m_owner(owner)
    {
    }

    template <typename Handler> void connect(gpointer instance, const char* signal, Handler handler)
    {
        m_connections.push_back(connectSignal(instance, signal, handler, m_owner));
    }
    void disconnectAll() { m_connections.clear(); }

private:
    gpointer m_owner;
    std::vector<SignalConnection> m_connections;
};

} // namespace corvala
