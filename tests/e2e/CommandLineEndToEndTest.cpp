// The built Corvala's command line and desktop identity: --version and --help
// without a display, addresses given at the first launch and handed on by a
// later one, and the X properties by which the desktop matches its windows to
// the desktop entry and shows its icon.
#include "core/base/Product.h"
#include "tests/e2e/EndToEnd.h"
#include "tests/support/gui/LocalServer.h"
#include "tests/support/gui/OpenRecorder.h"

#include <gtest/gtest.h>

#include <gdk/gdkx.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace corvala::testing;
using namespace std::chrono_literals;

namespace {

std::string page(const std::string& title)
{
    return "<!doctype html><title>" + title + "</title><h1>" + title + "</h1>";
}

bool opened(const OpenRecorder& recorder, const std::string& address)
{
    const auto lines = recorder.opened();
    return std::find(lines.begin(), lines.end(), address) != lines.end();
}

// A property of another program's window, read through GDK: its type's
// format and its items, 32-bit ones widened to longs as Xlib hands them.
struct Property {
    int format = 0;
    std::vector<unsigned char> bytes;
};

Property windowProperty(const std::string& id, const char* name, const char* type)
{
    GdkDisplay* display = gdk_display_get_default();
    g_autoptr(GdkWindow) window = gdk_x11_window_foreign_new_for_display(display, std::stoul(id));
    Property answer;
    if (!window)
        return answer;
    GdkAtom actualType = GDK_NONE;
    gint length = 0;
    guchar* data = nullptr;
    if (gdk_property_get(window, gdk_atom_intern(name, FALSE), gdk_atom_intern(type, FALSE), 0, G_MAXLONG, FALSE, &actualType,
            &answer.format, &length, &data)) {
        answer.bytes.assign(data, data + length);
        g_free(data);
    }
    return answer;
}

// WM_CLASS holds the instance and the class, each ended by a zero byte.
std::vector<std::string> windowClass(const std::string& id)
{
    const auto property = windowProperty(id, "WM_CLASS", "STRING");
    std::vector<std::string> parts;
    std::string part;
    for (unsigned char byte : property.bytes) {
        if (byte) {
            part += static_cast<char>(byte);
            continue;
        }
        parts.push_back(part);
        part.clear();
    }
    return parts;
}

// The sizes of the icons in the window's _NET_WM_ICON, which the desktop
// shows in its switcher and dock: width, height, then the pixels, for each.
std::vector<std::pair<unsigned long, unsigned long>> windowIconSizes(const std::string& id)
{
    const auto property = windowProperty(id, "_NET_WM_ICON", "CARDINAL");
    std::vector<std::pair<unsigned long, unsigned long>> sizes;
    if (property.format != 32)
        return sizes;
    const auto* values = reinterpret_cast<const unsigned long*>(property.bytes.data());
    const std::size_t count = property.bytes.size() / sizeof(unsigned long);
    for (std::size_t at = 0; at + 2 <= count;) {
        sizes.emplace_back(values[at], values[at + 1]);
        at += 2 + values[at] * values[at + 1];
    }
    return sizes;
}

// How many pixels of the window are the violet of the icon's frame, which no
// stock icon the About panel could fall back on has.
int iconFramePixels(const std::string& id)
{
    const auto file = std::filesystem::path(g_get_home_dir()) / "window.png";
    if (!run({ "import", "-window", id, file.string() }))
        return -1;
    g_autoptr(GdkPixbuf) image = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!image)
        return -1;
    const int channels = gdk_pixbuf_get_n_channels(image);
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_get_pixels(image);
    int count = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
            const guchar* pixel = pixels + y * stride + x * channels;
            if (pixel[0] >= 0x30 && pixel[0] <= 0x68 && pixel[1] >= 0x26 && pixel[1] <= 0x5a && pixel[2] >= 0x90 && pixel[2] <= 0xe4
                && pixel[2] > pixel[0] + 0x40)
                ++count;
        }
    }
    return count;
}

TEST(CommandLineEndToEnd, VersionAndHelpAnswerWithoutADisplay)
{
    Package package(std::nullopt);
    const std::string corvala = package.executable().string();
    EXPECT_EQ(run({ "env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", corvala, "--version" }),
        corvala::Product::name() + " " + corvala::Product::version + "\n");
    const auto help = run({ "env", "-u", "DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS", corvala, "--help" });
    ASSERT_TRUE(help) << "--help exits 0";
    EXPECT_NE(help->find("--version"), std::string::npos) << *help;
    EXPECT_NE(help->find("[ADDRESS…]"), std::string::npos) << *help;
    EXPECT_FALSE(run({ corvala, "--no-such-option" })) << "an unknown option fails";
    EXPECT_EQ(run({ "sh", "-c", "\"$0\" --no-such-option >/dev/null 2>&1; echo $?", corvala }), "1\n") << "with status 1";
    EXPECT_NE(help->find("--new-window"), std::string::npos) << *help;
    EXPECT_FALSE(hasWindow("Corvala"));
}

TEST(CommandLineEndToEnd, OwnAddressesOpenInWindowsOthersGoOutUnderThePageRuleAndALaterLaunchHandsItsOn)
{
    LocalServer server;
    server.route("/", page("Hosted Home"));
    server.route("/ledger", page("Ledger Page"));
    server.route("/shelf", page("Shelf Page"));
    saveHostedAddress(server.url("/"));
    OpenRecorder recorder;
    Package package(std::nullopt);
    std::filesystem::copy(
        CORVALA_TEST_BINARY_DIR "/stage/share/icons", package.folder.path() / "share/icons", std::filesystem::copy_options::recursive);
    const std::string corvala = package.executable().string();

    Process first({ corvala, server.url("/ledger"), "https://elsewhere.example/news" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Ledger Page"); }, 30s)) << "the first own address takes the home page's place";
    EXPECT_TRUE(recorder.waitFor("https://elsewhere.example/news"));
    runFor(500ms);
    EXPECT_EQ(server.hits("/"), 0) << "the home page was not opened besides";
    screenshot("command-line-first");

    // The desktop entry's StartupWMClass and icon name are the application ID.
    const auto ids = windowsNamed("Ledger Page");
    ASSERT_EQ(ids.size(), 1u);
    const auto wmClass = windowClass(ids.front());
    ASSERT_EQ(wmClass.size(), 2u);
    EXPECT_EQ(wmClass[1], corvala::Product::identifier);
    const auto sizes = windowIconSizes(ids.front());
    EXPECT_FALSE(sizes.empty()) << "the window carries the icon found under share/icons";
    EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](const auto& size) { return size.first == size.second && size.first > 0; }));

    // The About panel shows the same icon.
    EXPECT_EQ(iconFramePixels(ids.front()), 0) << "the page itself has no violet";
    run({ "gdbus", "call", "--session", "--dest", corvala::Product::identifier, "--object-path", "/org/corvala/Corvala", "--method",
        "org.gtk.Actions.Activate", "about", "[]", "{}" });
    ASSERT_TRUE(runUntil([] { return hasWindow("About Corvala"); }, 10s));
    runFor(500ms);
    EXPECT_GT(iconFramePixels(windowsNamed("About Corvala").front()), 1000);
    screenshot("about-panel");

    Process second({ corvala, server.url("/shelf"), "mailto:someone@example.com" });
    ASSERT_TRUE(second.waitForEnd(10s)) << "a later launch hands its addresses over and ends";
    EXPECT_TRUE(second.succeeded()) << second.status();
    ASSERT_TRUE(runUntil([] { return hasWindow("Shelf Page"); }, 20s)) << "the running Corvala opens its own address in a new window";
    EXPECT_TRUE(recorder.waitFor("mailto:someone@example.com"));
    EXPECT_TRUE(hasWindow("Ledger Page"));

    // A later launch whose addresses are refused says so on its own terminal
    // and fails, while the running Corvala opens nothing of them.
    const auto refused = run({ "sh", "-c", "cd / && \"$0\" \"$@\" 2>&1; echo \"status $?\"", corvala, "file:///etc/passwd",
        "smb://server/share", "javascript:alert(1)", "a word" });
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("Corvala does not open file:///etc/passwd: only its own pages"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("Corvala does not open smb://server/share: only its own pages"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("Corvala does not open javascript:alert(1): only its own pages"), std::string::npos) << *refused;
    // A word is a file's name in the folder the launch was started in.
    EXPECT_NE(refused->find("Corvala does not open file:///a%20word: only its own pages"), std::string::npos) << *refused;
    EXPECT_NE(refused->find("status 1\n"), std::string::npos) << *refused;
    runFor(500ms);
    EXPECT_FALSE(opened(recorder, "file:///etc/passwd")) << "no file goes out";
    EXPECT_FALSE(opened(recorder, "smb://server/share"));
    EXPECT_FALSE(opened(recorder, "javascript:alert(1)"));
    EXPECT_EQ(recorder.opened().size(), 2u) << "each address went out once";
    EXPECT_FALSE(first.ended());
    screenshot("command-line-second");
}

TEST(CommandLineEndToEnd, LocalAddressesWaitForTheServerAndTheFirstOwnOneOpensInsteadOfTheOpenPage)
{
    LocalServer server;
    server.route("/open", page("Launcher Open Page"));
    server.route("/records/7", page("Record Seven"));
    server.route("/records/8", page("Record Eight"));
    OpenRecorder recorder;
    // The launcher waits for the test before it reports ready.
    Package package("echo '{\"status\":\"Warming up\"}'\n"
                    "trap 'exit 0' TERM\n"
                    "while [ ! -e \"$2/go\" ]; do sleep 0.05; done\n"
                    "echo '{\"ready\":true,\"url\":\""
        + server.url("/") + "\",\"open\":\"" + server.url("/open")
        + "\"}'\n"
          "while :; do sleep 0.05; done\n");
    const std::string corvala = package.executable().string();
    Process first({ corvala, server.url("/records/7"), "http://localhost:" + std::to_string(server.port()) + "/records/8" });
    ASSERT_TRUE(runUntil([] { return hasWindow("Corvala"); }, 30s)) << "the cover shows while the server starts";
    runFor(500ms);
    EXPECT_TRUE(recorder.opened().empty()) << "nothing is decided before the server's address is known";

    writeFile(dataFolder() / "go", "");
    ASSERT_TRUE(runUntil([] { return hasWindow("Record Seven"); }, 20s));
    EXPECT_EQ(server.hits("/open"), 0) << "the launcher's page gave way to the address";
    // localhost on the server's port is the application's own too: a window, not the browser.
    EXPECT_TRUE(runUntil([] { return hasWindow("Record Eight"); }, 20s));
    EXPECT_TRUE(recorder.opened().empty());
}

} // namespace
