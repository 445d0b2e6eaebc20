#pragma once

#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/OpenRecorder.h"
#include "ui/browser/BrowserWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvala::testing {

// Evaluates a script in the page and answers its result as text ("error: ..." on failure).
std::string evaluate(WebKitWebView* webView, const std::string& script);
// Waits until the web view shows the address and has stopped loading.
bool waitForPage(WebKitWebView* webView, const std::string& url);

// The application controller's part, as small as the tests need: the windows
// list, isOurs for the test server, makeWindow and onClose, given to each
// window as its hooks.
class Owner : public std::enable_shared_from_this<Owner> {
public:
    explicit Owner(unsigned ourPort, std::string ourScheme = "http")
        : m_port(ourPort)
        , m_scheme(std::move(ourScheme))
    {
        origins.setBase(URL::parse(m_scheme + "://127.0.0.1:" + std::to_string(m_port) + "/"));
    }
    std::shared_ptr<ui::BrowserWindow> makeWindow(std::shared_ptr<WindowConfiguration> configuration = nullptr);
    bool isOurs(const URL& url) const;

    std::vector<std::shared_ptr<ui::BrowserWindow>> windows;
    // Every window it made, to see that each is let go.
    std::vector<std::weak_ptr<ui::BrowserWindow>> made;
    int closes = 0;
    std::vector<AppWindow*> closed;
    bool withMakeWindow = true;
    // When more than 0: every window it makes gets a bar of that height above
    // its content, as the application's menu bar stands above the page.
    int barHeight = 0;
    // The sign-in hosts' rule given to each window, if any.
    std::function<bool(const URL&)> isSignInHost;
    // As the application controller does with a redirected home load: the
    // real rule judges it, and where it arrived on the stored address's site
    // is the owner's too from then on.
    OwnOrigins origins;
    std::vector<std::string> redirectedTo;
    // The sign-in hosts the user agreed to on a cover; without
    // withSignInHosts no cover offers one.
    bool withSignInHosts = true;
    std::vector<std::string> signInHostsAdded;
    // What every window it makes is told of where its pages come from, and
    // the network it is given (none: the network counts as there).
    OwnOrigins::Mode mode = OwnOrigins::Mode::Hosted;
    std::shared_ptr<NetworkState> network;

private:
    unsigned m_port;
    std::string m_scheme;
};

// Browser windows made by an Owner whose own addresses are the test server's.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<ui::BrowserWindow> shownWindow();
    // A shown window that has loaded the path from the test server.
    std::shared_ptr<ui::BrowserWindow> openPage(const std::string& path);
    URL address(const std::string& path) const { return *URL::parse(server.url(path)); }
    // The same server under another name: foreign by the owner's rule, and still on 127.0.0.1.
    std::string foreign(const std::string& path) const { return "http://localhost:" + std::to_string(server.port()) + path; }

    LocalServer server;
    std::shared_ptr<Owner> owner;
};

// A key press in the window, as the user's: a user activation, after which
// the page may open one window. (A script run through the engine's API
// counts as the user's for the page, but the window sees no input of it.)
void userActivation(ui::BrowserWindow& window);

// Whether two 8-bit colours agree within the rounding of a double colour to 8 bits.
bool near(const std::array<int, 3>& a, const std::array<int, 3>& b);
// The colour of the window's pixel near the top left of the page area.
std::array<int, 3> pixelAtPage(ui::BrowserWindow& window);

} // namespace corvala::testing
