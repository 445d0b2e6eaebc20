#pragma once

#include <gio/gio.h>

#include <atomic>
#include <thread>

namespace corvala::testing {

// Stands in for the desktop's settings portal (org.freedesktop.portal.Desktop,
// interface org.freedesktop.portal.Settings) on the test's session bus,
// answering org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer
// dark, 2 prefer light. It serves from a thread of its own, so that a caller
// in this process that blocks on Read (libhandy does) is answered.
class SettingsPortal {
public:
    // Returns once the portal's name is owned on the bus.
    explicit SettingsPortal(unsigned colorScheme);
    ~SettingsPortal();
    SettingsPortal(const SettingsPortal&) = delete;
    SettingsPortal& operator=(const SettingsPortal&) = delete;

    // Whether it owns the name and serves.
    bool isServing() const { return m_serving; }
    // Changes the answer and sends SettingChanged, as the desktop does when
    // the user switches its style.
    void setColorScheme(unsigned colorScheme);

private:
    void serve();

    std::atomic<unsigned> m_colorScheme;
    std::atomic<bool> m_serving { false };
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_connection = nullptr;
    std::thread m_thread;
};

} // namespace corvala::testing
