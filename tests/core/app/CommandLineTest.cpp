#include "core/app/CommandLine.h"

#include <gtest/gtest.h>

using namespace corvala;

namespace {

struct RouteCase {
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
        ASSERT_TRUE(url) << row.address;
        EXPECT_EQ(routeAddress(*url, row.ours), row.route) << row.address;
    }
}

} // namespace
