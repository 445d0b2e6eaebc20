#include "core/browser/PageNotificationId.h"

#include <gtest/gtest.h>

#include <string>

using namespace corvala;

namespace {

TEST(PageNotificationId, TheSameTagOfTheSameOriginReplacesAndNothingElseDoes)
{
    struct Row {
        const char* origin;
        const char* tag;
        std::uint64_t engineId;
    };
    const Row first { "https://books.example", "chat", 1 };
    const auto id = [](const Row& row) { return PageNotificationId::make(row.origin, row.tag, row.engineId); };
    EXPECT_EQ(id(first), id({ "https://books.example", "chat", 7 })) << "a tag used again replaces";
    for (const Row& other : std::initializer_list<Row> {
             { "https://books.example", "chat2", 1 },
             { "https://other.example", "chat", 1 },
             { "https://books.example", "", 1 },
             // A tag that spells out another origin's key is still its own.
             { "https://books", "example\ntag:chat", 1 },
         })
        EXPECT_NE(id(first), id(other)) << other.origin << " " << other.tag;
    EXPECT_NE(id({ "https://books.example", "", 1 }), id({ "https://books.example", "", 2 })) << "untagged ones stand alone";
    EXPECT_EQ(id(first).rfind("page-", 0), 0u);
    EXPECT_EQ(id(first).find_first_not_of("page-0123456789abcdef"), std::string::npos) << "a name the desktop takes";
}

} // namespace
