// The built Corvala as a screen reader meets it over the accessibility bus:
// the cover's status line is a status bar, the problem's text is read with
// Try Again, and a screen reader reading along a page's label that holds a
// check box (which ended the web process under a screen reader elsewhere)
// leaves the page as it was.
#include "tests/e2e/Accessible.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// Corvala with its accessibility bridge on, and the page's, which
// tests/gui-run.sh turns off.
std::vector<std::string> withBridge(const Package& package)
{
    return { "/usr/bin/env", "-u", "NO_AT_BRIDGE", "-u", "GTK_A11Y", package.executable().string() };
}

bool hasTextNode(const std::string& text)
{
    const auto nodes = accessibleNodes("corvala");
    return std::any_of(nodes.begin(), nodes.end(), [&](const AccessibleNode& node) { return node.text == text; });
}

} // namespace

TEST(AccessibilityEndToEnd, TheProblemCoverIsReadWithItsButtonAndItsLineIsAStatusBar)
{
    // Nothing listens on the port: the hosted address cannot be reached.
    saveHostedAddress("http://127.0.0.1:" + std::to_string(freePort()) + "/");
    Package package(std::nullopt);
    Process corvala(withBridge(package));
    ASSERT_TRUE(runUntil(
        [] {
            const auto nodes = accessibleNodes("corvala");
            return std::any_of(
                nodes.begin(), nodes.end(), [](const auto& node) { return node.name == "Try Again" && !node.description.empty(); });
        },
        30s))
        << "no Try Again described by the problem on the bus";
    const auto nodes = accessibleNodes("corvala");
    auto button = std::find_if(nodes.begin(), nodes.end(), [](const auto& node) { return node.name == "Try Again"; });
    ASSERT_NE(button, nodes.end());
    EXPECT_NE(button->description.find("cannot be reached."), std::string::npos) << button->description;
    auto status = std::find_if(nodes.begin(), nodes.end(), [](const auto& node) { return node.role == "statusbar" && !node.text.empty(); });
    ASSERT_NE(status, nodes.end()) << "the cover's line is no status bar";
    EXPECT_EQ(status->text.substr(0, status->text.find('\n')), button->description.substr(0, button->description.find('\n')));
    screenshot("accessibility-problem-cover");
}

TEST(AccessibilityEndToEnd, ReadingAlongALabelWithACheckBoxLeavesThePageRunning)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Keep</title><label><input type=checkbox> Keep</label>");
    saveHostedAddress(server.url("/"));
    Package package(std::nullopt);
    Process corvala(withBridge(package));
    // The object replacement character stands for the check box.
    const std::string labelText = "\xEF\xBF\xBC Keep";
    ASSERT_TRUE(runUntil([&] { return hasTextNode(labelText); }, 30s)) << "the page's label never reached the bus";
    ASSERT_EQ(server.hits("/"), 1);

    // The label and the paragraph around it.
    EXPECT_GE(readAlong("corvala", labelText), 1);
    runFor(1500ms);
    // A web process that ended would have been replaced and the page loaded again.
    EXPECT_EQ(server.hits("/"), 1);
    EXPECT_TRUE(hasTextNode(labelText));
    EXPECT_FALSE(corvala.ended());
}
