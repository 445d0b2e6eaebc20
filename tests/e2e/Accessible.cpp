/*
 * Reads another process's accessible objects by blocking D-Bus calls. Each public function first
 * asks the session bus for the accessibility bus's address and connects to it, then takes the
 * registry root's children as the applications and walks those whose name matches, parent before
 * children. Objects are handled as a bus name and path, and each fact about one is a separate
 * call. A failed call yields an empty value or a skipped child instead of an error, so callers can
 * poll until what they wait for appears.
 */
#include "tests/e2e/Accessible.h"

#include <gio/gio.h>

#include <optional>
#include <utility>

namespace corvala::testing {

namespace {

constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
// A page's own tree can be large; the texts a test looks for are Corvala's
// widgets, far fewer than this.
constexpr int nodeBudget = 4000;
// These calls block the calling test, so an object whose process does not respond can cost this
// long for each question put to it.
constexpr int callTimeoutMilliseconds = 2000;

// An object path is unique only within one connection, and a child may belong to another process
// than its parent, as a web page's tree does, so both parts are kept for each object.
struct Node {
    std::string bus;
    std::string path;
};

// Returns a new connection that the caller must release, or null when any of the three steps
// fails.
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
    // The message bus flag makes GDBus register with the bus first, which is needed before calls
    // can be addressed to names on it. The address points into reply, which lives until this call
    // has returned.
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
    // Unpacking "v" hands over a reference of its own, hence the automatic release.
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    return g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
}

// The children one at a time, as assistive technologies ask: the bridge
// answers a web view's socket with the page's own tree, in its web process,
// only when asked for the child by index, never in GetChildren.
std::vector<Node> childrenOf(GDBusConnection* bus, const Node& node)
{
    std::vector<Node> children;
    // Declared outside the block so that it outlives the reply it is unpacked from.
    g_autoptr(GVariant) count = nullptr;
    {
        g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", accessibleInterface, "ChildCount"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
            callTimeoutMilliseconds, nullptr, nullptr);
        if (!reply)
            return children;
        g_variant_get(reply, "(v)", &count);
    }
    if (!g_variant_is_of_type(count, G_VARIANT_TYPE_INT32))
        return children;
    for (gint32 index = 0; index < g_variant_get_int32(count); ++index) {
        g_autoptr(GVariant) reply
            = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetChildAtIndex",
                g_variant_new("(i)", index), G_VARIANT_TYPE("((so))"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
        // One child that fails to answer does not hide its siblings: with a count of 3 and no
        // reply for index 1, children 0 and 2 are still returned.
        if (!reply)
            continue;
        const char* name = nullptr;
        const char* path = nullptr;
        // Both pointers borrow from reply, so they are copied into the Node's strings before this
        // iteration ends.
        g_variant_get(reply, "((&s&o))", &name, &path);
        // The bridge names a missing child by the null path.
        if (g_strcmp0(path, "/org/a11y/atspi/null") != 0)
            children.push_back({ name, path });
    }
    return children;
}

// The caller owns the returned value and must release it; null means the call failed.
GVariant* property(GDBusConnection* bus, const Node& node, const char* interface, const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
    if (!reply)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

std::string stringProperty(GDBusConnection* bus, const Node& node, const char* interface, const char* name)
{
    g_autoptr(GVariant) value = property(bus, node, interface, name);
    return value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
}

std::string roleOf(GDBusConnection* bus, const Node& node)
{
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), accessibleInterface, "GetRoleName",
        nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
    if (!reply)
        return {};
    const char* role = nullptr;
    g_variant_get(reply, "(&s)", &role);
    return role;
}

// The text between two offsets, or nothing when the object has no text.
std::optional<std::string> textOf(GDBusConnection* bus, const Node& node)
{
    // An end offset of -1 asks for the text up to its end. No reply gives nullopt, which stays
    // distinct from an empty text.
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), "org.a11y.atspi.Text", "GetText",
        g_variant_new("(ii)", 0, -1), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr, nullptr);
    if (!reply)
        return std::nullopt;
    const char* text = nullptr;
    g_variant_get(reply, "(&s)", &text);
    return std::string(text);
}

// The budget is passed by reference, so the whole recursion spends from one count; this also ends
// the walk if objects ever list each other in a circle.
template <typename Visit> void walk(GDBusConnection* bus, const Node& node, Visit& visit, int& budget)
{
    if (--budget < 0)
        return;
    visit(node);
    for (const auto& child : childrenOf(bus, node))
        walk(bus, child, visit, budget);
}

template <typename Visit> void walkApplication(GDBusConnection* bus, const std::string& application, Visit visit)
{
    // One budget covers all applications of that name together, so a large first one leaves less
    // for the next.
    int budget = nodeBudget;
    for (const auto& app : childrenOf(bus, { "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root" })) {
        if (nameOf(bus, app) == application)
            walk(bus, app, visit, budget);
    }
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

std::vector<AccessibleNode> accessibleNodes(const std::string& application)
{
    g_autoptr(GDBusConnection) bus = connectToAccessibilityBus();
    std::vector<AccessibleNode> nodes;
    if (!bus)
        return nodes;
    walkApplication(bus, application, [&](const Node& node) {
        // Up to four calls for each object, made one after another while the application runs, so
        // the fields may come from slightly different moments.
        nodes.push_back({ nameOf(bus, node), roleOf(bus, node), stringProperty(bus, node, accessibleInterface, "Description"),
            textOf(bus, node).value_or("") });
    });
    return nodes;
}

int readAlong(const std::string& application, const std::string& text)
{
    g_autoptr(GDBusConnection) bus = connectToAccessibilityBus();
    if (!bus)
        return 0;
    int read = 0;
    walkApplication(bus, application, [&](const Node& node) {
        // An object without text gives nullopt, which differs from every string, so it is skipped
        // even when the text sought is empty.
        if (textOf(bus, node) != text)
            return;
        ++read;
        // Offsets count characters, not bytes: an object replacement character followed by " Keep"
        // is 8 bytes but 6 characters. The loop below includes the offset just past the end, so
        // that text is asked at 0 to 6, making 7 boundaries x 7 offsets x 3 methods = 147 calls.
        const int length = static_cast<int>(g_utf8_strlen(text.c_str(), -1));
        // AT-SPI's boundaries: character, word start and end, sentence start
        // and end, line start and end.
        for (guint boundary = 0; boundary <= 6; ++boundary) {
            for (int offset = 0; offset <= length; ++offset) {
                for (const char* method : { "GetTextAtOffset", "GetTextBeforeOffset", "GetTextAfterOffset" }) {
                    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(bus, node.bus.c_str(), node.path.c_str(), "org.a11y.atspi.Text",
                        method, g_variant_new("(iu)", offset, boundary), nullptr, G_DBUS_CALL_FLAGS_NONE, callTimeoutMilliseconds, nullptr,
                        nullptr);
                }
            }
        }
    });
    // Counts the objects whose text matched; the replies to the reading calls are dropped and do
    // not affect it.
    return read;
}

} // namespace corvala::testing
