#include "core/server/TimeZone.h"

#include <glib.h>

#include <cstring>

namespace corvala {

namespace {

// A time-zone database name: parts made of the characters such names use,
// each between single slashes (no empty part, no "." or ".." part), and
// present in the system's zone database.
bool isZoneName(const std::string& name)
{
    bool partBegins = true;
    for (char c : name) {
        if (c == '/') {
            if (partBegins)
                return false;
            partBegins = true;
        } else if (g_ascii_isalnum(c) || c == '_' || c == '-' || c == '+') {
            partBegins = false;
        } else {
            return false;
        }
    }
    // Nothing, or a slash at the end.
    if (partBegins)
        return false;
    // Without a zone database on this system the name is taken on trust.
    if (!g_file_test("/usr/share/zoneinfo", G_FILE_TEST_IS_DIR))
        return true;
    return g_file_test(("/usr/share/zoneinfo/" + name).c_str(), G_FILE_TEST_IS_REGULAR);
}

} // namespace

std::string zoneNameFrom(std::string text)
{
    while (!text.empty() && g_ascii_isspace(text.back()))
        text.pop_back();
    if (!text.empty() && text.front() == ':')
        text.erase(0, 1);
    const std::string marker = "zoneinfo/";
    if (const auto at = text.rfind(marker); at != std::string::npos)
        text.erase(0, at + marker.size());
    // The "posix/" and "right/" trees carry the same names (and links into
    // each other: the name is the one inside them all).
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* prefix : { "posix/", "right/" }) {
            if (text.rfind(prefix, 0) == 0) {
                text.erase(0, std::strlen(prefix));
                stripped = true;
            }
        }
    }
    return isZoneName(text) ? text : std::string();
}

std::string timeZoneIdentifier()
{
    g_autoptr(GTimeZone) local = g_time_zone_new_local();
    if (local) {
        std::string name = zoneNameFrom(g_time_zone_get_identifier(local));
        if (!name.empty())
            return name;
    }
    g_autofree char* configured = nullptr;
    if (g_file_get_contents("/etc/timezone", &configured, nullptr, nullptr)) {
        std::string name = zoneNameFrom(configured);
        if (!name.empty())
            return name;
    }
    g_autofree char* link = g_file_read_link("/etc/localtime", nullptr);
    if (link) {
        std::string name = zoneNameFrom(link);
        if (!name.empty())
            return name;
    }
    return "UTC";
}

} // namespace corvala
