#include "tests/ui/browser/BrowserTestSupport.h"

#include <filesystem>

using namespace corvala;
using namespace corvala::testing;

// A sign-in the user asked to keep lives in a cookie with an expiry; it must
// reach the disk so that it outlives Corvala's process.
TEST(Cookies, PersistentCookiesAreStoredInTheDataFolder)
{
    LocalServer server;
    server.route("/",
        LocalServer::Response { "<title>kept</title>", "text/html; charset=utf-8",
            { { "Set-Cookie", "corvala_kept=yes; Max-Age=86400; Path=/; HttpOnly; SameSite=Lax" } } });
    auto owner = std::make_shared<Owner>(server.port());
    auto window = owner->makeWindow();
    window->showWindow();
    window->load(*URL::parse(server.url("/")));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));

    const auto store = std::filesystem::path(g_get_user_data_dir()) / "Corvala/web/cookies.sqlite";
    EXPECT_TRUE(runUntil([&] { return readFile(store).find("corvala_kept") != std::string::npos; }, std::chrono::seconds(10))) << store;
    const std::weak_ptr<ui::BrowserWindow> made = window;
    window.reset();
    owner->windows.clear();
    EXPECT_TRUE(runUntil([&] { return made.expired(); }));
}
