#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace corvala::testing {

// Every widget below top (itself included) that is wanted, in tree order,
// with the containers' own parts, such as an action row's title.
std::vector<GtkWidget*> widgetsWhere(GtkWidget* top, const std::function<bool(GtkWidget*)>& wanted);

// Every widget below top that carries the name (gtk_widget_set_name).
std::vector<GtkWidget*> widgetsNamed(GtkWidget* top, const char* name);

// The last shown toplevel window of the title (and of the type), or null.
GtkWidget* shownWindowTitled(const std::string& title, GType type = GTK_TYPE_WINDOW);

} // namespace corvala::testing
