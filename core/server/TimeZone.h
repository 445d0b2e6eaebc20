#pragma once

#include <string>

namespace corvala {

// The user's time zone as a time-zone database name (such as "Europe/Paris"),
// as passed to the launcher: from TZ, then /etc/timezone, then the
// /etc/localtime link; "UTC" when none of them names a zone.
std::string timeZoneIdentifier();

// "Europe/Paris" from ":Europe/Paris", "/usr/share/zoneinfo/Europe/Paris" or
// "../usr/share/zoneinfo/Europe/Paris" (the usual /etc/localtime link); empty
// when the text names no zone of the system's zone database.
std::string zoneNameFrom(std::string text);

} // namespace corvala
