#pragma once

// How the user's time zone is named for the launcher, as one table for both
// sides: Corvala's zoneNameFrom (tests/core/server) makes the name from what
// TZ, /etc/timezone or the /etc/localtime link says, and the launcher's
// knownTimeZone (tests/demo) takes every name it makes as it is and refuses,
// as UTC, every text it names no zone from. Were they to differ, the launcher
// would run the database and the application in UTC while Corvala had named
// the user's zone, or in a zone Corvala had refused.

#include <string>
#include <vector>

namespace corvala::testing {

struct TimeZoneCase {
    const char* name;
    // What the system says.
    std::string text;
    // The zone passed to the launcher; empty when the text names none.
    std::string zone;
};

inline const std::vector<TimeZoneCase>& timeZoneCases()
{
    static const std::vector<TimeZoneCase> cases {
        { "ZoneName", "Europe/Paris", "Europe/Paris" },
        { "ThreeParts", "America/Argentina/Buenos_Aires", "America/Argentina/Buenos_Aires" },
        { "SignInTheName", "Etc/GMT+5", "Etc/GMT+5" },
        { "HyphenInTheName", "America/Port-au-Prince", "America/Port-au-Prince" },
        { "OnePart", "UTC", "UTC" },
        { "OlderName", "US/Eastern", "US/Eastern" },
        { "ColonFirst", ":Asia/Tokyo", "Asia/Tokyo" },
        { "AbsolutePath", "/usr/share/zoneinfo/America/New_York", "America/New_York" },
        { "RelativeLink", "../usr/share/zoneinfo/Europe/Berlin", "Europe/Berlin" },
        { "PosixTree", "/usr/share/zoneinfo/posix/Europe/Rome", "Europe/Rome" },
        { "RightTree", "right/Australia/Sydney", "Australia/Sydney" },
        { "TreeInATree", "/usr/share/zoneinfo/posix/right/posix/Asia/Kolkata", "Asia/Kolkata" },
        { "LineFeedAfter", "Europe/Lisbon\n", "Europe/Lisbon" },
        { "UnknownName", "Nowhere/Atlantis", "" },
        { "PosixRule", "CET-1CEST,M3.5.0", "" },
        { "ClimbsOut", "../../etc/passwd", "" },
        { "ClimbsOutAndBack", "Europe/../Europe/Paris", "" },
        { "EmptyPart", "Europe//Paris", "" },
        { "SlashAtTheEnd", "Europe/Paris/", "" },
        { "AFolder", "Europe", "" },
        { "Quote", "Europe/Paris'", "" },
        { "Space", "Europe/Paris x", "" },
        { "Nothing", "", "" },
    };
    return cases;
}

} // namespace corvala::testing
