#pragma once

#include "core/app/Menus.h"

#include <gtk/gtk.h>

#include <vector>

namespace corvala::ui {

// The Keyboard Shortcuts window (Ctrl+?): one section whose groups are the
// menus, each shortcut with every key of its command, as the command table
// gives them (Menus::shortcutGroups).
GtkWidget* makeShortcutsWindow(const std::vector<Menus::ShortcutGroup>& groups);

} // namespace corvala::ui
