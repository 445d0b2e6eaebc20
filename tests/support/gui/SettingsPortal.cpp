/*
 * Answers the portal's setting reads on a private bus connection, served by a main loop in a
 * thread of its own. The constructor starts that thread and waits until serve() has finished,
 * whether or not it succeeded; the destructor quits the loop and joins. Both threads share the
 * atomic colour scheme: setColorScheme() stores it and sends the signal from the caller's thread,
 * while methodCalled() loads it on the serving one.
 */
#include "tests/support/gui/SettingsPortal.h"

#include <gio/gio.h>

#include <future>
#include <string>

namespace corvala::testing {

namespace {

constexpr const char* busName = "org.freedesktop.portal.Desktop";
constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
constexpr const char* interfaceName = "org.freedesktop.portal.Settings";
constexpr const char* appearance = "org.freedesktop.appearance";

constexpr const char* introspection = R"xml(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
)xml";

// ReadAll's namespaces may end in "*"; none at all means every namespace.
bool asked(GVariant* namespaces)
{
    if (g_variant_n_children(namespaces) == 0)
        return true;
    GVariantIter iter;
    const char* pattern = nullptr;
    g_variant_iter_init(&iter, namespaces);
    while (g_variant_iter_next(&iter, "&s", &pattern)) {
        const std::string text = pattern;
        // "org.freedesktop.*" is cut to "org.freedesktop.", with which the appearance namespace
        // starts, so it matches. A lone "*" leaves an empty prefix, which matches too.
        if (text == appearance || (text.ends_with("*") && std::string(appearance).starts_with(text.substr(0, text.size() - 1))))
            return true;
    }
    return false;
}

void methodCalled(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
    GDBusMethodInvocation* invocation, gpointer data)
{
    const unsigned scheme = static_cast<std::atomic<unsigned>*>(data)->load();
    if (g_str_equal(method, "ReadAll")) {
        g_autoptr(GVariant) namespaces = g_variant_get_child_value(parameters, 0);
        GVariantBuilder all;
        // The type is given up front because the dictionary stays empty when no namespace matches,
        // and an empty one has no entry to infer a type from.
        g_variant_builder_init(&all, G_VARIANT_TYPE("a{sa{sv}}"));
        if (asked(namespaces)) {
            GVariantBuilder keys;
            g_variant_builder_init(&keys, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&keys, "{sv}", "color-scheme", g_variant_new_uint32(scheme));
            g_variant_builder_add(&all, "{sa{sv}}", appearance, &keys);
        }
        // g_variant_new ends the builder it is handed, as the add above did with keys, so neither
        // needs an end call.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sa{sv}})", &all));
        return;
    }
    const char* space = nullptr;
    const char* key = nullptr;
    // Read and ReadOne take the same two strings and share this path. "&s" borrows them from
    // parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (!g_str_equal(space, appearance) || !g_str_equal(key, "color-scheme")) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
        return;
    }
    // Read, the first version's method, wraps the value in a second variant; ReadOne does not.
    GVariant* value = g_variant_new_uint32(scheme);
    // With scheme 1, ReadOne answers a variant holding the number 1, and Read a variant holding a
    // variant holding 1.
    if (g_str_equal(method, "Read"))
        value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

GVariant* propertyRead(GDBusConnection*, const char*, const char*, const char*, const char*, GError**, gpointer)
{
    return g_variant_new_uint32(2);
}

const GDBusInterfaceVTable vtable { methodCalled, propertyRead, nullptr, {} };

} // namespace

SettingsPortal::SettingsPortal(unsigned colorScheme)
    : m_colorScheme(colorScheme)
{
    std::promise<void> started;
    auto ready = started.get_future();
    m_thread = std::thread([this, &started] {
        m_context = g_main_context_new();
        // GDBus delivers an object's method calls to the context that was the thread default when
        // the object was registered, so this comes before serve(). Otherwise the calls would go to
        // the main context, and a caller blocking the main thread would wait for an answer that
        // thread could not give.
        g_main_context_push_thread_default(m_context);
        m_loop = g_main_loop_new(m_context, FALSE);
        serve();
        // Reached after each early return of serve() as well, so the constructor cannot hang on a
        // failed bus. It also publishes m_context, m_loop and m_connection to the constructing
        // thread, which may then read them without a lock.
        started.set_value();
        g_main_loop_run(m_loop);
        if (m_connection) {
            g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
        g_main_loop_unref(m_loop);
        g_main_context_pop_thread_default(m_context);
        g_main_context_unref(m_context);
    });
    ready.wait();
}

void SettingsPortal::serve()
{
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return;
    // A connection of its own, not the shared one from g_bus_get: closing it makes the bus drop
    // the name, so nothing has to release the name separately.
    m_connection = g_dbus_connection_new_for_address_sync(address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr,
        nullptr, nullptr);
    if (!m_connection)
        return;
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    // The object is registered before the name is requested, so a client that sees the name appear
    // can call it at once.
    if (!g_dbus_connection_register_object(
            m_connection, objectPath, g_dbus_node_info_lookup_interface(node, interfaceName), &vtable, &m_colorScheme, nullptr, nullptr))
        return;
    // DBUS_NAME_FLAG_DO_NOT_QUEUE; answer 1 is DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER.
    g_autoptr(GVariant) reply
        = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", busName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    guint32 answer = 0;
    if (reply)
        g_variant_get(reply, "(u)", &answer);
    // If another connection holds the name, the bus gives a different answer because queueing is
    // refused; if the call fails, answer stays 0. Both leave m_serving false.
    m_serving = answer == 1;
}

SettingsPortal::~SettingsPortal()
{
    // The quit is queued on the serving thread's context instead of being called from here. If the
    // loop has not started yet, the queued call waits for it, whereas a direct quit would be
    // undone when g_main_loop_run begins.
    g_main_context_invoke(
        m_context,
        +[](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_loop);
    m_thread.join();
}

void SettingsPortal::setColorScheme(unsigned colorScheme)
{
    // Stored before the signal goes out, so a client that reads again on SettingChanged gets the
    // new value.
    m_colorScheme = colorScheme;
    if (m_connection)
        g_dbus_connection_emit_signal(m_connection, nullptr, objectPath, interfaceName, "SettingChanged",
            g_variant_new("(ssv)", appearance, "color-scheme", g_variant_new_uint32(colorScheme)), nullptr);
}

} // namespace corvala::testing
