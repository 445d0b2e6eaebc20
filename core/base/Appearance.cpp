#include "core/base/Appearance.h"

namespace corvala::Appearance {

bool isDarkThemeName(std::string_view name)
{
    return name.ends_with(":dark") || name.ends_with("-dark") || name.ends_with("-Dark") || name.starts_with("HighContrastInverse");
}

bool isHighContrastThemeName(std::string_view name)
{
    return name.starts_with("HighContrast");
}

ColorScheme colorScheme(const Facts& facts)
{
    if (!facts.forcedTheme.empty())
        return isDarkThemeName(facts.forcedTheme) ? ColorScheme::Dark : ColorScheme::Light;
    if (facts.preferDarkSetting || isDarkThemeName(facts.desktopTheme))
        return ColorScheme::Dark;
    return ColorScheme::FollowDesktop;
}

} // namespace corvala::Appearance
