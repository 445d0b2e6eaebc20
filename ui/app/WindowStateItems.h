#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <vector>

namespace corvala::ui {

// Keeps the menu's items whose titles tell what they will do to the active
// window: "Enter Full Screen" or "Exit Full Screen" (Menus::fullScreenTitle),
// "Maximize" or "Restore" (Menus::maximizeTitle). The one menu bar serves
// every window, so the titles change as windows change state or another
// becomes active.
class WindowStateItems {
public:
    WindowStateItems(GtkApplication* application, GMenuModel* menu);
    ~WindowStateItems();
    WindowStateItems(const WindowStateItems&) = delete;
    WindowStateItems& operator=(const WindowStateItems&) = delete;

private:
    void watch(GtkWindow* window);
    void update();

    GtkApplication* m_application;
    GObjectPtr<GMenuModel> m_menu;
    std::optional<bool> m_shownFullScreen;
    std::optional<bool> m_shownMaximized;
    SignalConnections m_connections { this };
    std::map<GtkWindow*, SignalConnection> m_windows;
};

} // namespace corvala::ui
