#include "core/browser/OwnOrigins.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvala;

namespace {

URL url(const char* text)
{
    auto parsed = URL::parse(text);
    if (!parsed)
        throw std::runtime_error(std::string("bad URL ") + text);
    return *parsed;
}

std::vector<URL> urls(const std::vector<const char*>& texts)
{
    std::vector<URL> parsed;
    for (const char* text : texts)
        parsed.push_back(url(text));
    return parsed;
}

struct OursCase {
    friend void PrintTo(const OursCase& row, std::ostream* out) { *out << row.name; }
    const char* name;
    bool local;
    const char* base;
    std::optional<const char*> network;
    const char* address;
    bool ours;
};

class IsOurs : public ::testing::TestWithParam<OursCase> { };

TEST_P(IsOurs, FollowsTheModesRule)
{
    const auto& row = GetParam();
    OwnOrigins origins(row.local ? OwnOrigins::Mode::Local : OwnOrigins::Mode::Hosted);
    EXPECT_FALSE(origins.isOurs(url(row.address))) << "nothing is ours before base is set";
    origins.setBase(url(row.base));
    if (row.network)
        origins.setNetwork(url(*row.network));
    EXPECT_EQ(origins.isOurs(url(row.address)), row.ours) << row.address;
}

INSTANTIATE_TEST_SUITE_P(OwnOrigins, IsOurs,
    ::testing::Values(
        OursCase { "LocalLoopbackOnBasePort", true, "http://127.0.0.1:8123/", std::nullopt, "http://127.0.0.1:8123/x/y?z", true },
        OursCase { "LocalLocalhostAnyCaseAnyScheme", true, "http://127.0.0.1:8123/", std::nullopt, "https://LocalHost:8123/", true },
        OursCase { "LocalLoopbackIgnoresBaseHost", true, "http://localhost:8123/", std::nullopt, "ftp://127.0.0.1:8123/", true },
        OursCase { "LocalOtherPort", true, "http://127.0.0.1:8123/", std::nullopt, "http://127.0.0.1:8124/", false },
        OursCase { "LocalNoPortIsNotOurs", true, "http://127.0.0.1:80/", std::nullopt, "http://127.0.0.1/", false },
        OursCase { "LocalBaseWithoutPort", true, "http://127.0.0.1/", std::nullopt, "http://127.0.0.1:80/", false },
        OursCase { "LocalIPv6LoopbackIsTheSameServer", true, "http://127.0.0.1:8123/", std::nullopt, "http://[::1]:8123/", true },
        OursCase { "LocalIPv6LoopbackOtherPort", true, "http://127.0.0.1:8123/", std::nullopt, "http://[::1]:8124/", false },
        OursCase { "LocalOtherIPv6IsNot", true, "http://127.0.0.1:8123/", std::nullopt, "http://[::2]:8123/", false },
        OursCase { "LocalOtherLoopbackAddressIsNot", true, "http://127.0.0.1:8123/", std::nullopt, "http://127.0.0.2:8123/", false },
        OursCase { "LocalOtherHost", true, "http://127.0.0.1:8123/", std::nullopt, "http://example.com:8123/", false },
        OursCase { "LocalNoHost", true, "http://127.0.0.1:8123/", std::nullopt, "mailto:someone@example.com", false },
        OursCase {
            "LocalNetworkHostAndPort", true, "http://127.0.0.1:8123/", "http://studio.local:8123/", "https://STUDIO.local:8123/b", true },
        OursCase {
            "LocalNetworkOtherPort", true, "http://127.0.0.1:8123/", "http://studio.local:8123/", "http://studio.local:8124/", false },
        OursCase {
            "LocalNetworkPortAbsentOnOneSide", true, "http://127.0.0.1:8123/", "http://studio.local:8123/", "http://studio.local/", false },
        OursCase { "LocalNetworkBothPortsAbsent", true, "http://127.0.0.1:8123/", "http://studio.local/", "http://studio.local/", true },
        OursCase { "LocalNetworkNameWithoutNetwork", true, "http://127.0.0.1:8123/", std::nullopt, "http://studio.local:8123/", false },
        OursCase { "HostedAnyPath", false, "https://books.example/", std::nullopt, "https://books.example/a/b?c#d", true },
        OursCase { "HostedHostAnyCase", false, "https://books.example/", std::nullopt, "HTTPS://Books.EXAMPLE/", true },
        OursCase { "HostedExplicit443", false, "https://books.example/", std::nullopt, "https://books.example:443/", true },
        OursCase { "HostedOtherPort", false, "https://books.example/", std::nullopt, "https://books.example:8443/", false },
        OursCase { "HostedHttpIsNot", false, "https://books.example/", std::nullopt, "http://books.example/", false },
        OursCase { "HostedHttpOn443IsNot", false, "https://books.example/", std::nullopt, "http://books.example:443/", false },
        OursCase { "HostedSubdomainIsNot", false, "https://books.example/", std::nullopt, "https://www.books.example/", false },
        OursCase { "HostedNoHost", false, "https://books.example/", std::nullopt, "https:/books.example/", false },
        OursCase { "HostedHttpBaseDefault80", false, "http://books.example/", std::nullopt, "http://books.example:80/", true },
        OursCase { "HostedBasePortMatches", false, "https://books.example:8443/", std::nullopt, "https://books.example:8443/x", true },
        OursCase { "HostedBasePortOtherwise", false, "https://books.example:8443/", std::nullopt, "https://books.example/", false },
        // Loopback names of the base's port are one server in hosted mode too.
        OursCase { "HostedLocalhostIsLoopback", false, "http://localhost:18143/", std::nullopt, "http://127.0.0.1:18143/x", true },
        OursCase { "HostedLoopbackIsLocalhost", false, "http://127.0.0.1:18143/", std::nullopt, "http://LOCALHOST:18143/", true },
        OursCase { "HostedIPv6Loopback", false, "http://localhost:18143/", std::nullopt, "http://[::1]:18143/", true },
        OursCase { "HostedLoopbackOtherPort", false, "http://localhost:18143/", std::nullopt, "http://127.0.0.1:18144/", false },
        OursCase { "HostedLoopbackOtherScheme", false, "http://localhost:18143/", std::nullopt, "https://127.0.0.1:18143/", false },
        OursCase { "HostedLoopbackDefaultPorts", false, "http://localhost/", std::nullopt, "http://127.0.0.1:80/", true },
        OursCase { "HostedNamedHostIsNoLoopback", false, "http://books.example:18143/", std::nullopt, "http://127.0.0.1:18143/", false },
        // The network address is local mode's alone.
        OursCase {
            "HostedIgnoresNetwork", false, "https://books.example/", "http://studio.local:8123/", "http://studio.local:8123/", false }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OwnOrigins, AdoptsWhereHomeWasRedirectedUntilTheBaseChanges)
{
    OwnOrigins origins;
    EXPECT_FALSE(origins.adoptRedirect(url("https://www.books.example/app"))) << "nothing before a base";
    origins.setBase(url("http://localhost:18143/"));
    EXPECT_TRUE(origins.adoptRedirect(url("https://WWW.Books.example/app/start?x=1")));
    for (const char* own : { "https://www.books.example/", "https://www.books.example:443/other", "http://127.0.0.1:18143/" })
        EXPECT_TRUE(origins.isOurs(url(own))) << own;
    for (const char* foreign : { "http://www.books.example/", "https://www.books.example:8443/", "https://books.example/" })
        EXPECT_FALSE(origins.isOurs(url(foreign))) << foreign;
    EXPECT_EQ(origins.adopted(), urls({ "https://www.books.example/" }));

    // An own address, or one that is no web address, adds nothing.
    EXPECT_FALSE(origins.adoptRedirect(url("http://127.0.0.1:18143/login")));
    EXPECT_FALSE(origins.adoptRedirect(url("mailto:someone@example.org")));
    EXPECT_FALSE(origins.adoptRedirect(url("https://www.books.example/again")));
    EXPECT_EQ(origins.adopted().size(), 1u);
    // An IPv6 origin keeps its brackets.
    EXPECT_TRUE(origins.adoptRedirect(url("https://[2001:db8::1]:8443/x")));
    EXPECT_TRUE(origins.isOurs(url("https://[2001:db8::1]:8443/")));

    origins.setBase(url("https://books.example/"));
    EXPECT_TRUE(origins.adopted().empty());
    EXPECT_FALSE(origins.isOurs(url("https://www.books.example/")));
}

TEST(OwnOrigins, LocalHomeRedirectIsOursToo)
{
    OwnOrigins origins(OwnOrigins::Mode::Local);
    origins.setBase(url("http://127.0.0.1:8123/"));
    EXPECT_TRUE(origins.adoptRedirect(url("http://studio.example:9000/app")));
    EXPECT_TRUE(origins.isOurs(url("http://studio.example:9000/")));
    EXPECT_FALSE(origins.isOurs(url("http://studio.example:9001/")));
    origins.setBase(url("http://127.0.0.1:8124/"));
    EXPECT_FALSE(origins.isOurs(url("http://studio.example:9000/")));
}

TEST(OwnOrigins, SignInHostsAreOursInHostedMode)
{
    OwnOrigins origins;
    origins.setBase(url("https://books.example/"));
    origins.setSignInHosts(urls({ "https://login.example.com/", "https://idp.example:8443/" }));
    for (const char* own :
        { "https://login.example.com/oauth/authorize?x=1", "https://LOGIN.example.com:443/", "https://idp.example:8443/" }) {
        EXPECT_TRUE(origins.isOurs(url(own))) << own;
        EXPECT_TRUE(origins.isSignInHost(url(own))) << own << " may ask for nothing";
    }
    EXPECT_FALSE(origins.isSignInHost(url("https://books.example/"))) << "the application's own pages are no sign-in host's";
    for (const char* foreign :
        { "http://login.example.com/", "https://www.login.example.com/", "https://idp.example/", "https://elsewhere.example/" })
        EXPECT_FALSE(origins.isOurs(url(foreign))) << foreign;
    // A sign-in host is no redirected origin of its own.
    EXPECT_FALSE(origins.adoptRedirect(url("https://login.example.com/oauth")));
    EXPECT_TRUE(origins.adopted().empty());

    // Local mode has no sign-in hosts.
    OwnOrigins local(OwnOrigins::Mode::Local);
    local.setBase(url("http://127.0.0.1:8123/"));
    local.setSignInHosts(urls({ "https://login.example.com/" }));
    EXPECT_FALSE(local.isOurs(url("https://login.example.com/")));
}

TEST(OwnOrigins, PortIsExplicitElseBySchemeElse80)
{
    const std::vector<std::pair<const char*, long>> rows {
        { "https://a.example/", 443 },
        { "HTTPS://a.example/", 443 },
        { "http://a.example/", 80 },
        { "ftp://a.example/", 80 },
        { "//a.example/", 80 },
        { "https://a.example:8443/", 8443 },
        { "http://a.example:443/", 443 },
        { "https://a.example:80/", 80 },
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(OwnOrigins::port(url(text)), expected) << text;
}

TEST(OwnOrigins, OriginOfAWebAddress)
{
    const std::vector<std::pair<const char*, std::optional<const char*>>> rows {
        { "https://WWW.Books.example/app/start?x=1#y", "https://www.books.example/" },
        { "HTTP://a.example:8080/x", "http://a.example:8080/" },
        { "https://[2001:DB8::1]:8443/x", "https://[2001:db8::1]:8443/" },
        { "mailto:someone@example.org", std::nullopt },
        { "ftp://a.example/", std::nullopt },
        { "/relative", std::nullopt },
    };
    for (const auto& [text, expected] : rows) {
        const auto origin = OwnOrigins::originOf(url(text));
        EXPECT_EQ(origin ? std::optional<std::string>(origin->absoluteString()) : std::nullopt,
            expected ? std::optional<std::string>(*expected) : std::nullopt)
            << text;
    }
}

} // namespace
