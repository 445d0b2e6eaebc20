// Corvala under a desktop that prefers dark windows and then switches to its
// light style: the settings portal is the test's stand-in.
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/SettingsPortal.h"

#include <gtest/gtest.h>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// The page names itself after the colour scheme it is shown in, and follows
// it; once it differs from the one the page first met, the title says which
// that was, so a page that started in the wrong scheme cannot hide it.
constexpr const char* schemePage = "<!doctype html><html><head><style>body { background: #fafafa; color: #222; }"
                                   "@media (prefers-color-scheme: dark) { body { background: #1e1e1e; color: #eee; } }</style></head>"
                                   "<body><h1>Your records</h1><p>Shown in the desktop's style.</p><script>"
                                   "const scheme = matchMedia('(prefers-color-scheme: dark)');"
                                   "const word = (dark) => dark ? 'dark' : 'light';"
                                   "const first = scheme.matches;"
                                   "const name = () => { document.title = 'Scheme ' + word(scheme.matches)"
                                   " + (scheme.matches === first ? '' : ' since ' + word(first)); };"
                                   "name(); scheme.addEventListener('change', name);</script></body></html>";

// Corvala in hosted mode on the page above, under a desktop whose colour
// scheme the test's settings portal gives (1 dark, 2 light).
struct OnSchemePage {
    explicit OnSchemePage(unsigned scheme)
        : portal(scheme)
        , package(served(server))
    {
    }
    // The address is saved before the package is made, as a user's is.
    static std::optional<std::string> served(LocalServer& server)
    {
        server.route("/", schemePage);
        saveHostedAddress(server.url("/"));
        return std::nullopt;
    }
    SettingsPortal portal;
    LocalServer server;
    Package package;
};

TEST(DarkStyleEndToEnd, TheWindowItsMenuAndThePageFollowTheDesktopLive)
{
    OnSchemePage desktop(1);
    auto& portal = desktop.portal;
    ASSERT_TRUE(portal.isServing());
    Process corvala(desktop.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Scheme dark"); }, 30s)) << "the page is dark from its first script on";
    screenshot("dark-style-window-dark");
    drive("Scheme dark", { "<F10>" });
    screenshot("dark-style-menu-dark");
    drive("Scheme dark", { "<Escape>" });

    portal.setColorScheme(2);
    ASSERT_TRUE(runUntil([] { return hasWindow("Scheme light since dark"); }, 10s)) << "the page follows the desktop's switch";
    screenshot("dark-style-window-light");
    drive("Scheme light since dark", { "<F10>" });
    screenshot("dark-style-menu-light");
    drive("Scheme light since dark", { "<Escape>" });

    portal.setColorScheme(1);
    ASSERT_TRUE(runUntil([] { return hasWindow("Scheme dark"); }, 10s)) << "and back";

    drive("Scheme dark", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(10s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
}

// On a light desktop the style manager starts only once the first page has
// loaded; from then on it follows the desktop as it does from the start on a
// dark one.
TEST(DarkStyleEndToEnd, ALightDesktopsLaterSwitchToDarkIsFollowed)
{
    OnSchemePage desktop(2);
    auto& portal = desktop.portal;
    ASSERT_TRUE(portal.isServing());
    Process corvala(desktop.package.executable());
    ASSERT_TRUE(runUntil([] { return hasWindow("Scheme light"); }, 30s));
    portal.setColorScheme(1);
    ASSERT_TRUE(runUntil([] { return hasWindow("Scheme dark since light"); }, 10s)) << "the page follows the desktop's switch";

    drive("Scheme dark since light", { "<ctrl+q>" });
    ASSERT_TRUE(corvala.waitForEnd(10s));
    EXPECT_TRUE(corvala.succeeded()) << corvala.status();
}

} // namespace
