#include "core/browser/DialogOrigin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvala;

namespace {

TEST(DialogOrigin, NamesTheHostWithAPortThatIsNotTheSchemes)
{
    struct Row {
        const char* page;
        const char* title;
        const char* heading;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "https://books.example/a/b?c", "books.example", "books.example says" },
             { "HTTPS://Books.EXAMPLE/", "books.example", "books.example says" },
             { "https://books.example:443/", "books.example", "books.example says" },
             { "https://books.example:8443/", "books.example:8443", "books.example:8443 says" },
             { "http://127.0.0.1:18143/", "127.0.0.1:18143", "127.0.0.1:18143 says" },
             { "http://127.0.0.1:80/", "127.0.0.1", "127.0.0.1 says" },
             { "http://127.0.0.1:443/", "127.0.0.1:443", "127.0.0.1:443 says" },
             { "http://user:secret@books.example/", "books.example", "books.example says" },
             { "http://[::1]:8080/", "[::1]:8080", "[::1]:8080 says" },
             // No host: the title falls back to the product, and the heading never claims to be it.
             { "about:blank", "Corvala", "This page says" },
             { "data:text/html,hello", "Corvala", "This page says" },
         }) {
        const auto page = URL::parse(row.page);
        ASSERT_TRUE(page) << row.page;
        EXPECT_EQ(DialogOrigin::title(page), row.title) << row.page;
        EXPECT_EQ(DialogOrigin::heading(page), row.heading) << row.page;
    }
    EXPECT_EQ(DialogOrigin::title(std::nullopt), "Corvala");
    EXPECT_EQ(DialogOrigin::heading(std::nullopt), "This page says");
    EXPECT_EQ(DialogOrigin::origin(URL::parse("about:blank")), std::nullopt);
}

} // namespace
