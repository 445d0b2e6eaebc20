/*
 * Turns theme names and the desktop's answers into a light or dark choice, and decides from it
 * when the style manager starts. Each function works only from its arguments and keeps nothing
 * between calls, so a changed look or a loaded page counts only when the caller asks again.
 */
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
    // A forced name that is not dark answers Light even with preferDarkSetting on.
    if (!facts.forcedTheme.empty())
        return isDarkThemeName(facts.forcedTheme) ? ColorScheme::Dark : ColorScheme::Light;
    if (facts.preferDarkSetting || isDarkThemeName(facts.desktopTheme))
        return ColorScheme::Dark;
    return ColorScheme::FollowDesktop;
}

DesktopLook desktopLook(std::optional<unsigned> freedesktopScheme, std::optional<std::string> gnomeScheme, bool highContrast)
{
    if (highContrast)
        return DesktopLook::DarkOrHighContrast;
    // Any value here settles it: 0 gives Light even if gnomeScheme is "prefer-dark".
    if (freedesktopScheme)
        return *freedesktopScheme == 1 ? DesktopLook::DarkOrHighContrast : DesktopLook::Light;
    return gnomeScheme == "prefer-dark" ? DesktopLook::DarkOrHighContrast : DesktopLook::Light;
}

bool startsStyleManager(const Facts& facts, DesktopLook look, bool lookWatched, bool firstPageLoaded)
{
    if (colorScheme(facts) != ColorScheme::FollowDesktop || isHighContrastThemeName(facts.desktopTheme))
        return true;
    switch (look) {
    case DesktopLook::DarkOrHighContrast:
        return true;
    case DesktopLook::Light:
        // Stays false even after the first page has loaded.
        if (lookWatched)
            return false;
        break;
    case DesktopLook::Pending:
        break;
    }
    return firstPageLoaded;
}

} // namespace corvala::Appearance
