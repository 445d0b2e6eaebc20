#pragma once

#include "core/app/Menus.h"
#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvala::ui {

// Gives every command of the command table its keys (core/app/Commands):
// the menus show the first of each.
void installAccelerators(GtkApplication* application);

// Gives the item that runs the detailed action a new label, in place, in the
// menu or any of its sections and submenus; answers whether it found one.
bool relabel(GMenuModel* model, const std::string& detailedAction, const std::string& label);

// The menu as a model for gtk_application_set_menubar: separators become
// section breaks, and each item runs its command's detailed action. The
// windows menu ends in a section of its own, handed out through
// windowList, where the application lists its open windows.
GObjectPtr<GMenuModel> menuModel(const Menu& menu, GObjectPtr<GMenu>* windowList = nullptr);

// The window list's items: one per window, titled like it, presenting it.
void fillWindowList(GMenu* list, const std::vector<std::pair<std::string, guint>>& titlesAndIds);

// One window's menu bar, made from the application's menu: the top-level
// items only, each holding an empty submenu that is built from its model the
// first time it opens and follows the model from then on (the window list, the
// full screen item's title). GTK's own bar builds every item of every submenu
// at once, with an action watcher and an accelerator label each.
GtkWidget* makeMenuBar(GMenuModel* menu);

// Gives every application window such a bar above its content in place of
// the one GtkApplicationWindow would build, which costs about half a megabyte
// for each window. The model stays the application's menu bar
// (gtk_application_set_menubar), which the session bus publishes for a shell
// that shows the menu itself; the bars then hide, as GTK's do.
class WindowMenuBars {
public:
    WindowMenuBars(GtkApplication* application, GMenuModel* menu);
    ~WindowMenuBars();
    WindowMenuBars(const WindowMenuBars&) = delete;
    WindowMenuBars& operator=(const WindowMenuBars&) = delete;

private:
    void adopt(GtkWindow* window);
    void attach(GtkWindow* window);

    GObjectPtr<GMenuModel> m_menu;
    SignalConnections m_connections { this };
    std::map<GtkWindow*, SignalConnection> m_waiting;
};

} // namespace corvala::ui
