/*
 * Checks which addresses OwnOrigins counts as the application's own in local and hosted mode, and
 * how it treats redirects of home's load. The tests set a base first, then add a network address
 * or sign-in hosts, and then ask isOurs. judgeHomeRedirect gives a verdict on a chain of
 * addresses, while adoptHomeRedirect may also store the chain's end, which changes later answers
 * of isOurs until a new base is set. The remaining tests cover the static helpers for sites, ports
 * and origins.
 */
#include "core/browser/OwnOrigins.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace corvala;

namespace {

// Throws on bad text instead of returning an empty value. The tables hold plain strings and call
// this inside the test bodies, so googletest reports a bad row as a failure of its own test and
// the others still run.
URL url(const char* text)
{
    auto parsed = URL::parse(text);
    if (!parsed)
        throw std::runtime_error(std::string("bad URL ") + text);
    return *parsed;
}

// Keeps the order of the texts, which matters when the result is a redirect chain.
std::vector<URL> urls(const std::vector<const char*>& texts)
{
    std::vector<URL> parsed;
    for (const char* text : texts)
        parsed.push_back(url(text));
    return parsed;
}

// One row: a mode, the addresses it is set up with and the address to ask about. The friend
// PrintTo lets googletest print the row by name.
struct OursCase {
    friend void PrintTo(const OursCase& row, std::ostream* out) { *out << row.name; }
    const char* name;
    bool local;
    const char* base;
    // Without a value, setNetwork is not called at all, which is the case of no network address
    // being known.
    std::optional<const char*> network;
    const char* address;
    bool ours;
};

class IsOurs : public ::testing::TestWithParam<OursCase> { };

TEST_P(IsOurs, FollowsTheModesRule)
{
    const auto& row = GetParam();
    OwnOrigins origins(row.local ? OwnOrigins::Mode::Local : OwnOrigins::Mode::Hosted);
    // Asked for every row, so addresses that become ours further down are also shown to be foreign
    // until setBase has run.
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

using HomeRedirect = OwnOrigins::HomeRedirect;

// One redirect of home's load, with the verdict expected for the whole chain and not just for its
// last address.
struct RedirectCase {
    friend void PrintTo(const RedirectCase& row, std::ostream* out) { *out << row.name; }
    const char* name;
    bool local;
    // The stored address, which is also where home's load starts.
    const char* base;
    std::vector<const char*> signInHosts;
    // Where the server sent home's load, step by step.
    std::vector<const char*> steps;
    // Ours means the end already counted as own, SameSite means it may be adopted, and AnotherSite
    // means it must stay foreign.
    HomeRedirect verdict;
};

class HomeRedirects : public ::testing::TestWithParam<RedirectCase> { };

TEST_P(HomeRedirects, AdoptOnlyTheStoredAddressesOwnSite)
{
    const auto& row = GetParam();
    OwnOrigins origins(row.local ? OwnOrigins::Mode::Local : OwnOrigins::Mode::Hosted);
    origins.setBase(url(row.base));
    origins.setSignInHosts(urls(row.signInHosts));
    // The chain starts with the address the load began at, followed by each redirect in order, so
    // a chain of one entry means no redirect.
    std::vector<URL> chain { url(row.base) };
    for (const char* step : row.steps)
        chain.push_back(url(step));
    // Judged before adopting, because adopting can make the end ours and so change the verdict.
    EXPECT_EQ(origins.judgeHomeRedirect(chain), row.verdict);

    // Has to be read before adoptHomeRedirect, which can turn the answer to true. The count at the
    // end needs to know how things stood before.
    const bool wasOurs = origins.isOurs(chain.back());
    // True means that something was added, so an end that was already ours gives false just as
    // another site does.
    EXPECT_EQ(origins.adoptHomeRedirect(chain), row.verdict == HomeRedirect::SameSite);
    if (row.verdict == HomeRedirect::AnotherSite) {
        EXPECT_FALSE(origins.isOurs(chain.back())) << "another site never becomes ours";
        EXPECT_TRUE(origins.adopted().empty());
    } else {
        EXPECT_TRUE(origins.isOurs(chain.back()));
        EXPECT_EQ(origins.adopted().size(), wasOurs ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(OwnOrigins, HomeRedirects,
    ::testing::Values(
        // The shapes that stay in the window.
        RedirectCase {
            "LocalhostToLoopbackIsOurs", false, "http://localhost:18143/", {}, { "http://127.0.0.1:18143/" }, HomeRedirect::Ours },
        RedirectCase {
            "LocalLoopbackSpellings", true, "http://127.0.0.1:8123/", {}, { "http://localhost:8123/start" }, HomeRedirect::Ours },
        RedirectCase { "PathPrefixIsOurs", false, "https://books.example/", {}, { "https://books.example/app/" }, HomeRedirect::Ours },
        RedirectCase { "HttpToHttps", false, "http://books.example/", {}, { "https://books.example/" }, HomeRedirect::SameSite },
        RedirectCase { "BareNameToWww", false, "https://example.com/", {}, { "https://www.example.com/app" }, HomeRedirect::SameSite },
        RedirectCase { "StepsOnTheSite", false, "http://example.com/", {},
            { "https://example.com/", "https://www.example.com/", "https://app.example.com/start" }, HomeRedirect::SameSite },
        RedirectCase {
            "UnderAPublicSuffix", false, "https://example.co.uk/", {}, { "https://www.example.co.uk/" }, HomeRedirect::SameSite },
        RedirectCase {
            "OtherPortOnTheSite", false, "https://example.com/", {}, { "https://portal.example.com:8443/" }, HomeRedirect::SameSite },
        RedirectCase { "LoopbackMovesToHttps", false, "http://127.0.0.1:8080/", {}, { "https://127.0.0.1:8443/" }, HomeRedirect::SameSite },
        RedirectCase { "SingleNameMovesToHttps", false, "http://intranet/", {}, { "https://intranet/" }, HomeRedirect::SameSite },
        RedirectCase { "ToASignInHostIsOurs", false, "https://books.example/", { "https://login.example.com/" },
            { "https://login.example.com/authorize" }, HomeRedirect::Ours },
        // The shapes that do not.
        RedirectCase {
            "AnotherSite", false, "https://books.example/", {}, { "https://login.elsewhere.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "Downgrade", false, "https://books.example/", {}, { "http://books.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "DowngradeOnTheWay", false, "http://books.example/", {},
            { "https://www.books.example/", "http://app.books.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "ThroughASignInHostToAThirdHost", false, "https://books.example/", { "https://login.example.com/" },
            { "https://login.example.com/authorize", "http://third.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "ThroughASignInHostBackToTheSite", false, "https://books.example/", { "https://login.example.com/" },
            { "https://login.example.com/authorize", "https://www.books.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "ThroughAnotherSiteBackToTheSite", false, "https://books.example/", {},
            { "https://tracker.example/", "https://www.books.example/" }, HomeRedirect::AnotherSite },
        RedirectCase { "PublicSuffixSiblings", false, "https://a.github.io/", {}, { "https://b.github.io/" }, HomeRedirect::AnotherSite },
        RedirectCase { "ThePublicSuffixItself", false, "https://a.github.io/", {}, { "https://github.io/" }, HomeRedirect::AnotherSite },
        RedirectCase { "SiblingsUnderAPublicSuffix", false, "https://a.co.uk/", {}, { "https://b.co.uk/" }, HomeRedirect::AnotherSite },
        RedirectCase { "LoopbackOtherPort", false, "http://127.0.0.1:8080/", {}, { "http://127.0.0.1:9090/" }, HomeRedirect::AnotherSite },
        RedirectCase { "LoopbackOtherSpellingOtherPort", false, "http://localhost:8080/", {}, { "https://127.0.0.1:8443/" },
            HomeRedirect::AnotherSite },
        RedirectCase {
            "LocalToANamedHost", true, "http://127.0.0.1:8123/", {}, { "http://studio.example:9000/app" }, HomeRedirect::AnotherSite },
        RedirectCase { "OtherAddresses", false, "http://192.0.2.1/", {}, { "http://192.0.2.2/" }, HomeRedirect::AnotherSite },
        RedirectCase { "OtherSingleNames", false, "http://intranet/", {}, { "http://wiki/" }, HomeRedirect::AnotherSite },
        RedirectCase { "NoWebAddress", false, "https://books.example/", {}, { "ftp://books.example/" }, HomeRedirect::AnotherSite }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(OwnOrigins, AdoptsWhereHomeWasRedirectedUntilTheBaseChanges)
{
    // Built without a mode, this behaves as hosted: scheme, host and port all count in the checks
    // below.
    OwnOrigins origins;
    const auto chain = [](std::vector<const char*> steps) { return urls(steps); };
    // The very same upgrade from http to https is accepted once a base is set, so the missing base
    // is what makes it fail here.
    EXPECT_FALSE(origins.adoptHomeRedirect(chain({ "http://books.example/", "https://www.books.example/app" }))) << "nothing before a base";
    origins.setBase(url("http://books.example/"));
    EXPECT_TRUE(origins.adoptHomeRedirect(chain({ "http://books.example/", "https://WWW.Books.example/app/start?x=1" })));
    for (const char* own : { "https://www.books.example/", "https://www.books.example:443/other", "http://books.example/" })
        EXPECT_TRUE(origins.isOurs(url(own))) << own;
    // Adopting adds one exact origin and not the whole site: www over http, www on 8443 and the
    // bare host over https all stay foreign.
    for (const char* foreign : { "http://www.books.example/", "https://www.books.example:8443/", "https://books.example/" })
        EXPECT_FALSE(origins.isOurs(url(foreign))) << foreign;
    EXPECT_EQ(origins.adopted(), urls({ "https://www.books.example/" }));

    // An own address, or one that is no web address, adds nothing.
    EXPECT_FALSE(origins.adoptHomeRedirect(chain({ "http://books.example/", "http://books.example/login" })));
    EXPECT_FALSE(origins.adoptHomeRedirect(chain({ "http://books.example/", "mailto:someone@books.example" })));
    // The end was adopted above and so is ours by now. It gives false and is not stored a second
    // time, which the size of one confirms.
    EXPECT_FALSE(origins.adoptHomeRedirect(chain({ "http://books.example/", "https://www.books.example/again" })));
    EXPECT_FALSE(origins.adoptHomeRedirect(chain({ "http://books.example/" }))) << "no redirect at all";
    EXPECT_EQ(origins.adopted().size(), 1u);

    // An IPv6 origin keeps its brackets.
    origins.setBase(url("http://[2001:db8::1]/"));
    EXPECT_TRUE(origins.adopted().empty()) << "a new base forgets";
    // The brackets are needed in the stored origin, since the address's own colons would otherwise
    // run into the port 8443 and isOurs could not match it.
    EXPECT_TRUE(origins.adoptHomeRedirect(chain({ "http://[2001:db8::1]/", "https://[2001:db8::1]:8443/x" })));
    EXPECT_TRUE(origins.isOurs(url("https://[2001:db8::1]:8443/")));

    // The www address was adopted under an earlier base. It must be foreign now, although the new
    // base lies on the same site.
    origins.setBase(url("https://books.example/"));
    EXPECT_TRUE(origins.adopted().empty());
    EXPECT_FALSE(origins.isOurs(url("https://www.books.example/")));
}

TEST(OwnOrigins, LocalHomeRedirectOnItsSiteIsOursToo)
{
    OwnOrigins origins(OwnOrigins::Mode::Local);
    origins.setBase(url("http://127.0.0.1:8123/"));
    EXPECT_TRUE(origins.adoptHomeRedirect(urls({ "http://127.0.0.1:8123/", "https://127.0.0.1:8443/app" })));
    // Port 8443 differs from the base's 8123, so the loopback rule of local mode does not cover
    // this address. It is ours through adoption alone, and 8444 shows that the adopted port is
    // exact.
    EXPECT_TRUE(origins.isOurs(url("https://127.0.0.1:8443/")));
    EXPECT_FALSE(origins.isOurs(url("https://127.0.0.1:8444/")));
    // Another host is another site, even in local mode.
    EXPECT_FALSE(origins.adoptHomeRedirect(urls({ "http://127.0.0.1:8123/", "http://studio.example:9000/app" })));
    EXPECT_FALSE(origins.isOurs(url("http://studio.example:9000/")));
    // Changing just the port of the base is enough to drop what was adopted.
    origins.setBase(url("http://127.0.0.1:8124/"));
    EXPECT_FALSE(origins.isOurs(url("https://127.0.0.1:8443/")));
}

TEST(OwnOrigins, SitesByThePublicSuffixList)
{
    const std::vector<std::pair<const char*, const char*>> rows {
        { "www.books.example", "books.example" },
        { "a.b.example.co.uk", "example.co.uk" },
        { "a.github.io", "a.github.io" },
        { "github.io", "github.io" },
        { "localhost", "localhost" },
        { "127.0.0.1", "127.0.0.1" },
        { "192.0.2.10", "192.0.2.10" },
        { "2001:db8::1", "2001:db8::1" },
        { "intranet", "intranet" },
    };
    for (const auto& [host, site] : rows)
        EXPECT_EQ(OwnOrigins::siteOf(host), site) << host;
}

// Sign-in hosts are ours, yet isSignInHost keeps them apart from the application's own pages, so a
// caller can grant those pages more.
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
    EXPECT_FALSE(origins.adoptHomeRedirect(urls({ "https://books.example/", "https://login.example.com/oauth" })));
    EXPECT_TRUE(origins.adopted().empty());
    EXPECT_TRUE(origins.isSignInHost(url("https://login.example.com/oauth")));
    EXPECT_FALSE(origins.isSignInHost(url("https://books.example/")));

    // Local mode has no sign-in hosts.
    OwnOrigins local(OwnOrigins::Mode::Local);
    local.setBase(url("http://127.0.0.1:8123/"));
    // The call is accepted but has no effect in local mode, so the host is neither ours nor a
    // sign-in host.
    local.setSignInHosts(urls({ "https://login.example.com/" }));
    EXPECT_FALSE(local.isOurs(url("https://login.example.com/")));
    EXPECT_FALSE(local.isSignInHost(url("https://login.example.com/")));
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
        // Both sides are turned into optional strings first. Comparing the const char* of the row
        // directly would compare pointers and not text, and a missing origin has to equal a
        // missing expectation.
        EXPECT_EQ(origin ? std::optional<std::string>(origin->absoluteString()) : std::nullopt,
            expected ? std::optional<std::string>(*expected) : std::nullopt)
            << text;
    }
}

} // namespace
