#include "ui/base/Appearance.h"

#include "core/base/Appearance.h"
#include "ui/base/ProcessState.h"

#include <handy.h>

#include <optional>
#include <string>

namespace corvala::ui {

namespace {

std::string themeSetting(GtkSettings* settings)
{
    g_autofree char* theme = nullptr;
    g_object_get(settings, "gtk-theme-name", &theme, nullptr);
    return theme ? theme : "";
}

// The theme the desktop names through XSettings. The style manager rewrites
// the GTK setting ("Adwaita-dark" becomes "Adwaita" with the dark preference),
// so the setting itself no longer tells once it runs.
std::optional<std::string> desktopThemeName()
{
    GdkScreen* screen = gdk_screen_get_default();
    g_auto(GValue) value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    if (!screen || !gdk_screen_get_setting(screen, "gtk-theme-name", &value) || !g_value_get_string(&value))
        return std::nullopt;
    return std::string(g_value_get_string(&value));
}

HdyColorScheme handyScheme(Appearance::ColorScheme scheme)
{
    switch (scheme) {
    case Appearance::ColorScheme::Light:
        return HDY_COLOR_SCHEME_FORCE_LIGHT;
    case Appearance::ColorScheme::Dark:
        return HDY_COLOR_SCHEME_FORCE_DARK;
    case Appearance::ColorScheme::FollowDesktop:
        break;
    }
    return HDY_COLOR_SCHEME_PREFER_LIGHT;
}

void applyScheme()
{
    const auto& facts = ProcessState::get().appearanceFacts;
    if (!facts)
        return;
    Appearance::Facts now = *facts;
    if (auto desktop = desktopThemeName())
        now.desktopTheme = *desktop;
    hdy_style_manager_set_color_scheme(hdy_style_manager_get_default(), handyScheme(Appearance::colorScheme(now)));
}

} // namespace

void followDesktopAppearance()
{
    auto& state = ProcessState::get();
    if (state.appearanceFacts)
        return;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        // Without a display there is no style to follow; libhandy's widgets still need it started.
        hdy_init();
        return;
    }

    // What the user chose is read before libhandy starts: from then on the
    // style manager sets GTK's prefer-dark setting itself.
    Appearance::Facts facts;
    facts.forcedTheme = g_getenv("GTK_THEME") ? g_getenv("GTK_THEME") : "";
    facts.desktopTheme = desktopThemeName().value_or(themeSetting(settings));
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    facts.preferDarkSetting = preferDark;
    // The style manager refuses to share the setting with anyone else; the
    // scheme it is given carries the user's choice instead.
    if (preferDark)
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    state.appearanceFacts = facts;

    hdy_init();
    applyScheme();
    // A desktop that switches between a light and a dark theme is followed too.
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { applyScheme(); }), nullptr);
}

bool prefersDarkAppearance()
{
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings)
        return false;
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    if (preferDark)
        return true;
    // GTK_THEME overrides the theme without changing the setting.
    if (const char* forced = g_getenv("GTK_THEME"))
        return Appearance::isDarkThemeName(forced);
    return Appearance::isDarkThemeName(themeSetting(settings));
}

bool prefersHighContrast()
{
    if (const char* forced = g_getenv("GTK_THEME"))
        return Appearance::isHighContrastThemeName(forced);
    GtkSettings* settings = gtk_settings_get_default();
    return settings && Appearance::isHighContrastThemeName(themeSetting(settings));
}

void markSecondaryText(GtkWidget* label)
{
    // Still GTK's dim label, so that themes and tests know it for one; the
    // application's own sheet outranks the theme's opacity for it. A
    // high-contrast theme dims its labels below 4:1, so there the text
    // keeps the theme's full colour.
    if (prefersHighContrast())
        return;
    installStyleOnce("corvala-secondary-text", ".corvala-secondary-text { opacity: 0.75; }");
    GtkStyleContext* style = gtk_widget_get_style_context(label);
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_DIM_LABEL);
    gtk_style_context_add_class(style, "corvala-secondary-text");
}

GdkRGBA pageColor(bool dark)
{
    if (dark)
        return { 0.051, 0.051, 0.051, 1.0 };
    return { 0.961, 0.957, 0.941, 1.0 };
}

} // namespace corvala::ui
