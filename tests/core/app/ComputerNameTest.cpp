/*
 * Runs SystemComputerName against a private D-Bus daemon, first without Avahi and then with a fake
 * that gives a host name, and checks the name before and after the answer. Each step makes a new
 * SystemComputerName, while a FakeAvahi may be serving the bus from its own thread. Order matters:
 * the system bus address is set before the first lookup, and one fake has left the bus before the
 * next claims the same name.
 */
#include "core/app/ComputerName.h"
#include "tests/support/TestSupport.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using corvala::ComputerName;
using corvala::SystemComputerName;

namespace {

// Avahi's server object on a private bus that stands in for the system bus.
// It answers from a thread of its own, as a separate process would.
class FakeAvahi {
public:
    // Returns only after serve has registered the object and asked for the bus name, so a question
    // put right afterwards can be answered. The context and the loop are made before the thread
    // starts because serve uses both.
    FakeAvahi(const std::string& address, std::string hostName)
        : m_hostName(std::move(hostName))
    {
        m_context = g_main_context_new();
        m_loop = g_main_loop_new(m_context, FALSE);
        m_thread = std::thread([this, address] { serve(address); });
        std::unique_lock lock(m_mutex);
        // The predicate covers a notification sent before the wait begins as well as a wakeup
        // without one.
        m_ready.wait(lock, [this] { return m_serving; });
    }
    ~FakeAvahi()
    {
        // The quit is queued on the loop's own context, so it is not lost if it arrives before
        // g_main_loop_run has begun: the loop starts and then dispatches it.
        g_main_context_invoke(
            m_context,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
        // serve uses the loop, the context and this object until it returns, so nothing may be
        // released before the join.
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

private:
    void serve(const std::string& address)
    {
        // Calls to an object are dispatched on the context that is the thread's default when the
        // object is registered, so this must come before the registration.
        g_main_context_push_thread_default(m_context);
        // A connection of its own, not the shared one, so the bus sees the fake as a separate
        // client. The message bus flag makes it register with the bus and get a unique name.
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr,
            nullptr, nullptr);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(R"(<node><interface name="org.freedesktop.Avahi.Server">
            <method name="GetHostNameFqdn"><arg type="s" direction="out"/></method></interface></node>)",
            nullptr);
        static const GDBusInterfaceVTable vtable { [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                                                       GDBusMethodInvocation* invocation, gpointer data) {
                                                      auto* avahi = static_cast<FakeAvahi*>(data);
                                                      // A D-Bus reply is a tuple even when it holds one
                                                      // value, hence (s) and not s.
                                                      g_dbus_method_invocation_return_value(
                                                          invocation, g_variant_new("(s)", avahi->m_hostName.c_str()));
                                                  },
            nullptr, nullptr, {} };
        // The object comes before the name: whoever finds the name on the bus can then call the
        // object at once.
        const guint object = g_dbus_connection_register_object(bus, "/", node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_autoptr(GVariant) owned
            = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.Avahi", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        {
            std::lock_guard lock(m_mutex);
            m_serving = true;
        }
        m_ready.notify_all();
        g_main_loop_run(m_loop);
        g_dbus_connection_unregister_object(bus, object);
        // The bus frees the name when its owner disconnects, which lets the next FakeAvahi claim
        // it.
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(m_context);
    }

    std::string m_hostName;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    // Guarded by m_mutex, as the serving thread sets it and the constructor waits for it.
    bool m_serving = false;
};

// The name that Avahi gives once it has answered, and the host name's until
// then or without it.
std::string settledName()
{
    // The first two checks have to come straight after create, before runUntil gives the answer
    // time to arrive.
    auto name = SystemComputerName::create();
    EXPECT_FALSE(name->settled()) << "the question does not wait for its answer";
    EXPECT_EQ(name->current(), ComputerName::fromNames(std::nullopt, g_get_host_name())) << "the host name until Avahi answers";
    EXPECT_TRUE(corvala::testing::runUntil([&] { return name->settled(); }));
    return name->current();
}

TEST(AppDelegateComputerName, AsksAvahiOnTheSystemBusAndFallsBackToTheHostName)
{
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    // The system bus is looked up once per process; this test has its own process.
    corvala::testing::ScopedEnvironment environment;
    // The address exists only once the bus is up, and it has to be in place before the first
    // SystemComputerName looks for the system bus.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", g_test_dbus_get_bus_address(bus));
    const std::string address = g_test_dbus_get_bus_address(bus);

    const std::string fallback = ComputerName::fromNames(std::nullopt, g_get_host_name());
    EXPECT_EQ(settledName(), fallback) << "no Avahi on the bus";
    {
        FakeAvahi avahi(address, "studio.local");
        EXPECT_EQ(settledName(), "studio.local");
    }
    {
        // A host name without a domain is expected with .local added, so workbench becomes
        // workbench.local, while studio.local above comes back unchanged.
        FakeAvahi avahi(address, "workbench");
        EXPECT_EQ(settledName(), "workbench.local");
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
}

} // namespace
