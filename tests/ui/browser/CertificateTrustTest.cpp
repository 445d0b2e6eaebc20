// A server of our own whose certificate comes from a private authority: the
// cover tells of it, shows it and trusts it after asking; the trust is kept
// for that host and that certificate alone.
#include "core/browser/TrustedCertificates.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/Widgets.h"
#include "tests/ui/browser/BrowserTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

using namespace corvala;
using namespace corvala::testing;
using corvala::ui::BrowserWindow;
using corvala::ui::CoverView;

namespace {

constexpr const char* firstFingerprint = "74:0A:43:3F:1D:27:42:AC:5C:C9:8B:28:5D:36:7D:CD:DD:2B:8B:C8:13:D1:55:3E:08:98:F9:0F:43:C5:8C:5A";
constexpr const char* secondFingerprint = "2C:6E:A6:D8:A8:36:0C:A9:35:D7:17:79:CF:CE:48:77:64:E3:66:43:9C:D1:BF:06:D3:B9:7D:2D:52:DB:29:8C";
constexpr const char* page = "<!doctype html><title>Private Server</title><h1>Served with a private certificate</h1>";

std::string fixture(const std::string& name)
{
    return (std::filesystem::path(CORVALA_TEST_SOURCE_DIR) / "tests/fixtures/tls" / ("server-" + name + ".pem")).string();
}

// The visible dialog with the title, or null.
GtkDialog* dialogTitled(const std::string& title)
{
    return GTK_DIALOG(shownWindowTitled(title, GTK_TYPE_DIALOG));
}

std::string secondaryText(GtkDialog* dialog)
{
    g_autofree char* text = nullptr;
    g_object_get(dialog, "secondary-text", &text, nullptr);
    return text ? text : "";
}

// Waits for the dialog, answers what it says and gives it the response.
std::string answer(const std::string& title, int response, const std::string& shot = {})
{
    GtkDialog* dialog = nullptr;
    if (!runUntil([&] { return (dialog = dialogTitled(title)) != nullptr; }))
        return "no dialog " + title;
    runFor(std::chrono::milliseconds(200));
    if (!shot.empty())
        screenshot(shot);
    const std::string text = secondaryText(dialog);
    gtk_dialog_response(dialog, response);
    runUntil([&] { return !dialogTitled(title); });
    return text;
}

bool coverIsUntrusted(BrowserWindow& window)
{
    return window.cover().isShown() && window.cover().state() == CoverView::State::Untrusted;
}

class CertificateTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        secure = std::make_unique<LocalServer>(0, fixture("first"));
        secure->route("/", page);
        owner = std::make_shared<Owner>(secure->port(), "https");
    }
    void TearDown() override
    {
        owner->windows.clear();
        EXPECT_TRUE(runUntil(
            [&] { return std::all_of(owner->made.begin(), owner->made.end(), [](const auto& window) { return window.expired(); }); }));
    }
    std::shared_ptr<BrowserWindow> windowLoading(const std::string& address)
    {
        auto window = owner->makeWindow();
        window->showWindow();
        window->load(*URL::parse(address));
        return window;
    }

    std::unique_ptr<LocalServer> secure;
    std::shared_ptr<Owner> owner;
};

TEST_F(CertificateTrust, OurServersRefusedCertificateIsShownAndTrustedAfterAsking)
{
    auto window = windowLoading(secure->url("/"));
    ASSERT_TRUE(runUntil([&] { return coverIsUntrusted(*window); }, std::chrono::seconds(20)));
    EXPECT_EQ(window->cover().text(),
        "The certificate of 127.0.0.1 is not trusted.\nIt does not come from an authority that this computer knows.");
    EXPECT_TRUE(gtk_widget_get_visible(window->cover().trustButton()));
    EXPECT_EQ(secure->hits("/"), 0) << "nothing is asked of a server that is not trusted";
    screenshot("certificate-untrusted");

    // Return shows the certificate.
    gtk_widget_activate(window->cover().button());
    const std::string details = answer("Certificate of 127.0.0.1", GTK_RESPONSE_CLOSE, "certificate-details");
    EXPECT_NE(details.find("Subject: "), std::string::npos) << details;
    EXPECT_NE(details.find("CN=first.records.test"), std::string::npos) << details;
    EXPECT_NE(details.find("Valid from: 2026-12-18 20:19 UTC\nValid until: 2126-11-24 20:19 UTC"), std::string::npos) << details;
    EXPECT_TRUE(details.ends_with(std::string("SHA-256 fingerprint:\n") + firstFingerprint)) << details;
    EXPECT_TRUE(coverIsUntrusted(*window));

    // Trusting asks first; Cancel keeps everything as it was.
    window->cover().trust();
    const std::string question = answer("Trust the certificate of 127.0.0.1?", GTK_RESPONSE_CANCEL, "certificate-trust-question");
    EXPECT_TRUE(question.ends_with(std::string("\n\n") + firstFingerprint)) << question;
    runFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(coverIsUntrusted(*window));
    EXPECT_FALSE(std::filesystem::exists(TrustedCertificates::file()));
    EXPECT_EQ(secure->hits("/"), 0);

    window->cover().trust();
    answer("Trust the certificate of 127.0.0.1?", GTK_RESPONSE_ACCEPT);
    ASSERT_TRUE(waitForPage(window->webView(), secure->url("/")));
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_GE(secure->hits("/"), 1);
    EXPECT_EQ(modeOf(TrustedCertificates::file()), 0600);
    const auto stored = TrustedCertificates::load().entries();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].host, "127.0.0.1");
    EXPECT_EQ(stored[0].fingerprint, firstFingerprint);
    screenshot("certificate-trusted");
}

TEST_F(CertificateTrust, AStoredCertificateIsAcceptedAtStartAndAnotherForTheSameHostIsRefused)
{
    TrustedCertificates store;
    const std::string pem = readFile(fixture("first"));
    ASSERT_TRUE(store.add({ "127.0.0.1", firstFingerprint, pem.substr(0, pem.find("-----BEGIN PRIVATE KEY")) }));
    ASSERT_TRUE(store.save());

    auto window = windowLoading(secure->url("/"));
    ASSERT_TRUE(waitForPage(window->webView(), secure->url("/")));
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_EQ(secure->hits("/"), 1);

    // The server now presents another certificate on the same address.
    const unsigned port = secure->port();
    secure.reset();
    secure = std::make_unique<LocalServer>(port, fixture("second"));
    secure->route("/", page);
    secure->route("/again", page);
    // Another path, so that no cache can answer in the server's place.
    window->load(*URL::parse(secure->url("/again")));
    ASSERT_TRUE(runUntil([&] { return coverIsUntrusted(*window); }, std::chrono::seconds(20)))
        << window->cover().isShown() << " " << window->cover().text() << " " << secure->hits("/again") << " "
        << webkit_web_view_get_uri(window->webView());
    window->cover().tryAgain();
    const std::string details = answer("Certificate of 127.0.0.1", GTK_RESPONSE_CLOSE);
    EXPECT_TRUE(details.ends_with(secondFingerprint)) << details;
    EXPECT_EQ(secure->hits("/again"), 0);
    EXPECT_EQ(TrustedCertificates::load().entries().size(), 1u);

    // The window is titled by what the cover tells of; after Cancel at the
    // trust question Back returns to the page before, which was the first.
    EXPECT_STREQ(gtk_window_get_title(window->window()), "127.0.0.1");
    window->cover().trust();
    answer("Trust the certificate of 127.0.0.1?", GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(coverIsUntrusted(*window));
    EXPECT_TRUE(window->isEnabled(Command::GoBack));
    window->goBack();
    EXPECT_FALSE(window->cover().isShown());
    EXPECT_STREQ(gtk_window_get_title(window->window()), "Private Server");
    EXPECT_FALSE(window->isEnabled(Command::GoBack)) << "the page before is the first of the history";
    EXPECT_EQ(secure->hits("/again"), 0);
    EXPECT_EQ(TrustedCertificates::load().entries().size(), 1u);
}

TEST_F(CertificateTrust, AnotherSitesCertificateIsNeverOfferedForTrust)
{
    // Our own address is an http one on another port; the secure server is foreign.
    owner = std::make_shared<Owner>(LocalServer::closedPort());
    auto window = windowLoading(secure->url("/"));
    ASSERT_TRUE(runUntil(
        [&] { return window->cover().isShown() && window->cover().state() == CoverView::State::Problem; }, std::chrono::seconds(20)));
    EXPECT_EQ(window->cover().text().rfind("127.0.0.1 cannot be reached.\n", 0), 0u) << window->cover().text();
    EXPECT_FALSE(gtk_widget_get_visible(window->cover().trustButton()));
    EXPECT_EQ(window->cover().button() ? std::string(gtk_button_get_label(GTK_BUTTON(window->cover().button()))) : "", "Try Again");
    EXPECT_FALSE(std::filesystem::exists(TrustedCertificates::file()));
}

} // namespace
