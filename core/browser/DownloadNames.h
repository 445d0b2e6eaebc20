#pragma once

#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Where a download goes: a free name in the download folder, chosen by an
// existence test alone and never overwriting anything already there.
namespace corvala::DownloadNames {

// The name used when a download suggests none (or none that is usable).
std::string emptyName();

// Longest file name, in bytes, that common Linux file systems accept.
inline constexpr std::size_t maximumNameBytes = 255;

// The engine writes a download to its destination's name with this suffix
// and renames it when it is complete, so a destination's name must leave
// room for it.
inline constexpr std::string_view engineSuffix = ".wkdownload";
inline constexpr std::size_t longestDestinationBytes = maximumNameBytes - engineSuffix.size();
// A safe name leaves room for the " 2" of its first numbered form too.
inline constexpr std::size_t longestSafeNameBytes = longestDestinationBytes - 2;

// The file the engine writes while the download runs.
std::filesystem::path temporaryFile(const std::filesystem::path& destination);

// The suggested name reduced to one plain file name: only its last path
// component, without NUL, control characters or leading dots, valid UTF-8 and
// at most longestSafeNameBytes long, its extension kept when it is cut. "."
// and ".." and whatever reduces to nothing
// give emptyName(). The result never names anything outside the folder it is
// appended to.
std::string safeName(std::string_view suggested);

// A name split the way file managers show it: the base name and the last
// extension without its dot ("report.pdf" -> "report" and "pdf"). A final
// compression suffix (.gz, .bz2, .xz, .zst, .Z) keeps the extension before it
// ("archive.tar.gz" -> "archive" and "tar.gz"). A name with no dot, or whose
// only dot is the last character, has no extension.
struct SplitName {
    std::string base;
    std::string extension;
};
SplitName split(std::string_view name);
// Whether an extension (without its dot) only says how the file is compressed.
bool isCompressionSuffix(std::string_view extension);

// "base n.ext", or "base n" without an extension, with the base shortened at a
// character boundary so that the whole stays within longestDestinationBytes.
std::string numberedName(const SplitName& name, std::int64_t number);

// Whether anything (file, folder, link, even a dangling one) exists at the path.
using Exists = std::function<bool(const std::filesystem::path&)>;
bool existsOnDisk(const std::filesystem::path& path);

// The first free destination for the suggestion in the folder: the safe name
// itself, then its numbered forms from 2 on.
std::filesystem::path chooseDestination(
    const std::filesystem::path& folder, std::string_view suggested, const Exists& exists = existsOnDisk);

// The configured download directory, else "Downloads" in the home folder.
std::filesystem::path downloadFolderLocation(const char* configured, const std::filesystem::path& home);
// Makes the folder and its missing parents with mode 0700; an existing folder
// is left as it is.
Result<std::filesystem::path> makeFolder(const std::filesystem::path& folder);

// The user's download folder (the XDG download directory, else ~/Downloads),
// made with mode 0700 when it does not exist yet.
Result<std::filesystem::path> downloadFolder();

} // namespace corvala::DownloadNames
