#include "ui/base/Appearance.h"

#include "core/base/Appearance.h"
#include "ui/base/FirstPage.h"
#include "ui/base/ProcessState.h"

#include <handy.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>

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

Appearance::Facts currentFacts(GtkSettings* settings)
{
    Appearance::Facts facts;
    facts.forcedTheme = g_getenv("GTK_THEME") ? g_getenv("GTK_THEME") : "";
    facts.desktopTheme = desktopThemeName().value_or(themeSetting(settings));
    gboolean preferDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    facts.preferDarkSetting = preferDark;
    return facts;
}

void startIfDue()
{
    auto& state = ProcessState::get();
    if (state.appearanceFacts || !state.styleManagerAwaited)
        return;
    GtkSettings* settings = gtk_settings_get_default();
    if (settings && !Appearance::startsStyleManager(currentFacts(settings), state.desktopLook, state.lookWatched, FirstPage::hasLoaded()))
        return;
    state.styleManagerAwaited = false;
    followDesktopAppearance();
}

void stopWatchingTheLook()
{
    auto& state = ProcessState::get();
    if (state.lookSubscription) {
        GApplication* application = g_application_get_default();
        if (GDBusConnection* bus = application ? g_application_get_dbus_connection(application) : nullptr)
            g_dbus_connection_signal_unsubscribe(bus, state.lookSubscription);
        state.lookSubscription = 0;
    }
    state.lookWatches.clear();
    state.desktopSettings.clear();
    state.lookWatched = false;
}

void answered(Appearance::DesktopLook look)
{
    ProcessState::get().desktopLook = look;
    startIfDue();
}

std::optional<std::string> stringSetting(GSettingsSchemaSource* source, const char* schemaName, const char* key)
{
    g_autoptr(GSettingsSchema) schema = source ? g_settings_schema_source_lookup(source, schemaName, TRUE) : nullptr;
    if (!schema || !g_settings_schema_has_key(schema, key))
        return std::nullopt;
    g_autoptr(GSettings) settings = g_settings_new_full(schema, nullptr, nullptr);
    g_autofree char* value = g_settings_get_string(settings, key);
    return std::string(value ? value : "");
}

// Where no portal answers, libhandy reads GNOME's own settings; so does this.
Appearance::DesktopLook desktopSettingsLook()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const auto scheme = stringSetting(source, "org.gnome.desktop.interface", "color-scheme");
    g_autoptr(GSettingsSchema) a11y = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.a11y.interface", TRUE) : nullptr;
    bool highContrast = false;
    if (a11y && g_settings_schema_has_key(a11y, "high-contrast")) {
        g_autoptr(GSettings) settings = g_settings_new_full(a11y, nullptr, nullptr);
        highContrast = g_settings_get_boolean(settings, "high-contrast");
    }
    return Appearance::desktopLook(std::nullopt, scheme, highContrast);
}

// Without a portal libhandy follows these settings, where the desktop has
// them, and nothing else; watching them, a light desktop needs libhandy only
// once it turns dark.
void watchDesktopSettings()
{
    auto& state = ProcessState::get();
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    for (const auto& [schemaName, key] : { std::pair { "org.gnome.desktop.interface", "color-scheme" },
             std::pair { "org.gnome.desktop.a11y.interface", "high-contrast" } }) {
        g_autoptr(GSettingsSchema) schema = source ? g_settings_schema_source_lookup(source, schemaName, TRUE) : nullptr;
        if (!schema || !g_settings_schema_has_key(schema, key))
            continue;
        auto settings = GObjectPtr<GSettings>::adopt(g_settings_new_full(schema, nullptr, nullptr));
        const std::string signal = std::string("changed::") + key;
        state.lookWatches.push_back(connectSignal(
            settings.get(), signal.c_str(),
            +[](GSettings*, const char*, gpointer) {
                if (ProcessState::get().styleManagerAwaited)
                    answered(desktopSettingsLook());
            },
            nullptr));
        // GSettings tells of a change only after the key has been read once.
        g_autoptr(GVariant) value = g_settings_get_value(settings.get(), key);
        state.desktopSettings.push_back(std::move(settings));
    }
    state.lookWatched = true;
}

void askPortal(GDBusConnection* bus);

void settingChanged(GDBusConnection* bus, const char*, const char*, const char*, const char*, GVariant*, gpointer)
{
    // Read whole again, as at the start: the look may depend on more than the one key.
    if (ProcessState::get().styleManagerAwaited)
        askPortal(bus);
}

void portalAnswered(GObject* source, GAsyncResult* result, gpointer)
{
    g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    auto& state = ProcessState::get();
    if (!reply) {
        if (state.styleManagerAwaited && !state.lookWatched) {
            // No portal: its changes will not come.
            if (state.lookSubscription)
                g_dbus_connection_signal_unsubscribe(G_DBUS_CONNECTION(source), std::exchange(state.lookSubscription, 0));
            watchDesktopSettings();
        }
        answered(desktopSettingsLook());
        return;
    }
    // The portal answers, and tells of a later switch (subscribed before it
    // was asked, so that none falls between its answer and the subscription):
    // a light desktop needs libhandy only once it turns dark.
    if (state.styleManagerAwaited)
        state.lookWatched = true;
    std::optional<unsigned> freedesktopScheme;
    std::optional<std::string> gnomeScheme;
    bool highContrast = false;
    g_autoptr(GVariant) all = g_variant_get_child_value(reply, 0);
    GVariantIter spaces;
    g_variant_iter_init(&spaces, all);
    const char* space = nullptr;
    GVariant* keys = nullptr;
    while (g_variant_iter_next(&spaces, "{&s@a{sv}}", &space, &keys)) {
        GVariantIter entries;
        g_variant_iter_init(&entries, keys);
        const char* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(&entries, "{&sv}", &key, &value)) {
            const std::string name(space);
            if (name == "org.freedesktop.appearance" && g_str_equal(key, "color-scheme")
                && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
                freedesktopScheme = g_variant_get_uint32(value);
            else if (name == "org.gnome.desktop.interface" && g_str_equal(key, "color-scheme")
                && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                gnomeScheme = g_variant_get_string(value, nullptr);
            else if (g_str_equal(key, "high-contrast") && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                highContrast = highContrast || g_variant_get_boolean(value);
            g_variant_unref(value);
        }
        g_variant_unref(keys);
    }
    // A portal that knows no colour scheme leaves libhandy to GNOME's settings.
    if (!freedesktopScheme && !gnomeScheme)
        gnomeScheme = stringSetting(g_settings_schema_source_get_default(), "org.gnome.desktop.interface", "color-scheme");
    answered(Appearance::desktopLook(freedesktopScheme, gnomeScheme, highContrast));
}

} // namespace

void followDesktopAppearanceWhenDue()
{
    auto& state = ProcessState::get();
    if (state.appearanceFacts || state.styleManagerAwaited)
        return;
    state.styleManagerAwaited = true;
    startIfDue();
    if (!state.styleManagerAwaited)
        return;
    FirstPage::whenLoaded(startIfDue);
    // A dark GTK theme or the prefer-dark setting chosen meanwhile starts it too.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        for (const char* signal : { "notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme" })
            state.lookWatches.push_back(connectSignal(
                settings, signal, +[](GObject*, GParamSpec*, gpointer) { startIfDue(); }, nullptr));
    }
    GApplication* application = g_application_get_default();
    GDBusConnection* bus = application ? g_application_get_dbus_connection(application) : nullptr;
    if (!bus) {
        watchDesktopSettings();
        answered(desktopSettingsLook());
        return;
    }
    // What the portal's SettingChanged says only starts libhandy, which then
    // reads the portal itself.
    state.lookSubscription = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings",
        "SettingChanged", "/org/freedesktop/portal/desktop", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, settingChanged, nullptr, nullptr);
    askPortal(bus);
}

namespace {

void askPortal(GDBusConnection* bus)
{
    const char* const spaces[] = { "org.freedesktop.appearance", "org.gnome.desktop.interface", "org.gnome.desktop.a11y.interface",
        "org.gnome.desktop.interface.a11y" };
    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
    for (const char* space : spaces)
        g_variant_builder_add(&names, "s", space);
    g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
        "ReadAll", g_variant_new("(as)", &names), G_VARIANT_TYPE("(a{sa{sv}})"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, portalAnswered,
        nullptr);
}

} // namespace

void followDesktopAppearance()
{
    auto& state = ProcessState::get();
    if (state.appearanceFacts)
        return;
    // libhandy follows the desktop from here on; nothing waits any more, and
    // the changes made below start nothing twice.
    state.styleManagerAwaited = false;
    stopWatchingTheLook();
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) {
        // Without a display there is no style to follow; libhandy's widgets still need it started.
        hdy_init();
        return;
    }

    // What the user chose is read before libhandy starts: from then on the
    // style manager sets GTK's prefer-dark setting itself.
    const Appearance::Facts facts = currentFacts(settings);
    // The style manager refuses to share the setting with anyone else; the
    // scheme it is given carries the user's choice instead.
    if (facts.preferDarkSetting)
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

void installSecondaryTextStyle()
{
    installStyleOnce("corvala-secondary-text", ".corvala-secondary-text { opacity: 0.75; }");
}

void markSecondaryText(GtkWidget* label)
{
    // Still GTK's dim label, so that themes and tests know it for one; the
    // application's own sheet outranks the theme's opacity for it. A
    // high-contrast theme dims its labels below 4:1, so there the text
    // keeps the theme's full colour.
    if (prefersHighContrast())
        return;
    installSecondaryTextStyle();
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
