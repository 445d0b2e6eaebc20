// Closing and quitting with the user's input in a page, as a user does it:
// the page is asked first and Stay keeps everything; and a page that shows
// one dialog after another still lets its window close and Corvala quit.
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Xlib defines None and Bool, which GoogleTest uses as names: it comes last.
#include <gdk/gdkx.h>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

// A text area that asks before the page is left once something is typed into it.
constexpr const char* editor = "<!doctype html><title>Editor</title><body style='margin:0'>"
                               "<textarea id='text' style='width:100%;height:300px'></textarea><script>"
                               "document.getElementById('text').addEventListener('input', () => {"
                               "  addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });"
                               "  document.title = 'Editing';"
                               "}, { once: true });</script>";

// What a window manager sends when the window's close button is pressed.
void pressCloseButton(const std::string& title)
{
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    for (const auto& id : windowsNamed(title)) {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = std::stoul(id);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    }
    XFlush(display);
}

struct Way {
    const char* name;
    std::function<void(const std::string& title)> close;
};

const std::vector<Way> ways {
    { "close button", [](const std::string& title) { pressCloseButton(title); } },
    { "Ctrl+W", [](const std::string& title) { drive(title, { "<ctrl+w>" }); } },
    { "Ctrl+Q", [](const std::string& title) { drive(title, { "<ctrl+q>" }); } },
};

TEST(LeavePageEndToEnd, ClosingOrQuittingWithUnsavedInputAsksThePageAndStayKeepsIt)
{
    for (const Way& way : ways) {
        LocalServer server;
        server.route("/", editor);
        saveHostedAddress(server.url("/"));
        Package package(std::nullopt);
        Process corvala(package.executable());
        ASSERT_TRUE(runUntil([] { return hasWindow("Editor"); }, 30s)) << way.name;
        // Into the text area, below the menu bar, and typed as a user types.
        drive("Editor", {});
        run({ "xdotool", "search", "--onlyvisible", "--name", "^Editor$", "mousemove", "--window", "%1", "80", "120", "click", "1" });
        drive("Editor", { "draft" });
        ASSERT_TRUE(runUntil([] { return hasWindow("Editing"); }, 10s)) << way.name;
        // The page's question is titled with its host, as every page dialog is.
        const std::string host = "127.0.0.1:" + std::to_string(server.port());

        way.close("Editing");
        ASSERT_TRUE(runUntil([&] { return hasWindow(host); }, 10s)) << way.name << ": the page asks first";
        screenshot("leave-page-question-end-to-end");
        // Escape is Stay on Page.
        drive(host, { "<Escape>" });
        ASSERT_TRUE(runUntil([&] { return !hasWindow(host); }, 10s)) << way.name;
        runFor(500ms);
        EXPECT_TRUE(hasWindow("Editing")) << way.name << ": Stay keeps the window";
        EXPECT_FALSE(corvala.ended()) << way.name << ": Stay keeps Corvala";

        way.close("Editing");
        ASSERT_TRUE(runUntil([&] { return hasWindow(host); }, 10s)) << way.name;
        // Return is Leave Page; the window goes, and with it (the last one) Corvala.
        drive(host, { "<Return>" });
        EXPECT_TRUE(corvala.waitForEnd(15s)) << way.name << ": Leave goes on";
        EXPECT_TRUE(corvala.succeeded()) << way.name;
    }
}

TEST(LeavePageEndToEnd, APageShowingOneAlertAfterAnotherStillClosesAndQuits)
{
    for (const char* key : { "<ctrl+w>", "<ctrl+q>" }) {
        LocalServer server;
        server.route("/", "<!doctype html><title>Alerts</title><script>setTimeout(() => { for (;;) alert('Again'); }, 300);</script>");
        saveHostedAddress(server.url("/"));
        Package package(std::nullopt);
        Process corvala(package.executable());
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        ASSERT_TRUE(runUntil([&] { return hasWindow(host); }, 30s)) << key;
        // The key pressed in the dialog reaches the window's and the application's commands.
        drive(host, { key });
        EXPECT_TRUE(corvala.waitForEnd(15s)) << key;
        EXPECT_TRUE(corvala.succeeded()) << key;
    }
}

} // namespace
