#include "core/server/TimeZone.h"
#include "tests/core/server/TimeZoneCases.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvala {
namespace {

using testing::ScopedEnvironment;

TEST(TimeZone, IdentifierIsAZoneDatabaseName)
{
    struct Row {
        const char* tz;
        const char* expected; // nullptr: the system's own zone
    };
    ScopedEnvironment environment;
    for (const Row& row : { Row { "Europe/Paris", "Europe/Paris" }, Row { ":Asia/Tokyo", "Asia/Tokyo" },
             Row { "/usr/share/zoneinfo/America/New_York", "America/New_York" }, Row { "Nowhere/Atlantis", nullptr },
             Row { "CET-1CEST,M3.5.0", nullptr } }) {
        environment.set("TZ", row.tz);
        const std::string name = timeZoneIdentifier();
        if (row.expected)
            EXPECT_EQ(name, row.expected) << row.tz;
        else
            EXPECT_TRUE(name == "UTC" || std::filesystem::is_regular_file("/usr/share/zoneinfo/" + name)) << row.tz << " gave " << name;
    }
}

// The launcher takes these names as they are (tests/demo).
TEST(TimeZone, NameIsTheOneTheLauncherTakes)
{
    for (const auto& row : testing::timeZoneCases())
        EXPECT_EQ(zoneNameFrom(row.text), row.zone) << row.name;
}

} // namespace
} // namespace corvala
