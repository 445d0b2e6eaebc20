#include "core/base/URL.h"

#include <gtest/gtest.h>

using corvala::URL;

namespace {

struct Case {
    const char* text;
    bool parses;
    const char* scheme = "";
    std::optional<std::string> host = std::nullopt;
    std::optional<long> port = std::nullopt;
    const char* path = "";
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class URLParsing : public ::testing::TestWithParam<Case> { };

TEST_P(URLParsing, FollowsRfc3986Strictly)
{
    const Case& c = GetParam();
    const auto url = URL::parse(c.text);
    ASSERT_EQ(url.has_value(), c.parses) << c.text;
    if (!url)
        return;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->absoluteString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, URLParsing,
    ::testing::Values(Case { "http://127.0.0.1:8080/", true, "http", "127.0.0.1", 8080, "/" },
        Case { "https://Server.Example/app?x=1#top", true, "https", "Server.Example", std::nullopt, "/app" },
        Case { "HTTP://x", true, "HTTP", "x", std::nullopt, "" }, Case { "http://[::1]:81/a/b/", true, "http", "::1", 81, "/a/b/" },
        Case { "http://user:pw@host:9/", true, "http", "host", 9, "/" }, Case { "http://host:/", true, "http", "host", std::nullopt, "/" },
        Case { "https://", true, "https", std::nullopt, std::nullopt, "" },
        Case { "/relative/path", true, "", std::nullopt, std::nullopt, "/relative/path" },
        Case { "relative", true, "", std::nullopt, std::nullopt, "relative" },
        Case { "server.example:8080/path", true, "server.example", std::nullopt, std::nullopt, "8080/path" },
        Case { "mailto:someone@example.org", true, "mailto", std::nullopt, std::nullopt, "someone@example.org" },
        Case { "about:blank", true, "about", std::nullopt, std::nullopt, "blank" }, Case { "", false }, Case { "http://a b/", false },
        Case { "http://x/a b", false }, Case { "ht tp://x/", false }, Case { "http://x/%zz", false }, Case { "http://x/%4", false },
        Case { "http://h\xc3\xa9.example/", false }, Case { "http://x/\n", false }, Case { "http://x:80a/", false }));

TEST(URL, EmbeddedNulIsRejected)
{
    EXPECT_FALSE(URL::parse(std::string_view("http://x/\0evil", 14)));
}

TEST(URL, LowerCasesOnRequestOnly)
{
    const auto url = URL::parse("HTTPS://LocalHost:1/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "HTTPS");
    EXPECT_EQ(url->lowerScheme(), "https");
    EXPECT_EQ(url->lowerHost(), "localhost");
    EXPECT_EQ(url->authority(), "LocalHost:1");
}

} // namespace
