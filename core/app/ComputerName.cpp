/*
 * Works out the computer's ".local" name from two sources: Avahi's answer over the system bus,
 * kept once it arrives, and the host name from GLib, looked up when current() is called. create()
 * sends the question and returns at once; two callbacks nested in ask() run later and end in
 * answered(), which stores the result. They hold only a weak reference, so a pending question does
 * not keep its asker alive.
 */
#include "core/app/ComputerName.h"

#include <glib.h>

#include <string_view>
#include <utility>

namespace corvala {

namespace {

std::optional<std::string> nonEmpty(const char* text)
{
    if (!text || !*text)
        return std::nullopt;
    return std::string(text);
}

// The answer is delivered through the main loop; the asker may be gone by then.
using Asker = std::weak_ptr<SystemComputerName>;

} // namespace

std::string ComputerName::networkLabel(const std::string& hostName)
{
    // Without a dot, find gives npos and substr takes the whole name.
    const std::string_view first = std::string_view(hostName).substr(0, hostName.find('.'));
    std::string label;
    bool joining = false;
    // "Office__PC!.lan" gives "office-pc-" here, as the second underscore joins the first one's
    // "-", and the trim below leaves "office-pc". A "-" in the name itself is copied and ends a
    // run, so "a-_b" becomes "a--b".
    for (char c : first) {
        const char lower = g_ascii_tolower(c);
        if (g_ascii_isdigit(lower) || (lower >= 'a' && lower <= 'z') || lower == '-') {
            label += lower;
            joining = false;
        } else if (!joining) {
            label += '-';
            joining = true;
        }
    }
    const auto start = label.find_first_not_of('-');
    if (start == std::string::npos)
        return "localhost";
    const auto end = label.find_last_not_of('-');
    return label.substr(start, end - start + 1);
}

std::string ComputerName::fromNames(const std::optional<std::string>& avahiName, const std::optional<std::string>& hostName)
{
    if (avahiName && !avahiName->empty())
        return avahiName->ends_with(".local") ? *avahiName : *avahiName + ".local";
    return networkLabel(hostName.value_or(std::string())) + ".local";
}

std::shared_ptr<SystemComputerName> SystemComputerName::create()
{
    // ask() needs weak_from_this(), which is empty until a shared_ptr owns the object, so the
    // question cannot be sent from the constructor.
    auto name = std::shared_ptr<SystemComputerName>(new SystemComputerName());
    name->ask();
    return name;
}

SystemComputerName::SystemComputerName()
    : m_cancellable(g_cancellable_new())
{
}

SystemComputerName::~SystemComputerName()
{
    // A pending call still runs its callback after this, which frees its Asker and finds that the
    // weak reference no longer locks.
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

std::string SystemComputerName::current() const
{
    return fromNames(m_avahiName, nonEmpty(g_get_host_name()));
}

void SystemComputerName::ask()
{
    g_bus_get(
        G_BUS_TYPE_SYSTEM, m_cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Owns the Asker again, so every early return frees it; on the way to Avahi, release()
            // passes it to the inner callback.
            std::unique_ptr<Asker> asker(static_cast<Asker*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GDBusConnection) bus = g_bus_get_finish(result, &error);
            auto self = asker->lock();
            if (!self)
                return;
            if (!bus) {
                self->answered(std::nullopt);
                return;
            }
            // An Avahi that is not running is not started for this question.
            g_dbus_connection_call(
                bus, "org.freedesktop.Avahi", "/", "org.freedesktop.Avahi.Server", "GetHostNameFqdn", nullptr, G_VARIANT_TYPE("(s)"),
                G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, self->m_cancellable,
                [](GObject* source, GAsyncResult* reply, gpointer held) {
                    std::unique_ptr<Asker> caller(static_cast<Asker*>(held));
                    g_autoptr(GVariant) value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), reply, nullptr);
                    auto asking = caller->lock();
                    if (!asking)
                        return;
                    const char* name = nullptr;
                    if (value)
                        g_variant_get(value, "(&s)", &name);
                    // The text is borrowed from the reply, so nonEmpty copies it before the reply
                    // is released. A failed call leaves it null, which settles the question
                    // without a name.
                    asking->answered(nonEmpty(name));
                },
                asker.release());
        },
        new Asker(weak_from_this()));
}

void SystemComputerName::answered(std::optional<std::string> name)
{
    m_avahiName = std::move(name);
    m_settled = true;
}

} // namespace corvala
