#include "tests/e2e/Accessible.h"

#include <gio/gio.h>

#include <utility>

namespace corvala::testing {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
// A page's own tree can be large; the texts a test looks for are Corvala's
// widgets, far fewer than this.
constexpr int nodeBudget = 4000;
constexpr int callTimeoutMilliseconds = 2000;

struct Node {
    std::string bus;
    std::string path;
};

GDBusConnection* connectToAccessibilityBus()
{
    g_autoptr(GDBusConnection) session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!session)
        return nullptr;
    // The bus launcher is started on demand by the session bus.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (!reply)
        return nullptr;
    const char* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    return g_dbus_connection_new_for_address_sync(address,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr,
        nullptr, nullptr);
}

std::string nameOf(GDBusConnection* bus, const Node& node)
{
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", accessibleInterface, "Name"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds,
        nullptr, nullptr);
    if (!reply)
        return {};
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    return g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
}

std::vector<Node> childrenOf(GDBusConnection* bus, const Node& node)
{
    std::vector<Node> children;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetChildren",
        nullptr, G_VARIANT_TYPE("(a(so))"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
    if (!reply)
        return children;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply, "(a(so))", &iter);
    const char* name = nullptr;
    const char* path = nullptr;
    while (g_variant_iter_next(iter, "(&s&o)", &name, &path))
        children.push_back({ name, path });
    return children;
}

void collect(GDBusConnection* bus, const Node& node, std::vector<std::string>& names, int& budget)
{
    if (--budget < 0)
        return;
    names.push_back(nameOf(bus, node));
    for (const auto& child : childrenOf(bus, node))
        collect(bus, child, names, budget);
}

} // namespace

std::vector<std::string> accessibleNames(const std::string& application)
{
    g_autoptr(GDBusConnection) bus = connectToAccessibilityBus();
    if (!bus)
        return {};
    std::vector<std::string> names;
    int budget = nodeBudget;
    for (const auto& app : childrenOf(bus, { "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root" })) {
        if (nameOf(bus, app) == application)
            collect(bus, app, names, budget);
    }
    return names;
}

} // namespace corvala::testing
