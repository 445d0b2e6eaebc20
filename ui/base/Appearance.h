#pragma once

#include <gtk/gtk.h>

namespace corvala::ui {

// Starts libhandy and lets its style manager follow the desktop's light or
// dark preference (the settings portal's color-scheme), live; a dark GTK
// theme, GTK's prefer-dark setting and GTK_THEME keep what they choose
// (Appearance::colorScheme). The menu bar, the dialogs, the cover and the
// page's prefers-color-scheme all follow GTK's prefer-dark setting, which the
// style manager keeps. Done once per process; later calls do nothing.
void followDesktopAppearance();

// Starts following the desktop's appearance as followDesktopAppearance()
// does, when it is due (Appearance::startsStyleManager): at once for a user's
// own theme choice or a dark or high-contrast desktop; on a light desktop
// once it turns dark (or an alert or a form starts it), or, where its look
// cannot be watched, once the first page has loaded. The desktop's look is
// asked of the settings portal without waiting (libhandy's own start waits
// for it) and its changes watched, or, where no portal answers, read from
// the desktop's settings and watched there.
void followDesktopAppearanceWhenDue();

// Whether the desktop asks for dark windows: the application's dark
// preference or a dark variant of the GTK theme.
bool prefersDarkAppearance();

// Whether the GTK theme in use is one of GTK's high-contrast themes.
bool prefersHighContrast();

// Marks a label as secondary text: quieter than the text around it, yet
// readable (at least 4.5:1 against its background in the light and the dark
// style), where GTK's dim-label class gives 3:1; under a high-contrast theme
// it keeps the theme's full text colour.
void markSecondaryText(GtkWidget* label);
// Adds the style sheet markSecondaryText() needs to the screen.
void installSecondaryTextStyle();

// The application's page colour, for the cover and the area around a page.
GdkRGBA pageColor(bool dark);
inline GdkRGBA pageColor()
{
    return pageColor(prefersDarkAppearance());
}

} // namespace corvala::ui
