#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// Whether the desktop asks for dark windows: the application's dark
// preference or a dark variant of the GTK theme.
bool prefersDarkAppearance();

// The application's page colour, for the cover and the area around a page.
GdkRGBA pageColor(bool dark);
inline GdkRGBA pageColor()
{
    return pageColor(prefersDarkAppearance());
}

} // namespace corvala::ui
