/*
 * Tests tying C++ objects to a GObject's lifetime. attachOwner hands a unique_ptr to the object,
 * in a slot chosen by the owner's type; ownerOf looks into that slot and detachOwner empties it,
 * giving the owner back. attachWeak and attachedWeak do the like for a weak_ptr, which keeps
 * nothing alive. Destructors that write to a list or a flag show when an owner goes.
 */
#include "core/base/AttachedOwner.h"
#include "core/base/GObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using corvala::attachedWeak;
using corvala::attachOwner;
using corvala::attachWeak;
using corvala::detachOwner;
using corvala::GObjectPtr;
using corvala::ownerOf;

namespace {

// Tells in `deleted` which of them went, in order.
struct Owner {
    Owner(std::vector<std::string>& told, std::string called)
        : deleted(told)
        , name(std::move(called))
    {
    }
    ~Owner() { deleted.push_back(name); }
    // A reference, so the list must outlive the owner; the tests therefore declare it before the
    // object.
    std::vector<std::string>& deleted;
    std::string name;
};

// The same shape as Owner under another name: a slot of its own.
struct OtherOwner : Owner {
    using Owner::Owner;
};

// Adopting takes over the reference that g_object_new returns. The pointer then holds the sole
// one, and reset() in the tests destroys the object.
GObjectPtr<GObject> plainObject()
{
    return GObjectPtr<GObject>::adopt(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr)));
}

} // namespace

TEST(AttachedOwner, IsDeletedWithItsObjectOrWhenAnotherOfItsTypeTakesItsPlace)
{
    std::vector<std::string> deleted;
    auto object = plainObject();
    attachOwner(object.get(), std::make_unique<Owner>(deleted, "first"));
    attachOwner(object.get(), std::make_unique<OtherOwner>(deleted, "other"));
    EXPECT_EQ(ownerOf<Owner>(object.get())->name, "first");
    EXPECT_EQ(ownerOf<OtherOwner>(object.get())->name, "other");

    // Replacing deletes the previous Owner at once, while the object lives on, and leaves the
    // OtherOwner slot alone.
    attachOwner(object.get(), std::make_unique<Owner>(deleted, "second"));
    EXPECT_EQ(deleted, std::vector<std::string> { "first" });
    EXPECT_EQ(ownerOf<Owner>(object.get())->name, "second");

    object.reset();
    // Three entries mean that none was deleted twice. The order of "second" and "other" is left
    // open, as it is no part of the rule.
    EXPECT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0], "first");
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "second"), deleted.end());
    EXPECT_NE(std::find(deleted.begin(), deleted.end(), "other"), deleted.end());
}

TEST(AttachedOwner, IsHandedBackUndeletedOrDroppedOnRequest)
{
    std::vector<std::string> deleted;
    auto object = plainObject();
    // A null object and an empty slot both answer null, so callers need no check beforehand.
    EXPECT_EQ(ownerOf<Owner>(nullptr), nullptr);
    EXPECT_EQ(ownerOf<Owner>(object.get()), nullptr);
    EXPECT_EQ(detachOwner<Owner>(object.get()), nullptr);

    attachOwner(object.get(), std::make_unique<Owner>(deleted, "taken"));
    // The caller now owns it, so "taken" does not appear in the list for the rest of the test,
    // even after the object is gone.
    auto taken = detachOwner<Owner>(object.get());
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "taken");
    EXPECT_EQ(ownerOf<Owner>(object.get()), nullptr);

    attachOwner(object.get(), std::make_unique<Owner>(deleted, "dropped"));
    // Attaching an empty pointer clears the slot and deletes the owner that was there.
    attachOwner(object.get(), std::unique_ptr<Owner>());
    EXPECT_EQ(deleted, std::vector<std::string> { "dropped" });
    EXPECT_EQ(ownerOf<Owner>(object.get()), nullptr);

    object.reset();
    EXPECT_EQ(deleted, std::vector<std::string> { "dropped" });
}

// What lets a handler whose data is the object's own owner be connected plainly.
TEST(AttachedOwner, OutlivesTheObjectsSignalHandlers)
{
    struct Watcher {
        // A plain pointer, since a counted reference held by the object's own owner would keep the
        // object from ever being destroyed.
        GObject* object = nullptr;
        gulong handler = 0;
        bool* connectedAtItsEnd = nullptr;
        ~Watcher() { *connectedAtItsEnd = g_signal_handler_is_connected(object, handler); }
    };
    // Starts as true, so that false at the end also proves the destructor ran. It is a local
    // because the Watcher is gone by the time it is read.
    bool connectedAtItsEnd = true;
    auto object = plainObject();
    auto watcher = std::make_unique<Watcher>();
    watcher->object = object.get();
    watcher->connectedAtItsEnd = &connectedAtItsEnd;
    // Moving the unique_ptr afterwards does not move the Watcher, so the handler's data pointer
    // stays valid.
    watcher->handler = g_signal_connect(object.get(), "notify", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) {}), watcher.get());
    attachOwner(object.get(), std::move(watcher));
    object.reset();
    EXPECT_FALSE(connectedAtItsEnd);
}

TEST(AttachedOwner, AWeakOneNamesItsObjectOnlyWhileItLives)
{
    std::vector<std::string> deleted;
    auto object = plainObject();
    EXPECT_EQ(attachedWeak<Owner>(object.get()), nullptr);
    auto watched = std::make_shared<Owner>(deleted, "watched");
    attachWeak(object.get(), std::weak_ptr<Owner>(watched));
    EXPECT_EQ(attachedWeak<Owner>(object.get()), watched);
    // It is no owner: a strong slot of the same type stands apart.
    EXPECT_EQ(ownerOf<Owner>(object.get()), nullptr);

    // Drops the last strong reference: the weak slot does not delay the deletion, and it answers
    // null although the object still lives.
    watched.reset();
    EXPECT_EQ(deleted, std::vector<std::string> { "watched" });
    EXPECT_EQ(attachedWeak<Owner>(object.get()), nullptr);
}
