/*
 * Checks that site permissions keep their meaning through parsing, saving and loading, and that
 * waiting permission questions are settled in order. The store tests go from JSON text to a list
 * of entries, then out to a file and back. The queue is handed a lookup function at each answer
 * instead of the store itself, so a decision has to be set in the store before the answer is given
 * if it is to settle other waiting questions.
 */
#include "core/browser/PermissionStore.h"
#include "core/browser/PermissionQueue.h"

#include "core/base/Paths.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace corvala;
using namespace corvala::testing;

namespace {

using Entry = PermissionStore::Entry;
constexpr auto Allow = PermissionDecision::Allow;
constexpr auto Block = PermissionDecision::Block;

TEST(PermissionStore, ReadsOnlyWhatItWouldHaveWritten)
{
    struct Row {
        const char* text;
        std::vector<Entry> entries;
    };
    for (const Row& row : std::initializer_list<Row> {
             { R"({"https://books.example": {"notifications": "allow", "camera": "block"}})",
                 { { "https://books.example", PermissionKind::Notifications, Allow },
                     { "https://books.example", PermissionKind::Camera, Block } } },
             { R"({"http://127.0.0.1:8080": {"location": "allow", "clipboard-read": "block", "screen": "allow", "microphone": "allow"}})",
                 { { "http://127.0.0.1:8080", PermissionKind::Microphone, Allow },
                     { "http://127.0.0.1:8080", PermissionKind::Screen, Allow },
                     { "http://127.0.0.1:8080", PermissionKind::Location, Allow },
                     { "http://127.0.0.1:8080", PermissionKind::ClipboardRead, Block } } },
             // Unknown kinds and decisions, values of the wrong type.
             { R"({"https://a.example": {"midi": "allow", "camera": "yes", "location": true, "notifications": "block"}})",
                 { { "https://a.example", PermissionKind::Notifications, Block } } },
             // Keys that are not origins as the rules write them never match a page.
             { R"({"https://A.example": {"camera": "allow"}, "https://a.example/": {"camera": "allow"},
                   "https://a.example:443": {"camera": "allow"}, "file:///x": {"camera": "allow"},
                   "a.example": {"camera": "allow"}, "https://a.example?x": {"camera": "allow"}})",
                 {} },
             { R"({"https://a.example": "allow"})", {} },
             { R"(["https://a.example"])", {} },
             { "{not json", {} },
             { "", {} },
         }) {
        // The vectors compare element by element, so order counts: the second row writes location,
        // clipboard-read, screen, microphone and expects microphone, screen, location,
        // clipboard-read. Text that is not a JSON object gives an empty store, not an error.
        EXPECT_EQ(PermissionStore::parse(row.text).entries(), row.entries) << row.text;
    }
}

TEST(PermissionStore, SavesPrivatelyAndReadsBackAfterAReset)
{
    TemporaryFolder root;
    // The roots are redirected before the store's file is first used, and the assertion on the
    // path ends the test before anything is saved if the file would lie elsewhere.
    Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support");
    ASSERT_EQ(PermissionStore::file(), root.path() / "support/Corvala/permissions.json");
    EXPECT_TRUE(PermissionStore::load().entries().empty()) << "no file reads as none";
    PermissionStore store;
    store.set("https://books.example", PermissionKind::Notifications, Allow);
    store.set("https://books.example", PermissionKind::Camera, Block);
    store.set("http://[::1]:8080", PermissionKind::Notifications, Block);
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(modeOf(PermissionStore::file()), 0600);
    EXPECT_EQ(PermissionStore::load().entries(), store.entries());
    // Only notification decisions count here: books.example also has a blocked camera, yet it is
    // listed as allowed alone.
    const auto [allowed, blocked] = store.notificationOrigins();
    EXPECT_EQ(allowed, std::vector<std::string>({ "https://books.example" }));
    EXPECT_EQ(blocked, std::vector<std::string>({ "http://[::1]:8080" }));

    // The result tells whether there was a decision to remove, so a second reset of the same pair
    // and a reset of an origin that was never set both give false.
    EXPECT_TRUE(store.reset("https://books.example", PermissionKind::Camera));
    EXPECT_FALSE(store.reset("https://books.example", PermissionKind::Camera));
    EXPECT_FALSE(store.reset("https://other.example", PermissionKind::Camera));
    EXPECT_TRUE(store.reset("http://[::1]:8080", PermissionKind::Notifications));
    ASSERT_TRUE(store.save().ok());
    EXPECT_EQ(PermissionStore::load().entries(), std::vector<Entry>({ { "https://books.example", PermissionKind::Notifications, Allow } }));
    // A reset leaves no decision at all, which is not the same as Block.
    EXPECT_EQ(PermissionStore::load().decision("https://books.example", PermissionKind::Camera), std::nullopt);
}

TEST(PermissionQueue, AsksOneAtATimeAndSettlesWhatARememberedAnswerDecides)
{
    using Answer = PermissionQueue::Answer;
    PermissionStore store;
    // Captures the store by reference, so decisions set later in the test are seen by the next
    // answer.
    const auto remembered = [&](const std::string& origin, PermissionKind kind) { return store.decision(origin, kind); };
    PermissionQueue queue;
    // The question that finds the queue empty gets true and becomes the current one; the four
    // added behind it get false and wait.
    EXPECT_TRUE(queue.add({ 1, "https://a.example", { PermissionKind::Notifications } }));
    EXPECT_FALSE(queue.add({ 2, "https://a.example", { PermissionKind::Camera, PermissionKind::Microphone } }));
    EXPECT_FALSE(queue.add({ 3, "https://a.example", { PermissionKind::Notifications } }));
    EXPECT_FALSE(queue.add({ 4, "https://b.example", { PermissionKind::Notifications } }));
    EXPECT_FALSE(queue.add({ 5, "https://a.example", { PermissionKind::Microphone } }));
    ASSERT_NE(queue.current(), nullptr);
    EXPECT_EQ(queue.current()->id, 1u);

    // Remembered, the first answer settles the same question of the same origin.
    store.set("https://a.example", PermissionKind::Notifications, Allow);
    // Question 1 takes the answer given and 3 takes the remembered one. Question 4 is of the same
    // kind but from b.example, so it keeps waiting.
    EXPECT_EQ(queue.answer(true, remembered), std::vector<Answer>({ { 1, true }, { 3, true } }));
    EXPECT_EQ(queue.current()->id, 2u);
    // A block of one kind blocks every question that needs it.
    store.set("https://a.example", PermissionKind::Camera, Block);
    store.set("https://a.example", PermissionKind::Microphone, Block);
    // Question 5 needs the microphone, which is now blocked, so it is settled together with 2.
    EXPECT_EQ(queue.answer(false, remembered), std::vector<Answer>({ { 2, false }, { 5, false } }));
    EXPECT_EQ(queue.current()->id, 4u);
    // The lookup may be null: the current question is still answered.
    EXPECT_EQ(queue.answer(true, nullptr), std::vector<Answer>({ { 4, true } }));
    EXPECT_TRUE(queue.empty());
    // With nothing waiting, an answer settles nothing.
    EXPECT_EQ(queue.answer(true, remembered), std::vector<Answer>());

    // This time only: the next question of the kind is asked again.
    PermissionStore none;
    // This store stays empty, so the lookup finds no decision and 7 is left waiting although it
    // asks the same as 6.
    const auto nothing = [&](const std::string& origin, PermissionKind kind) { return none.decision(origin, kind); };
    queue.add({ 6, "https://a.example", { PermissionKind::Camera } });
    queue.add({ 7, "https://a.example", { PermissionKind::Camera } });
    EXPECT_EQ(queue.answer(true, nothing), std::vector<Answer>({ { 6, true } }));
    queue.add({ 8, "https://a.example", { PermissionKind::Location } });
    // The page goes away: all that is left is blocked.
    EXPECT_EQ(queue.clear(), std::vector<Answer>({ { 7, false }, { 8, false } }));
    EXPECT_EQ(queue.current(), nullptr);
}

} // namespace
