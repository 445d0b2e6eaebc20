#include "ui/base/SystemNetwork.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvala::ui {
namespace {

using testing::runUntil;

// The monitor's own change, as GIO emits it when the system's network changes.
void monitorSays(bool available)
{
    g_signal_emit_by_name(g_network_monitor_get_default(), "network-changed", available ? TRUE : FALSE);
}

TEST(SystemNetwork, TellsTheMonitorsChangesToItsWatchesUntilTheyAreDropped)
{
    auto network = SystemNetwork::create();
    std::vector<bool> heard;
    auto watch = network->watch([&](bool available) { heard.push_back(available); });
    // The monitor is made on a worker thread: its changes reach the watch
    // once the network has it.
    ASSERT_TRUE(runUntil([&] {
        monitorSays(false);
        return !heard.empty();
    }));
    EXPECT_EQ(heard.back(), false);
    EXPECT_EQ(network->isAvailable(), static_cast<bool>(g_network_monitor_get_network_available(g_network_monitor_get_default())));
    monitorSays(true);
    EXPECT_EQ(heard.back(), true);

    const auto count = heard.size();
    watch.reset();
    monitorSays(false);
    EXPECT_EQ(heard.size(), count);

    // A network that has gone leaves no handler behind on GIO's monitor,
    // which outlives it.
    watch = network->watch([&](bool available) { heard.push_back(available); });
    network.reset();
    monitorSays(true);
    EXPECT_EQ(heard.size(), count);
}

} // namespace
} // namespace corvala::ui
