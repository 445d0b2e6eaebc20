#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <map>
#include <optional>
#include <vector>

namespace corvala::ui {

// Keeps the menu's full screen item titled for what it will do to the active
// window: "Enter Full Screen", or "Exit Full Screen" while that window is
// full screen (Menus::fullScreenTitle). The one menu bar serves every window,
// so the title changes as windows change state or another becomes active.
class FullScreenItem {
public:
    FullScreenItem(GtkApplication* application, GMenuModel* menu);
    ~FullScreenItem();
    FullScreenItem(const FullScreenItem&) = delete;
    FullScreenItem& operator=(const FullScreenItem&) = delete;

private:
    void watch(GtkWindow* window);
    void update();

    GtkApplication* m_application;
    GObjectPtr<GMenuModel> m_menu;
    std::optional<bool> m_shownFullScreen;
    std::vector<SignalConnection> m_connections;
    std::map<GtkWindow*, SignalConnection> m_windows;
};

} // namespace corvala::ui
