/*
 * Checks who keeps a GObject alive and who may still be called about it. The weak pointer tests
 * move one watcher from an object that dies to one that lives on, looking at what lock() gives
 * after each step. The signal tests end the listener before the action, then the action before the
 * listener, since the connections must cope with either order.
 */
#include "core/base/GObjectPtr.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <memory>

using corvala::GObjectPtr;
using corvala::GObjectWeakPtr;
using corvala::SignalConnections;

namespace {

GObjectPtr<GObject> plainObject()
{
    // g_object_new() returns a reference the caller owns; adopt() takes that one over, so the
    // count starts at 1.
    return GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
}

// Counts, outside itself, the activations it hears; the handler gets the
// listener as its data.
struct Listener {
    explicit Listener(int& count)
        : heard(count)
    {
    }
    // A reference, so the count can still be read once the listener is gone.
    int& heard;
    SignalConnections connections { this };

    static void activated(GSimpleAction*, GVariant*, gpointer data) { ++static_cast<Listener*>(data)->heard; }
};

} // namespace

TEST(GObjectWeakPtr, NamesItsObjectOnlyWhileItLivesAndKeepsNothingAlive)
{
    GObjectWeakPtr<GObject> empty;
    EXPECT_FALSE(empty.lock());

    auto first = plainObject();
    GObjectWeakPtr<GObject> watched(first.get());
    EXPECT_EQ(watched.lock().get(), first.get());
    first.reset();
    EXPECT_FALSE(watched.lock());

    auto second = plainObject();
    watched.reset(second.get());
    EXPECT_EQ(watched.lock().get(), second.get());
    watched.reset();
    EXPECT_FALSE(watched.lock());
    // Neither the watcher nor the pointers lock() returned may leave a reference behind: second
    // holds the one that remains.
    EXPECT_EQ(second.get()->ref_count, 1u);
}

TEST(SignalConnections, GoWithTheirOwnerAndOutliveAnInstanceThatGoesFirst)
{
    auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("act", nullptr));
    int heard = 0;
    auto listener = std::make_unique<Listener>(heard);
    listener->connections.connect(action.get(), "activate", Listener::activated);
    g_action_activate(G_ACTION(action.get()), nullptr);
    EXPECT_EQ(heard, 1);

    // The owner goes first: nothing reaches it afterwards.
    listener.reset();
    g_action_activate(G_ACTION(action.get()), nullptr);
    EXPECT_EQ(heard, 1);

    // The instance goes first: the owner's end touches it no more.
    int heardLater = 0;
    auto other = std::make_unique<Listener>(heardLater);
    other->connections.connect(action.get(), "activate", Listener::activated);
    action.reset();
    other->connections.disconnectAll();
    other.reset();
    EXPECT_EQ(heardLater, 0);
}
