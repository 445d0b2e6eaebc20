/*
 * Plays a desktop that prefers dark, light or nothing through a settings portal, and checks that
 * the preference arrives in GTK's prefer-dark setting, libhandy's style manager, the cover's style
 * class and the page's own media query. Each test first sets up what decides the style (portal,
 * GTK setting or GTK_THEME), then starts following the desktop, and only then opens a window.
 * Where the look matters, pixels are compared as well, since a setting can change before the
 * screen does. Changes travel through the main loop, so an expected change is waited for, and an
 * expected absence of change is given a fixed time to go wrong.
 */
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SettingsPortal.h"
#include "tests/ui/browser/BrowserTestSupport.h"
#include "ui/base/Appearance.h"
#include "ui/base/FirstPage.h"
#include "ui/base/ProcessState.h"

#include <gtest/gtest.h>
#include <handy.h>

#include <array>
#include <cstdlib>
#include <string>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;

namespace {

// The color-scheme values of the settings portal.
constexpr unsigned noPreference = 0;
constexpr unsigned preferDark = 1;
constexpr unsigned preferLight = 2;

// A page that has no colours of its own but the ones it picks for each scheme.
constexpr const char* schemePage = "<html><head><style>body { background: #ffff00; }"
                                   "@media (prefers-color-scheme: dark) { body { background: #000080; } }</style></head>"
                                   "<body>Scheme</body></html>";

bool gtkPrefersDark()
{
    // This must be a gboolean: the getter writes a whole int through the pointer, more than a C++
    // bool has room for.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
}

bool coverHasClass(BrowserWindow& window, const char* name)
{
    return gtk_style_context_has_class(gtk_widget_get_style_context(window.cover().widget()), name);
}

class DarkStyle : public BrowserTest {
protected:
    // Asks the engine itself through the media query, so the answer covers the whole way from the
    // portal to the web content. A page must be loaded in the window's view.
    std::string pageScheme(BrowserWindow& window)
    {
        return evaluate(window.webView(), "matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'");
    }
};

TEST_F(DarkStyle, FollowsTheDesktopsPreferenceLiveInTheCoverTheToolkitAndThePage)
{
    // The portal serves before following starts, so that the first answer is already dark and no
    // change signal is needed.
    SettingsPortal portal(preferDark);
    ASSERT_TRUE(portal.isServing());
    ui::followDesktopAppearance();
    // This scheme means light unless the desktop prefers dark, which is why it goes together with
    // the dark result two lines further down.
    EXPECT_EQ(hdy_style_manager_get_color_scheme(hdy_style_manager_get_default()), HDY_COLOR_SCHEME_PREFER_LIGHT);
    EXPECT_TRUE(hdy_style_manager_get_system_supports_color_schemes(hdy_style_manager_get_default()));
    EXPECT_TRUE(gtkPrefersDark());

    server.route("/", schemePage);
    auto window = shownWindow();
    ASSERT_TRUE(runUntil([&] { return gtk_widget_get_mapped(window->cover().widget()); }));
    EXPECT_TRUE(coverHasClass(*window, "dark"));
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 13, 13, 13 }); })) << pixelAtPage(*window)[0];
    screenshot("dark-style-cover-dark");

    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    EXPECT_EQ(pageScheme(*window), "dark");
    // The dark rule's #000080 is 0, 0, 128 and the plain rule's #ffff00 is 255, 255, 0, so the two
    // schemes cannot be mistaken for each other within a small tolerance.
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 0, 0, 128 }); })) << pixelAtPage(*window)[0];
    screenshot("dark-style-page-dark");

    // The user switches the desktop to its light style while Corvala runs.
    portal.setColorScheme(preferLight);
    // The toolkit, the page's media query and the painted page are waited for one after the other,
    // because they need not change in the same turn of the main loop.
    ASSERT_TRUE(runUntil([&] { return !gtkPrefersDark(); }));
    ASSERT_TRUE(runUntil([&] { return pageScheme(*window) == "light"; })) << pageScheme(*window);
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 255, 255, 0 }); })) << pixelAtPage(*window)[2];
    screenshot("dark-style-page-light");
    // Showing a status brings the cover back over the page, and it must now come up in the light
    // style although it was dark when last seen.
    window->showStatus("Stopping Corvala");
    EXPECT_TRUE(coverHasClass(*window, "light"));
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 245, 244, 240 }); })) << pixelAtPage(*window)[0];
    screenshot("dark-style-cover-light");

    // And back: no preference is light, dark again is dark.
    portal.setColorScheme(noPreference);
    // Going from light to no preference should change nothing, so there is no event to wait for.
    // The pause gives a wrong switch to dark time to happen before the check.
    runFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(gtkPrefersDark());
    portal.setColorScheme(preferDark);
    ASSERT_TRUE(runUntil([&] { return gtkPrefersDark() && coverHasClass(*window, "dark"); }));
    ASSERT_TRUE(runUntil([&] { return near(pixelAtPage(*window), { 13, 13, 13 }); })) << pixelAtPage(*window)[0];
}

// On a light desktop whose portal tells of changes, libhandy's style manager
// (half a megabyte and tens of milliseconds) is not started at all until the
// desktop turns dark; then everything follows as on a dark desktop.
TEST_F(DarkStyle, OnAWatchedLightDesktopLibhandyStartsOnlyOnceItTurnsDark)
{
    SettingsPortal portal(preferLight);
    // With the non-unique flag the application does not hand over to another instance of the same
    // id. Registering it below is what gives it its bus connection, so it comes before following
    // starts.
    ASSERT_TRUE(portal.isServing());
    // The portal is asked on the application's bus connection.
    auto application = GObjectPtr<GtkApplication>::adopt(gtk_application_new("org.corvala.DarkStyleTest", G_APPLICATION_NON_UNIQUE));
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_application_register(G_APPLICATION(application.get()), nullptr, &error)) << error->message;
    ui::followDesktopAppearanceWhenDue();

    server.route("/", schemePage);
    auto window = shownWindow();
    window->load(address("/"));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    // Both conditions must hold before absence means anything: the first page is in and the
    // desktop's look is being watched. The pause after it leaves time for a start that should not
    // happen.
    ASSERT_TRUE(runUntil([] { return ui::FirstPage::hasLoaded() && ui::ProcessState::get().lookWatched; }));
    runFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(ui::ProcessState::get().appearanceFacts) << "libhandy started on a light desktop";
    EXPECT_EQ(pageScheme(*window), "light");

    portal.setColorScheme(preferDark);
    ASSERT_TRUE(runUntil([&] { return gtkPrefersDark() && pageScheme(*window) == "dark"; })) << pageScheme(*window);
    EXPECT_TRUE(ui::ProcessState::get().appearanceFacts);
    // The loaded page may have taken the cover's place, so either the cover is dark or it is no
    // longer on screen.
    ASSERT_TRUE(runUntil([&] { return coverHasClass(*window, "dark") || !gtk_widget_get_mapped(window->cover().widget()); }));
}

// What libhandy complains of when someone else sets the prefer-dark setting.
int handyWarnings = 0;

// Counts only messages that mention prefer-dark. While it is installed it takes the place of the
// default handler for libhandy's warnings, so other warnings in that domain are not printed.
void countHandyWarning(const char*, GLogLevelFlags, const char* message, gpointer)
{
    if (g_strstr_len(message, -1, "prefer-dark"))
        ++handyWarnings;
}

TEST_F(DarkStyle, TheGtkPreferDarkSettingStaysDarkWhateverTheDesktopPrefers)
{
    SettingsPortal portal(preferLight);
    ASSERT_TRUE(portal.isServing());
    // As a settings.ini with gtk-application-prefer-dark-theme=true sets it.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    // The handler goes in before following starts, so that a complaint made while libhandy starts
    // is counted too.
    const guint handler = g_log_set_handler("Handy", G_LOG_LEVEL_WARNING, countHandyWarning, nullptr);
    ui::followDesktopAppearance();
    EXPECT_EQ(hdy_style_manager_get_color_scheme(hdy_style_manager_get_default()), HDY_COLOR_SCHEME_FORCE_DARK);
    EXPECT_TRUE(gtkPrefersDark());

    server.route("/", schemePage);
    auto window = openPage("/");
    EXPECT_EQ(pageScheme(*window), "dark");
    // Light is announced once more and given time to act. Both the toolkit and the page must stay
    // dark, because the user's own setting outranks the desktop.
    portal.setColorScheme(preferLight);
    runFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(gtkPrefersDark());
    EXPECT_EQ(pageScheme(*window), "dark");
    g_log_remove_handler("Handy", handler);
    EXPECT_EQ(handyWarnings, 0);
}

TEST_F(DarkStyle, GtkThemeDecidesTheSchemeAlone)
{
    struct Case {
        const char* theme;
        unsigned desktop;
        HdyColorScheme scheme;
        bool dark;
    };
    // One process starts libhandy once; the rule's table is in the core's tests.
    const Case c { "Adwaita:dark", preferLight, HDY_COLOR_SCHEME_FORCE_DARK, true };
    ScopedEnvironment environment;
    environment.set("GTK_THEME", c.theme);
    SettingsPortal portal(c.desktop);
    ASSERT_TRUE(portal.isServing());
    ui::followDesktopAppearance();
    EXPECT_EQ(hdy_style_manager_get_color_scheme(hdy_style_manager_get_default()), c.scheme);
    EXPECT_EQ(gtkPrefersDark(), c.dark);
    // Corvala's own answer must agree with GTK's setting, or its parts would be drawn in different
    // styles.
    EXPECT_EQ(ui::prefersDarkAppearance(), c.dark);
    server.route("/", schemePage);
    auto window = openPage("/");
    EXPECT_EQ(pageScheme(*window), "dark");
}

} // namespace
