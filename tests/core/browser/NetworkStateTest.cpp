/*
 * Checks how changes set on a SetNetwork reach those watching it. watch() returns an owned handle,
 * and resetting that handle ends its calls; the tests drop handles between two changes, in the
 * middle of one and after the network itself is gone.
 */
#include "core/browser/NetworkState.h"
#include "tests/support/SetNetwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvala;

namespace {

TEST(NetworkState, EachWatchHearsTheChangesWhileItIsHeld)
{
    corvala::testing::SetNetwork network;
    std::vector<bool> first;
    std::vector<bool> second;
    auto one = network.watch([&](bool available) { first.push_back(available); });
    auto two = network.watch([&](bool available) { second.push_back(available); });
    network.set(false);
    one.reset();
    network.set(true);
    EXPECT_EQ(first, std::vector<bool> { false });
    EXPECT_EQ(second, (std::vector<bool> { false, true }));
}

TEST(NetworkState, AWatchDroppedDuringAChangeIsSafeAndHearsNoMore)
{
    corvala::testing::SetNetwork network;
    std::unique_ptr<NetworkState::Watch> own;
    std::unique_ptr<NetworkState::Watch> later;
    std::unique_ptr<NetworkState::Watch> taken;
    int ownCalls = 0;
    int laterCalls = 0;
    int takenCalls = 0;
    // The first drops itself and the one after it, and takes a new one, as a
    // window does when it tries again.
    own = network.watch([&](bool) {
        ++ownCalls;
        // Destroys the watch whose callback is still running. The lines below go on using the
        // captured references, so the callback must stay alive until it returns.
        own.reset();
        later.reset();
        taken = network.watch([&](bool) { ++takenCalls; });
    });
    later = network.watch([&](bool) { ++laterCalls; });
    network.set(true);
    EXPECT_EQ(ownCalls, 1);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(takenCalls, 0) << "a watch taken during a change hears the next one";
    network.set(false);
    EXPECT_EQ(ownCalls, 1);
    EXPECT_EQ(takenCalls, 1);
}

TEST(NetworkState, AWatchMayOutliveItsState)
{
    int calls = 0;
    auto network = std::make_unique<corvala::testing::SetNetwork>();
    auto watch = network->watch([&](bool) { ++calls; });
    // The network goes first on purpose: the watch's destructor must then cope with having nothing
    // left to unregister from.
    network.reset();
    watch.reset();
    EXPECT_EQ(calls, 0);
}

} // namespace
