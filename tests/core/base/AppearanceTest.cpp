/*
 * Tables for the decisions about light, dark and high-contrast looks. Theme names and settings,
 * gathered in Facts, give a color scheme; the portal's answers give a DesktopLook; and
 * startsStyleManager weighs both, together with whether the look is watched and the first page has
 * loaded. The inputs are plain values in the rows, so a decision can be tested without changing
 * the desktop's settings.
 */
#include "core/base/Appearance.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace corvala::Appearance;

namespace {

struct SchemeCase {
    const char* name;
    // In order: the theme forced through GTK_THEME (empty if none), the desktop's theme name, and
    // the prefer-dark setting.
    Facts facts;
    ColorScheme expected;
};

// Has to stay in the namespace of SchemeCase, where GoogleTest's lookup finds it; failures then
// show the row's name.
void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

class AppearanceScheme : public ::testing::TestWithParam<SchemeCase> { };

TEST_P(AppearanceScheme, FollowsTheDesktopUnlessTheUserChoseOtherwise)
{
    EXPECT_EQ(colorScheme(GetParam().facts), GetParam().expected);
}

// A forced theme is decisive: "Adwaita" gives Light even with prefer-dark set. Without one, the
// setting or a dark theme name gives Dark, and otherwise the desktop is followed; no row reaches
// Light without a forced theme. The names become part of the test names, so they must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, AppearanceScheme,
    ::testing::Values(SchemeCase { "NothingChosen", { "", "Adwaita", false }, ColorScheme::FollowDesktop },
        SchemeCase { "NoThemeKnown", { "", "", false }, ColorScheme::FollowDesktop },
        SchemeCase { "PreferDarkSetting", { "", "Adwaita", true }, ColorScheme::Dark },
        SchemeCase { "DarkDesktopTheme", { "", "Adwaita-dark", false }, ColorScheme::Dark },
        SchemeCase { "DarkDesktopThemeCapitalised", { "", "Arc-Dark", false }, ColorScheme::Dark },
        SchemeCase { "ForcedDark", { "Adwaita:dark", "Adwaita", false }, ColorScheme::Dark },
        SchemeCase { "ForcedDarkThemeName", { "Adwaita-dark", "Adwaita", false }, ColorScheme::Dark },
        // GTK draws its widgets in the forced theme whatever the settings say.
        SchemeCase { "ForcedLightBeatsPreferDark", { "Adwaita", "Adwaita", true }, ColorScheme::Light },
        SchemeCase { "ForcedLightBeatsADarkDesktopTheme", { "Adwaita", "Adwaita-dark", false }, ColorScheme::Light },
        SchemeCase { "ForcedDarkBeatsALightDesktop", { "HighContrast:dark", "HighContrast", false }, ColorScheme::Dark }),
    [](const auto& row) { return std::string(row.param.name); });

// The ending decides, after a colon or a hyphen and also capitalised: "Materia-Dark" is dark,
// while "Adwaita-darker" and "dark-Adwaita" are not. HighContrastInverse is dark without such an
// ending.
TEST(AppearanceThemeName, NamesADarkVariantOnlyAtItsEnd)
{
    struct Case {
        const char* name;
        bool dark;
    };
    for (const Case& c :
        { Case { "Adwaita:dark", true }, Case { "Adwaita-dark", true }, Case { "Materia-Dark", true }, Case { "Adwaita", false },
            Case { "", false }, Case { "Darkness", false }, Case { "dark-Adwaita", false }, Case { "Adwaita:light", false },
            Case { "Adwaita-darker", false }, Case { "HighContrastInverse", true }, Case { "HighContrast", false } })
        EXPECT_EQ(isDarkThemeName(c.name), c.dark) << c.name;
}

// The name has to begin with HighContrast, so "MyHighContrast" does not match; the ":dark" variant
// does. Being dark is not enough, as "Adwaita-dark" shows.
TEST(AppearanceThemeName, KnowsGtksHighContrastThemes)
{
    struct Case {
        const char* name;
        bool highContrast;
    };
    for (const Case& c : { Case { "HighContrast", true }, Case { "HighContrastInverse", true }, Case { "HighContrast:dark", true },
             Case { "Adwaita", false }, Case { "Adwaita-dark", false }, Case { "", false }, Case { "MyHighContrast", false } })
        EXPECT_EQ(isHighContrastThemeName(c.name), c.highContrast) << c.name;
}

TEST(AppearanceDesktopLook, ReadsThePortalsAnswerAsLibhandyDoes)
{
    struct Case {
        const char* name;
        // An empty optional means the key gave no answer, which differs from 0, an answer that
        // states no preference.
        std::optional<unsigned> freedesktop;
        std::optional<std::string> gnome;
        bool highContrast;
        DesktopLook expected;
    };
    // Of the freedesktop numbers tried, 1 alone means dark; 0, 2 and the unknown 7 count as light.
    // GNOME's string matters where the number is missing: 2 with "prefer-dark" stays Light. High
    // contrast outweighs a light answer, so 2 with high contrast gives DarkOrHighContrast.
    for (const Case& c : {
             Case { "no preference", 0u, std::nullopt, false, DesktopLook::Light },
             Case { "dark", 1u, std::nullopt, false, DesktopLook::DarkOrHighContrast },
             Case { "light", 2u, std::nullopt, false, DesktopLook::Light },
             Case { "a value of a later version", 7u, std::nullopt, false, DesktopLook::Light },
             Case { "the freedesktop key outranks GNOME's", 2u, "prefer-dark", false, DesktopLook::Light },
             Case { "GNOME's where the freedesktop key is missing", std::nullopt, "prefer-dark", false, DesktopLook::DarkOrHighContrast },
             Case { "GNOME's light", std::nullopt, "prefer-light", false, DesktopLook::Light },
             Case { "GNOME's default", std::nullopt, "default", false, DesktopLook::Light },
             Case { "nothing answered", std::nullopt, std::nullopt, false, DesktopLook::Light },
             Case { "high contrast on a light desktop", 2u, std::nullopt, true, DesktopLook::DarkOrHighContrast },
             Case { "high contrast alone", std::nullopt, std::nullopt, true, DesktopLook::DarkOrHighContrast },
         })
        EXPECT_EQ(desktopLook(c.freedesktop, c.gnome, c.highContrast), c.expected) << c.name;
}

// Three things can start the manager: the facts, a dark or high-contrast look, or the first page
// having loaded while the look is not watched.
TEST(AppearanceStyleManager, StartsAtOnceOnlyForADarkLookAndOnALightDesktopWaitsForAChangeOrThePage)
{
    // Facts that give no reason to start, so the rows using them turn on the look, the watch and
    // the page.
    const Facts plain { "", "Adwaita", false };
    struct Case {
        const char* name;
        Facts facts;
        DesktopLook look;
        bool lookWatched;
        bool firstPageLoaded;
        bool startsNow;
    };
    // On a light desktop a loaded page starts the manager if nobody watches the look; if it is
    // watched, the page does not, but a turn to DarkOrHighContrast does. A pending answer behaves
    // like an unwatched light one. Facts can start it before the page and before any answer, and a
    // forced theme does so even when it is light, as in the GTK_THEME row.
    for (const Case& c : {
             Case { "light, unwatched, before the page", plain, DesktopLook::Light, false, false, false },
             Case { "light, unwatched, once the page is there", plain, DesktopLook::Light, false, true, true },
             Case { "light and watched, before the page", plain, DesktopLook::Light, true, false, false },
             Case { "light and watched, once the page is there", plain, DesktopLook::Light, true, true, false },
             Case { "the answer still to come, before the page", plain, DesktopLook::Pending, false, false, false },
             Case { "the answer still to come, once the page is there", plain, DesktopLook::Pending, false, true, true },
             Case { "a dark desktop, before the page", plain, DesktopLook::DarkOrHighContrast, false, false, true },
             Case { "a watched desktop turned dark", plain, DesktopLook::DarkOrHighContrast, true, true, true },
             Case { "GTK_THEME", { "Adwaita", "Adwaita", false }, DesktopLook::Pending, false, false, true },
             Case { "a dark GTK theme", { "", "Adwaita-dark", false }, DesktopLook::Pending, false, false, true },
             Case { "a dark GTK theme on a watched light desktop", { "", "Adwaita-dark", false }, DesktopLook::Light, true, true, true },
             Case { "the prefer-dark setting", { "", "Adwaita", true }, DesktopLook::Light, true, false, true },
             Case { "a high-contrast GTK theme", { "", "HighContrast", false }, DesktopLook::Light, true, false, true },
         })
        EXPECT_EQ(startsStyleManager(c.facts, c.look, c.lookWatched, c.firstPageLoaded), c.startsNow) << c.name;
}

} // namespace
