/*
 * Checks the two ways into a URL: parse(), which takes text strictly as it stands, and
 * parseFromEngine(), which first escapes characters WebKit leaves literal. The first table runs
 * through both, so that an address the strict parser accepts is shown to pass the engine's path
 * byte for byte. The second table holds addresses that need escaping, or that must still fail
 * after it. Single tests at the end cover an embedded NUL and letter case.
 */
#include "core/base/URL.h"

#include <gtest/gtest.h>

using corvala::URL;

namespace {

struct Case {
    const char* text;
    bool parses;
    // The defaults let a row that must not parse give its text and false alone.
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
    // Stops the test on a mismatch, so the lines below never read a URL that is not there.
    ASSERT_EQ(url.has_value(), c.parses) << c.text;
    if (!url)
        return;
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    // The text comes back as it was given: parsing changes neither letter case nor an empty port's
    // colon.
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

// An address the strict parser accepts is what WebKit would hand over for it
// too, and must come through the engine's path unchanged.
TEST_P(URLParsing, AStrictAddressIsNotEscapedAgain)
{
    const Case& c = GetParam();
    // Refused rows are left out, because escaping can make such an address parse: "%4g" in the
    // table below becomes "%254g".
    if (!c.parses)
        return;
    EXPECT_EQ(URL::escapeEngineLiterals(c.text), c.text);
    const auto url = URL::parseFromEngine(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->absoluteString(), c.text);
}

struct EngineCase {
    const char* name;
    const char* fromEngine;
    const char* escaped; // nullptr: does not parse even when escaped
    std::optional<std::string> host;
};

void PrintTo(const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineAddresses : public ::testing::TestWithParam<EngineCase> { };

TEST_P(EngineAddresses, AreEscapedWhereWebKitLeavesThemLiteral)
{
    const EngineCase& c = GetParam();
    const auto url = URL::parseFromEngine(c.fromEngine);
    ASSERT_EQ(url.has_value(), c.escaped != nullptr) << c.fromEngine;
    if (!url)
        return;
    // Compares the escaped form, since that is the text the URL keeps from then on.
    EXPECT_EQ(url->absoluteString(), c.escaped);
    EXPECT_EQ(url->host(), c.host);
    // Escaping twice changes nothing more.
    EXPECT_EQ(URL::escapeEngineLiterals(c.escaped), c.escaped);
}

// A percent sign is escaped when two hex digits do not follow it: "100%" becomes "100%25", while
// "%7C" and "%5b" stay, the latter in its lower case. The first "#" opens the fragment and a
// second becomes "%23". Brackets around an IPv6 host stay, but those in the path behind it turn
// "a[1]" into "a%5B1%5D".
INSTANTIATE_TEST_SUITE_P(Table, EngineAddresses,
    ::testing::Values(EngineCase { "PipeInQuery", "http://127.0.0.1:8080/x?q=a|b", "http://127.0.0.1:8080/x?q=a%7Cb", "127.0.0.1" },
        EngineCase { "BracketsInQuery", "http://127.0.0.1:8080/?where[0][val]=pear", "http://127.0.0.1:8080/?where%5B0%5D%5Bval%5D=pear",
            "127.0.0.1" },
        EngineCase { "CaretBacktickBracesInQuery", "http://h/?a=^`{}", "http://h/?a=%5E%60%7B%7D", "h" },
        EngineCase { "PipeAndCaretInPath", "http://h/a|b^c", "http://h/a%7Cb%5Ec", "h" },
        EngineCase { "BackslashInPath", "foo://h/a\\b", "foo://h/a%5Cb", "h" },
        EngineCase { "DataWithMarkupAndSpaces", "data:text/html,<p class=\"x\">a b</p>",
            "data:text/html,%3Cp%20class=%22x%22%3Ea%20b%3C/p%3E", std::nullopt },
        EngineCase { "PercentWithoutDigits", "http://h/100%?x=%4g&y=%", "http://h/100%25?x=%254g&y=%25", "h" },
        EngineCase { "ValidEscapesStay", "http://h/%7C?%5b", "http://h/%7C?%5b", "h" },
        EngineCase { "SecondHashInFragment", "http://h/#a#b|c", "http://h/#a%23b%7Cc", "h" },
        EngineCase { "IPv6LiteralKeepsItsBrackets", "http://[::1]:8080/a[1]", "http://[::1]:8080/a%5B1%5D", "::1" },
        EngineCase { "IPv6LiteralAfterUserInfo", "http://u@[::1]/", "http://u@[::1]/", "::1" },
        // A foreign host with a literal the engine allows stays foreign: it
        // becomes a host with an escape in it, never a plain one.
        EngineCase { "BracesInAForeignHost", "http://a{b}.example/", "http://a%7Bb%7D.example/", "a%7Bb%7D.example" },
        EngineCase { "PipeInThePortDoesNotParse", "http://127.0.0.1:8080|/", nullptr, std::nullopt },
        EngineCase { "NonAsciiIsLeftToTheStrictParser", "http://h/\xc3\xa9", nullptr, std::nullopt },
        EngineCase { "ControlIsLeftToTheStrictParser", "http://h/a\tb", nullptr, std::nullopt },
        EngineCase { "RelativeReference", "/x?q=a|b", "/x?q=a%7Cb", std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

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
    // The authority keeps the case as written, and the port with it.
    EXPECT_EQ(url->authority(), "LocalHost:1");
}

} // namespace
