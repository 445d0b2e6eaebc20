#include "ui/app/ShortcutsWindow.h"

#include "core/base/Translation.h"

#include <string>

namespace corvala::ui {

GtkWidget* makeShortcutsWindow(const std::vector<Menus::ShortcutGroup>& groups)
{
    GtkWidget* window = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_WINDOW, "modal", TRUE, nullptr));
    // Its header bar says "Shortcuts" itself; the window's own title is what
    // the desktop's window list shows.
    gtk_window_set_title(GTK_WINDOW(window), tr("Keyboard Shortcuts").c_str());
    // Eleven rows to a column keep the window within a laptop's screen.
    GtkWidget* section
        = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_SECTION, "section-name", "shortcuts", "max-height", 11, "visible", TRUE, nullptr));
    for (const auto& group : groups) {
        GtkWidget* box = GTK_WIDGET(g_object_new(GTK_TYPE_SHORTCUTS_GROUP, "title", group.title.c_str(), "visible", TRUE, nullptr));
        for (const auto& shortcut : group.shortcuts) {
            // The shortcuts window reads several keys separated by spaces.
            std::string keys;
            for (const auto& key : shortcut.keys)
                keys += (keys.empty() ? "" : " ") + key;
            GtkWidget* row = GTK_WIDGET(g_object_new(
                GTK_TYPE_SHORTCUTS_SHORTCUT, "title", shortcut.title.c_str(), "accelerator", keys.c_str(), "visible", TRUE, nullptr));
            gtk_container_add(GTK_CONTAINER(box), row);
        }
        gtk_container_add(GTK_CONTAINER(section), box);
    }
    gtk_container_add(GTK_CONTAINER(window), section);
    return window;
}

} // namespace corvala::ui
