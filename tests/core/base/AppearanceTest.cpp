#include "core/base/Appearance.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace corvala::Appearance;

namespace {

struct SchemeCase {
    const char* name;
    Facts facts;
    ColorScheme expected;
};

void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

class AppearanceScheme : public ::testing::TestWithParam<SchemeCase> { };

TEST_P(AppearanceScheme, FollowsTheDesktopUnlessTheUserChoseOtherwise)
{
    EXPECT_EQ(colorScheme(GetParam().facts), GetParam().expected);
}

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

} // namespace
