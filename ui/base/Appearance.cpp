#include "ui/base/Appearance.h"

#include <string_view>

namespace corvala::ui {

bool prefersDarkAppearance()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean preferDark = FALSE;
    g_autofree char* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &theme, nullptr);
    if (preferDark)
        return true;
    // GTK_THEME overrides the theme without changing the setting.
    if (const char* forced = g_getenv("GTK_THEME")) {
        const std::string_view value = forced;
        if (value.ends_with(":dark"))
            return true;
    }
    // GTK_THEME=Adwaita:dark and themes shipped as "<name>-dark" both name
    // their variant in the theme name.
    const std::string_view name = theme ? theme : "";
    return name.ends_with(":dark") || name.ends_with("-dark") || name.ends_with("-Dark");
}

GdkRGBA pageColor(bool dark)
{
    if (dark)
        return { 0.051, 0.051, 0.051, 1.0 };
    return { 0.961, 0.957, 0.941, 1.0 };
}

} // namespace corvala::ui
