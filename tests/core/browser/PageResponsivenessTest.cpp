#include "core/browser/PageResponsiveness.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace corvala;

namespace {

TEST(PageResponsiveness, NamesTheHostThatDoesNotAnswer)
{
    struct Row {
        std::optional<std::string> page;
        const char* text;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "https://books.example/a?b", "books.example is not responding" },
             { "http://127.0.0.1:18143/", "127.0.0.1:18143 is not responding" },
             { "about:blank", "This page is not responding" },
             { std::nullopt, "This page is not responding" },
         }) {
        const auto page = row.page ? URL::parse(*row.page) : std::nullopt;
        EXPECT_EQ(PageResponsiveness::text(page), row.text) << row.page.value_or("(none)");
    }
}

} // namespace
