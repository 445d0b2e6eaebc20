#pragma once

#include <filesystem>

// The user's data is nobody else's: the data folder, the website data (which
// holds the cookies, and with them every kept sign-in) and the web cache are
// private, whether Corvala made them or found them from an earlier version, a
// restored backup or a changed umask.
namespace corvala::PrivateFolders {

// Makes the folder (and any missing parents) with mode 0700, and brings a
// folder that already exists back to 0700. A link is neither followed nor
// changed: what it points at is not the user's private folder by our making.
// Answers whether the folder is a private folder of this user afterwards.
bool ensure(const std::filesystem::path& folder);

// Brings the folder's own entries back to private modes: folders 0700, files
// 0600, links untouched. WebKit makes its storage folders 0755 and its
// databases 0644; inside a private folder nobody else reaches them, but a
// folder that was once open should not stay so.
void tightenEntries(const std::filesystem::path& folder);

// Creates the file empty with mode 0600 if it is missing, or brings it back
// to 0600. An empty file is an empty SQLite database, so the cookie store can
// be made before WebKit opens it, and the journal files SQLite makes beside
// it take its mode.
void ensureFile(const std::filesystem::path& file);

// All of the above for Corvala's own folders: the data folder, the website
// data with its cookie file, and the web cache. Called at start, before the
// web engine opens any of them.
void secureUserData();

} // namespace corvala::PrivateFolders
