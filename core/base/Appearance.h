#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether Corvala looks light or dark. The desktop states a preference (the
// settings portal's color-scheme, which GNOME sets); a user who chose a dark
// GTK theme, GTK's prefer-dark setting or a theme through GTK_THEME keeps it.
namespace corvala::Appearance {

enum class ColorScheme {
    // Light unless the desktop prefers dark, and changing with it.
    FollowDesktop,
    Light,
    Dark,
};

// What the process finds when it starts.
struct Facts {
    // GTK_THEME ("Adwaita:dark"), which overrides the desktop's theme for
    // this process alone; empty when it is not set.
    std::string forcedTheme;
    // The GTK theme the desktop names ("Adwaita", "Adwaita-dark").
    std::string desktopTheme;
    // GTK's gtk-application-prefer-dark-theme as the user's GTK settings set it.
    bool preferDarkSetting = false;
};

// GTK_THEME decides alone when it is set, since GTK draws its widgets in that
// theme whatever else says; a dark theme or the prefer-dark setting keep the
// windows dark; otherwise the desktop's preference holds.
ColorScheme colorScheme(const Facts& facts);

// Whether a GTK theme name names a dark variant: "Adwaita:dark" as GTK_THEME
// writes it, a theme shipped as "<name>-dark", or GTK's own light-on-dark
// HighContrastInverse.
bool isDarkThemeName(std::string_view name);

// Whether a GTK theme name is one of GTK's high-contrast themes, whose own
// colours Corvala's widgets keep rather than soften.
bool isHighContrastThemeName(std::string_view name);

// What the desktop says of its look before the style manager starts, asked
// without waiting at launch.
enum class DesktopLook {
    // Not asked, or the answer has not come yet.
    Pending,
    // Light, or no preference, which is light.
    Light,
    // Dark, or high contrast.
    DarkOrHighContrast,
};

// The desktop's look from what the settings portal (or, without one, the
// desktop's own settings) answers, read as libhandy reads it: the
// freedesktop color-scheme (1 is dark) first, GNOME's ("prefer-dark") only
// where the freedesktop one is missing; high contrast on is never light.
DesktopLook desktopLook(std::optional<unsigned> freedesktopScheme, std::optional<std::string> gnomeScheme, bool highContrast);

// Whether libhandy's style manager starts now. Its start takes tens of
// milliseconds of the main thread, which the first page's web process waits
// for, and about half a megabyte; on a light desktop it changes nothing that
// shows. A user's own theme choice and a dark or high-contrast desktop start
// it at once, so that the first paint is in that style. A light desktop whose
// look is watched (`lookWatched`: the settings portal tells of changes) never
// starts it by itself: a switch to dark does, and so does the first window
// built of libhandy's widgets. An answer still to come, or a light desktop
// that nobody watches, starts it once the first page has loaded, from when
// libhandy follows the desktop itself.
bool startsStyleManager(const Facts& facts, DesktopLook look, bool lookWatched, bool firstPageLoaded);

} // namespace corvala::Appearance
