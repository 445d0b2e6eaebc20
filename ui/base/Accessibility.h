#pragma once

#include <gtk/gtk.h>

#include <string>

namespace corvala::ui {

// What a screen reader reads of Corvala's own widgets, beyond what GTK gives
// them by itself.

// A label whose every change a screen reader speaks without the focus moving
// to it: a status bar by role, and a polite, atomic live region by its
// attributes, as assistive technologies read them from ATK.
GtkWidget* liveLabelNew(const char* text = nullptr);
bool isLiveLabel(GtkWidget* widget);

// The name and the description a screen reader reads for the widget in place
// of what GTK would make of its contents.
void setAccessibleName(GtkWidget* widget, const std::string& name);
void setAccessibleDescription(GtkWidget* widget, const std::string& description);
// Ties a message to the widget it is about: read with it, as its description.
void setDescribedBy(GtkWidget* widget, GtkWidget* message);
void clearDescribedBy(GtkWidget* widget, GtkWidget* message);

} // namespace corvala::ui
