// Property: whatever TZ, /etc/timezone or the /etc/localtime link says, the
// zone name passed to the launcher is empty or a zone database name: parts of
// letters, digits, "_", "-" and "+" between single slashes, so that it can
// neither leave the zone database's folder (it is looked up there) nor bring
// anything else into the launcher's command; a file of that folder when the
// system has one; and named again as itself.
#include "core/server/TimeZone.h"
#include "fuzz/FuzzCheck.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Written out again here so that the property does not lean on the code it checks.
bool hasTheShapeOfAZoneName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos)
        return false;
    for (char c : name) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '/' && c != '_' && c != '-' && c != '+')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = corvala::zoneNameFrom(text);
    if (name.empty())
        return 0;
    check(hasTheShapeOfAZoneName(name));
    if (g_file_test("/usr/share/zoneinfo", G_FILE_TEST_IS_DIR))
        check(g_file_test(("/usr/share/zoneinfo/" + name).c_str(), G_FILE_TEST_IS_REGULAR));
    check(corvala::zoneNameFrom(name) == name);
    return 0;
}
