/*
 * Checks where an address given at launch goes, to a window, to the outside or to nowhere, and
 * which texts a launch refuses and in what words. Both tests are tables: a row's text goes through
 * URL::parse, and the result goes to routeAddress or refusalOf. The second test ties the two
 * functions together, since a refused text that does parse must also get the Refuse route,
 * whichever way the ownership flag is set.
 */
#include "core/app/CommandLine.h"

#include <gtest/gtest.h>

using namespace corvala;

namespace {

struct RouteCase {
    // ours is an input: routeAddress is told whether the address belongs to the application, so
    // the table needs no origins set up.
    const char* address;
    bool ours;
    AddressRoute route;
};

TEST(RouteAddress, OwnWebPagesOpenInAWindowAndOthersOnlyUnderThePageRule)
{
    const RouteCase rows[] {
        { "http://127.0.0.1:8123/records", true, AddressRoute::Window },
        { "HTTPS://books.example/a?b#c", true, AddressRoute::Window },
        { "https://elsewhere.example/", false, AddressRoute::Outside },
        { "HTTP://elsewhere.example/", false, AddressRoute::Outside },
        { "mailto:someone@example.com", false, AddressRoute::Outside },
        { "tel:+441234567890", false, AddressRoute::Outside },
        // Local mode's rule looks at host and port alone; a window only shows web pages.
        { "ftp://127.0.0.1:8123/", true, AddressRoute::Refuse },
        { "ws://127.0.0.1:8123/", true, AddressRoute::Refuse },
        { "file:///etc/passwd", false, AddressRoute::Refuse },
        { "file:///home/someone/notes.txt", false, AddressRoute::Refuse },
        { "smb://server/share", false, AddressRoute::Refuse },
        { "javascript:alert(1)", false, AddressRoute::Refuse },
        { "data:text/html,hi", false, AddressRoute::Refuse },
        { "about:blank", false, AddressRoute::Refuse },
        { "x-custom-handler:run", false, AddressRoute::Refuse },
    };
    for (const auto& row : rows) {
        auto url = URL::parse(row.address);
        // The next line dereferences url, so a row that does not parse has to end the test here
        // instead of only being recorded.
        ASSERT_TRUE(url) << row.address;
        EXPECT_EQ(routeAddress(*url, row.ours), row.route) << row.address;
    }
}

// Whether a launch refuses a text, whatever the application's own addresses
// turn out to be: every address that the rule above refuses, and no other.
TEST(RefusalOf, NamesTheTextsThatNothingOpensAndNoOther)
{
    struct Case {
        const char* text;
        // Null stands for a text that is let through. Otherwise this is the whole message,
        // compared word for word.
        const char* refusal;
    };
    const Case rows[] {
        { "http://127.0.0.1:8123/records", nullptr },
        { "https://elsewhere.example/", nullptr },
        { "mailto:someone@example.com", nullptr },
        { "tel:+441234567890", nullptr },
        { "file:///etc/passwd",
            "Corvala does not open file:///etc/passwd: only its own pages and web, mail and telephone addresses open from the command "
            "line." },
        { "javascript:alert(1)",
            "Corvala does not open javascript:alert(1): only its own pages and web, mail and telephone addresses open from the command "
            "line." },
        { "ftp://127.0.0.1:8123/",
            "Corvala does not open ftp://127.0.0.1:8123/: only its own pages and web, mail and telephone addresses open from the command "
            "line." },
        { "a word", "Corvala does not open a word: it is no address." },
        { "", "Corvala does not open : it is no address." },
    };
    for (const auto& row : rows) {
        // The result is passed on unchecked, because a text that is no address is a case of its
        // own with its own message.
        const auto parsed = URL::parse(row.text);
        const auto refusal = refusalOf(row.text, parsed);
        if (!row.refusal) {
            EXPECT_EQ(refusal, std::nullopt) << row.text;
            continue;
        }
        ASSERT_TRUE(refusal) << row.text;
        EXPECT_EQ(*refusal, row.refusal);
        if (parsed) {
            for (bool ours : { false, true })
                EXPECT_EQ(routeAddress(*parsed, ours), AddressRoute::Refuse) << row.text;
        }
    }
}

} // namespace
