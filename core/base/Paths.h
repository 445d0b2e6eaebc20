#pragma once

#include <filesystem>
#include <vector>

// Every file-system location the application uses. Nothing here creates a
// folder or writes a file.
namespace corvala::Paths {

// The read-only resource folder: <executable's folder>/../share/corvala.
std::filesystem::path resources();
std::filesystem::path app(); // resources/app
std::filesystem::path php(); // resources/php/php
std::filesystem::path postgres(); // resources/postgres/bin
// The per-user data folder: $XDG_DATA_HOME/Corvala (~/.local/share/Corvala).
std::filesystem::path data();
std::filesystem::path logs(); // data/logs
std::filesystem::path backups(); // data/backups
std::filesystem::path settings(); // data/settings.env
std::filesystem::path webData(); // data/web: the website data and cookies
// The web cache: $XDG_CACHE_HOME/Corvala/web (~/.cache/Corvala/web).
std::filesystem::path webCache();
// The user defaults: $XDG_CONFIG_HOME/Corvala/defaults.ini (~/.config/Corvala/defaults.ini).
std::filesystem::path userDefaults();
// The administrator's defaults: Corvala/defaults.ini in each of the system's
// configuration folders ($XDG_CONFIG_DIRS, /etc/xdg), the first one first.
std::vector<std::filesystem::path> systemDefaults();
// Whether anything exists at app/bin/desktop.php; looked at afresh each time.
bool carriesApp();

// Tests place a package and the user's folders of their own. This replaces the
// roots that the members above are computed from: the resources and the
// user's XDG data home, and with it the config and cache homes, which become
// dataHome/config and dataHome/cache. It is not thread-safe and is never
// called by the product.
void overrideRootsForTesting(const std::filesystem::path& resources, const std::filesystem::path& dataHome);

} // namespace corvala::Paths
