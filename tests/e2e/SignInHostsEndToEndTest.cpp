// Signing in through an identity provider on another host: with that host
// among the sign-in hosts its pages stay in Corvala's window, so the sign-in
// happens where the application runs, while the provider's own links
// elsewhere still go to the browser; without it the provider opens outside,
// as any foreign site does.
#include "core/browser/TrustedCertificates.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/OpenRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

std::string certificateFixture()
{
    return (std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls/server-first.pem").string();
}

// The application on http and the identity provider on https, both on
// 127.0.0.1 but on ports of their own: the provider's sign-in page sends the
// user back to the application by a redirect, as providers do, and links to
// a page of its own site that is neither.
struct SignInFixture {
    SignInFixture()
    {
        app.route("/", "<!doctype html><title>Records Home</title><a href=\"" + provider.url("/authorize") + "\">Sign in</a>");
        app.route("/welcome", "<!doctype html><title>Signed In</title><h1>Welcome back</h1>");
        provider.route("/authorize",
            "<!doctype html><title>Identity Provider</title><a href=\"/approve\">Continue</a> <a href=\"" + privacy + "\">Privacy</a>");
        provider.route("/approve", LocalServer::Response { "", "text/html", { { "Location", app.url("/welcome") } }, 303 });

        // The provider's certificate was trusted earlier, as the cover lets a user do.
        const std::string pem = readFile(certificateFixture());
        const std::string certificate = pem.substr(0, pem.find("-----BEGIN PRIVATE KEY"));
        corvala::TrustedCertificates store;
        EXPECT_TRUE(store.add({ "127.0.0.1", corvala::Certificates::describe(certificate)->fingerprint, certificate }));
        EXPECT_TRUE(store.save());
    }

    void saveSettings(const std::string& signInHosts)
    {
        writeFile(defaultsFile(), "[Corvala]\naddress=" + app.url("/") + "\n" + signInHosts, 0600);
    }

    OpenRecorder recorder;
    LocalServer app;
    LocalServer provider { 0, certificateFixture() };
    const std::string privacy = "http://localhost:" + std::to_string(LocalServer::closedPort()) + "/privacy";
    Package package { std::nullopt };
};

TEST(SignInHostsEndToEnd, APageOnASignInHostStaysInTheWindowAndItsLinksElsewhereGoOut)
{
    SignInFixture fixture;
    fixture.saveSettings("signInHosts=" + fixture.provider.baseURL() + "\n");
    Process corvala(fixture.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Records Home"); }, 30s));

    drive("Records Home", { "<Tab>", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Identity Provider"); }, 20s)) << "the provider's page opens in Corvala's window";
    EXPECT_GE(fixture.provider.hits("/authorize"), 1);
    screenshot("sign-in-host");

    // The provider's link to the rest of its site is not a sign-in page.
    drive("Identity Provider", { "<Tab>", "<Tab>", "<Return>" });
    ASSERT_TRUE(fixture.recorder.waitFor(fixture.privacy));
    EXPECT_TRUE(hasWindow("Identity Provider")) << "the window stays where it was";

    // Continuing signs in: the provider redirects back to the application.
    drive("Identity Provider", { "<shift+Tab>", "<Return>" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Signed In"); }, 20s));
    EXPECT_EQ(fixture.recorder.opened(), std::vector<std::string> { fixture.privacy }) << "nothing else went out";
    EXPECT_EQ(windowsNamed("Signed In").size(), 1u) << "in the same window";
}

TEST(SignInHostsEndToEnd, WithoutSignInHostsTheProviderOpensInTheBrowser)
{
    SignInFixture fixture;
    fixture.saveSettings("");
    Process corvala(fixture.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Records Home"); }, 30s));

    drive("Records Home", { "<Tab>", "<Return>" });
    ASSERT_TRUE(fixture.recorder.waitFor(fixture.provider.url("/authorize")));
    EXPECT_TRUE(hasWindow("Records Home"));
    EXPECT_EQ(fixture.provider.hits("/authorize"), 0) << "Corvala asked nothing of the provider";
}

} // namespace
