#include "tests/ui/browser/BrowserTestSupport.h"

#include "core/base/Paths.h"
#include "core/browser/PermissionStore.h"
#include "ui/base/SitePermissions.h"

#include <gtest/gtest.h>

#include <string>

namespace corvala::ui {
namespace {

using testing::evaluate;
using testing::runUntil;
using testing::waitForPage;

class PagePermissionsTest : public testing::BrowserTest {
protected:
    std::shared_ptr<BrowserWindow> page(const std::string& path = "/")
    {
        server.route(path, "<title>Asks</title><p>A page that asks</p>");
        auto window = shownWindow();
        // The engine's stand-in camera and microphone, so that capture works without hardware.
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(window->webView()), TRUE);
        window->load(address(path));
        EXPECT_TRUE(waitForPage(window->webView(), server.url(path)));
        return window;
    }

    // Starts a script whose promise ends in window.result. It is not waited
    // for: a page that reads the clipboard stops until the user has answered.
    static void start(BrowserWindow& window, const std::string& promise)
    {
        const std::string script = "window.result = 'pending'; (" + promise
            + ").then(r => window.result = 'ok ' + r, e => window.result = 'refused ' + e.name); 'started'";
        webkit_web_view_evaluate_javascript(window.webView(), script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    static std::string result(BrowserWindow& window)
    {
        std::string value;
        runUntil([&] {
            value = evaluate(window.webView(), "window.result");
            return value != "pending";
        });
        return value;
    }
    static bool asked(BrowserWindow& window)
    {
        return runUntil([&] { return window.permissions().bar() && window.permissions().bar()->isShown(); });
    }
    static void click(GtkWidget* button) { gtk_button_clicked(GTK_BUTTON(button)); }
    std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.port()); }
};

TEST_F(PagePermissionsTest, NotificationsAreAskedOnceAndRememberedUntilReset)
{
    auto window = page();
    start(*window, "Notification.requestPermission()");
    ASSERT_TRUE(asked(*window));
    PermissionBar& bar = *window->permissions().bar();
    EXPECT_EQ(bar.question(), host() + " wants to show notifications");
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(bar.rememberCheck()))) << "notifications are remembered by default";
    click(bar.allowButton());
    EXPECT_EQ(result(*window), "ok granted");
    EXPECT_FALSE(bar.isShown());

    // Kept privately in the data folder.
    const auto file = Paths::data() / "permissions.json";
    EXPECT_EQ(testing::modeOf(file), 0600);
    EXPECT_EQ(PermissionStore::load().decision(origin(), PermissionKind::Notifications), PermissionDecision::Allow);

    // Another page of the origin knows before it asks, and is not asked.
    auto second = page("/second");
    EXPECT_EQ(evaluate(second->webView(), "Notification.permission"), "granted");
    start(*second, "navigator.permissions.query({name: 'notifications'}).then(s => s.state)");
    EXPECT_EQ(result(*second), "ok granted");
    start(*second, "Notification.requestPermission()");
    EXPECT_EQ(result(*second), "ok granted");
    EXPECT_FALSE(second->permissions().bar());

    // A reset takes effect at once: the next page is asked again.
    SitePermissions::reset(origin(), PermissionKind::Notifications);
    EXPECT_EQ(PermissionStore::load().entries().size(), 0u);
    auto third = page("/third");
    EXPECT_EQ(evaluate(third->webView(), "Notification.permission"), "default");
    start(*third, "navigator.permissions.query({name: 'notifications'}).then(s => s.state)");
    EXPECT_EQ(result(*third), "ok prompt");
}

TEST_F(PagePermissionsTest, CameraAndMicrophoneAreSharedThisTimeOnlyAfterAllow)
{
    auto window = page();
    const std::string labels = "navigator.mediaDevices.enumerateDevices().then(l => l.map(d => d.label).join('|'))";
    start(*window, labels);
    const std::string before = result(*window);
    EXPECT_EQ(before.find_first_not_of("ok |"), std::string::npos) << "no device names before a grant: " << before;

    start(*window, "navigator.mediaDevices.getUserMedia({video: true, audio: true}).then(s => s.getTracks().length)");
    ASSERT_TRUE(asked(*window));
    PermissionBar& bar = *window->permissions().bar();
    EXPECT_EQ(bar.question(), host() + " wants to use your camera and microphone");
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(bar.rememberCheck()))) << "a capture is shared this time only by default";
    click(bar.allowButton());
    EXPECT_EQ(result(*window), "ok 2");
    start(*window, labels);
    const std::string after = result(*window);
    EXPECT_NE(after.find_first_not_of("ok |"), std::string::npos) << "the device names after the grant: " << after;
    EXPECT_TRUE(PermissionStore::load().entries().empty()) << "nothing remembered";

    // The engine keeps the grant while the page lasts; the next page is asked
    // again, and Block refuses it.
    webkit_web_view_reload(window->webView());
    ASSERT_TRUE(runUntil([&] { return webkit_web_view_is_loading(window->webView()); }));
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    start(*window, "navigator.mediaDevices.getUserMedia({video: true}).then(s => s.getTracks().length)");
    ASSERT_TRUE(asked(*window));
    EXPECT_EQ(bar.question(), host() + " wants to use your camera");
    click(bar.blockButton());
    EXPECT_EQ(result(*window), "refused NotAllowedError");
}

TEST_F(PagePermissionsTest, QuestionsQueueAndAClosedBarOrALeftPageBlocks)
{
    auto window = page();
    const std::string location
        = "new Promise((ok, no) => navigator.geolocation.getCurrentPosition(p => ok('position'), e => no({name: 'error ' + e.code})))";
    start(*window, location);
    ASSERT_TRUE(asked(*window));
    PermissionBar& bar = *window->permissions().bar();
    EXPECT_EQ(bar.question(), host() + " wants to know your location");
    evaluate(window->webView(), "Notification.requestPermission().then(r => window.second = r); 'started'");
    // The bar's close button blocks this time only, and the next question shows.
    gtk_info_bar_response(GTK_INFO_BAR(bar.widget()), GTK_RESPONSE_CLOSE);
    EXPECT_EQ(result(*window), "refused error 1");
    ASSERT_TRUE(asked(*window));
    EXPECT_EQ(bar.question(), host() + " wants to show notifications");
    // Leaving the page answers what is still asked.
    webkit_web_view_reload(window->webView());
    ASSERT_TRUE(runUntil([&] { return !bar.isShown(); }));
    EXPECT_TRUE(PermissionStore::load().entries().empty());

    // Blocked and remembered, the page is refused without a question.
    ASSERT_TRUE(waitForPage(window->webView(), server.url("/")));
    start(*window, location);
    ASSERT_TRUE(asked(*window));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(bar.rememberCheck()), TRUE);
    click(bar.blockButton());
    EXPECT_EQ(result(*window), "refused error 1");
    start(*window, location);
    EXPECT_EQ(result(*window), "refused error 1");
    EXPECT_FALSE(bar.isShown());
    start(*window, "navigator.permissions.query({name: 'geolocation'}).then(s => s.state)");
    EXPECT_EQ(result(*window), "ok denied");
}

TEST_F(PagePermissionsTest, LocationWithoutALocationServiceIsAnErrorAfterAllow)
{
    auto window = page();
    start(*window,
        "new Promise((ok, no) => navigator.geolocation.getCurrentPosition(p => ok('position'), e => no({name: 'error ' + e.code})))");
    ASSERT_TRUE(asked(*window));
    click(window->permissions().bar()->allowButton());
    // The test's session bus has no GeoClue: the page hears that the position is unavailable.
    EXPECT_EQ(result(*window), "refused error 2");
}

TEST_F(PagePermissionsTest, ReadingTheClipboardAsksAndWritingDoesNot)
{
    auto window = page();
    // A script the test runs counts as the user's gesture, as a click would.
    start(*window, "navigator.clipboard.writeText('copied from the page').then(() => 'written')");
    EXPECT_EQ(result(*window), "ok written");
    EXPECT_FALSE(window->permissions().bar()) << "writing asks nothing";
    // The page reads back what it wrote without a question; what another
    // program copied needs one.
    start(*window, "navigator.clipboard.readText()");
    EXPECT_EQ(result(*window), "ok copied from the page");
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "copied elsewhere", -1);
    start(*window, "navigator.clipboard.readText()");
    ASSERT_TRUE(asked(*window));
    EXPECT_EQ(window->permissions().bar()->question(), host() + " wants to read the clipboard");
    click(window->permissions().bar()->allowButton());
    EXPECT_EQ(result(*window), "ok copied elsewhere");
}

TEST_F(PagePermissionsTest, SignInHostsAreGivenNothing)
{
    owner->isSignInHost = [](const URL&) { return true; };
    auto window = page();
    start(*window, "Notification.requestPermission()");
    EXPECT_EQ(result(*window), "ok denied");
    start(*window, "navigator.mediaDevices.getUserMedia({audio: true}).then(s => s.getTracks().length)");
    EXPECT_EQ(result(*window), "refused NotAllowedError");
    // The engine itself turns a denied camera, microphone or location into
    // "prompt" for a page that was never refused them; notifications tell.
    start(*window, "navigator.permissions.query({name: 'notifications'}).then(s => s.state)");
    EXPECT_EQ(result(*window), "ok denied");
    const std::string location
        = "new Promise((ok, no) => navigator.geolocation.getCurrentPosition(p => ok('position'), e => no({name: 'error ' + e.code})))";
    start(*window, location);
    EXPECT_EQ(result(*window), "refused error 1");
    EXPECT_FALSE(window->permissions().bar()) << "nothing was asked";
}

} // namespace
} // namespace corvala::ui
