// The launcher's time zone, through the same PHP code it runs.
#include "tests/core/server/TimeZoneCases.h"
#include "tests/demo/DemoSupport.h"

#include <gtest/gtest.h>

using namespace corvala::testing;
using namespace corvala::testing::demo;

// Corvala passes the zone it names, which the launcher keeps; a text it names
// none from never reaches the launcher, which would refuse it as well.
TEST(TimeZone, TheLauncherRunsInTheZoneCorvalaNames)
{
    const std::string library = (resources() / "app" / "lib" / "time-zone.php").string();
    for (const auto& row : timeZoneCases()) {
        const std::string given = row.zone.empty() ? row.text : row.zone;
        const auto answer = runPhp("require $argv[1]; echo json_encode(Corvala\\Demo\\knownTimeZone($argv[2]));", { library, given });
        EXPECT_EQ(answer, row.zone.empty() ? "UTC" : row.zone) << row.name << ": " << answer.dump();
    }
}
