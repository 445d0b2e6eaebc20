#pragma once

// Which texts of PORT in settings.env are a port the web server may use, as
// one table for both readers: Corvala's SettingsModel::portNumber
// (tests/core/settings), which refuses a save, and the launcher's
// Settings::portNumber (tests/demo), which refuses a start. Were they to
// differ, the form would save a port that the launcher then refuses, or the
// other way round. An empty PORT is not in the table: the launcher reads it
// as its default port before this rule, and the form refuses it.

#include <optional>
#include <string>
#include <vector>

namespace corvala::testing {

struct PortCase {
    const char* name;
    std::string text;
    std::optional<int> number;
};

inline const std::vector<PortCase>& portCases()
{
    static const std::vector<PortCase> cases {
        { "Lowest", "1024", 1024 },
        { "Highest", "65535", 65535 },
        { "BelowTheRange", "1023", std::nullopt },
        { "AboveTheRange", "65536", std::nullopt },
        { "PlusSign", "+8080", 8080 },
        { "Negative", "-8080", std::nullopt },
        { "LeadingZeros", "08080", 8080 },
        { "SpacesAround", " 8080 ", 8080 },
        { "InnerSpace", "80 80", std::nullopt },
        { "NotANumber", "http", std::nullopt },
        { "Fraction", "8080.5", std::nullopt },
        { "Huge", "99999999999999999999", std::nullopt },
    };
    return cases;
}

} // namespace corvala::testing
