#include "core/browser/DownloadNames.h"

#include "core/base/Translation.h"
#include "core/base/URL.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace corvala::DownloadNames {

namespace {

// The longest prefix of valid UTF-8 text that fits in the given bytes.
std::string_view cutAtCharacter(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

bool isControlByte(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// Valid UTF-8 without C1 control characters (U+0080 to U+009F, encoded as
// C2 80 to C2 9F), which terminals and some file managers interpret.
std::string validText(std::string_view text)
{
    g_autofree char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result;
    for (const char* p = valid; *p;) {
        const char* next = g_utf8_next_char(p);
        const gunichar c = g_utf8_get_char(p);
        if (!(c >= 0x80 && c <= 0x9F))
            result.append(p, next);
        p = next;
    }
    return result;
}

// An extension longer than this is not worth keeping when a name is cut: the
// base would shrink to almost nothing.
constexpr std::size_t longestKeptExtension = 64;

std::string capped(const std::string& name)
{
    if (name.size() <= longestSafeNameBytes)
        return name;
    const SplitName parts = split(name);
    if (!parts.extension.empty() && parts.extension.size() + 1 <= longestKeptExtension) {
        const std::size_t room = longestSafeNameBytes - parts.extension.size() - 1;
        return std::string(cutAtCharacter(parts.base, room)) + "." + parts.extension;
    }
    return std::string(cutAtCharacter(name, longestSafeNameBytes));
}

} // namespace

std::string emptyName()
{
    return tr("Corvala download");
}

std::string safeName(std::string_view suggested)
{
    std::string plain;
    plain.reserve(suggested.size());
    for (const char c : suggested) {
        if (!isControlByte(static_cast<unsigned char>(c)))
            plain.push_back(c);
    }

    // A trailing slash does not make the name empty: "folder/" names "folder".
    while (!plain.empty() && plain.back() == '/')
        plain.pop_back();
    if (const auto slash = plain.rfind('/'); slash != std::string::npos)
        plain.erase(0, slash + 1);

    std::string name = validText(plain);
    // Leading dots would hide the file, and "." and ".." are not names at all.
    name.erase(0, name.find_first_not_of('.'));
    if (name.empty())
        return emptyName();
    return capped(name);
}

bool isCompressionSuffix(std::string_view extension)
{
    // compress(1) writes an upper-case Z; a lower-case .z is another format.
    if (extension == "Z")
        return true;
    const std::string lower = asciiLower(extension);
    return lower == "gz" || lower == "bz2" || lower == "xz" || lower == "zst";
}

SplitName split(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return { std::string(name), {} };
    std::size_t cut = dot;
    // "item.sql.gz" is an SQL file that happens to be compressed: a number
    // between "sql" and "gz" would hide what it is, so the two stay together.
    if (isCompressionSuffix(name.substr(dot + 1)) && dot > 1) {
        const auto before = name.rfind('.', dot - 1);
        if (before != std::string_view::npos && before != 0 && before + 1 < dot)
            cut = before;
    }
    return { std::string(name.substr(0, cut)), std::string(name.substr(cut + 1)) };
}

std::string numberedName(const SplitName& name, std::int64_t number)
{
    const std::string numberPart = " " + std::to_string(number);
    if (name.extension.empty())
        return std::string(cutAtCharacter(name.base, longestDestinationBytes - numberPart.size())) + numberPart;
    const std::string suffix = numberPart + "." + name.extension;
    if (suffix.size() < longestDestinationBytes)
        return std::string(cutAtCharacter(name.base, longestDestinationBytes - suffix.size())) + suffix;
    // An extension too long to keep is cut like the rest of the name.
    return std::string(cutAtCharacter(name.base + "." + name.extension, longestDestinationBytes - numberPart.size())) + numberPart;
}

std::filesystem::path temporaryFile(const std::filesystem::path& destination)
{
    std::filesystem::path temporary = destination;
    temporary += engineSuffix;
    return temporary;
}

bool existsOnDisk(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // A path that cannot be examined is left to the download itself, which
    // refuses to overwrite anything.
    return !error && status.type() != std::filesystem::file_type::not_found;
}

std::filesystem::path chooseDestination(const std::filesystem::path& folder, std::string_view suggested, const Exists& exists)
{
    const std::string name = safeName(suggested);
    std::filesystem::path candidate = folder / name;
    const SplitName parts = split(name);
    for (std::int64_t number = 2; exists(candidate); ++number)
        candidate = folder / numberedName(parts, number);
    return candidate;
}

std::filesystem::path downloadFolderLocation(const char* configured, const std::filesystem::path& home)
{
    if (configured && *configured)
        return configured;
    return home / "Downloads";
}

Result<std::filesystem::path> makeFolder(const std::filesystem::path& folder)
{
    const std::string notAFolder = fill(tr("“{1}” is not a folder."), { folder.string() });
    if (g_file_test(folder.c_str(), G_FILE_TEST_EXISTS) && !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
        return Error { notAFolder };
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        const int code = errno;
        return Error { fill(tr("The folder “{1}” cannot be made: {2}."), { folder.string(), g_strerror(code) }) };
    }
    if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
        return Error { notAFolder };
    return folder;
}

Result<std::filesystem::path> downloadFolder()
{
    return makeFolder(downloadFolderLocation(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir()));
}

} // namespace corvala::DownloadNames
