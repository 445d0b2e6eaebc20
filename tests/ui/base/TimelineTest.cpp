#include "ui/base/Timeline.h"

#include "core/base/GObjectPtr.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvala::ui {
namespace {

using testing::LocalServer;
using testing::runUntil;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

std::vector<std::string> steps(const std::filesystem::path& file)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        found.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return found;
}

// The benchmark reads the steps of the first page from the file in the order
// they happened; without the variable nothing is written anywhere.
TEST(Timeline, NotesTheFirstPagesStepsInOrderOnlyWhenAsked)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Page</title><p>page</p>");
    TemporaryFolder folder;
    const auto file = folder.path() / "timeline";
    ScopedEnvironment environment;

    environment.set("CORVALA_TIMELINE", nullptr);
    Timeline::mark("main");
    Timeline::watchEngine();
    EXPECT_FALSE(std::filesystem::exists(file));

    environment.set("CORVALA_TIMELINE", file.c_str());
    Timeline::mark("main");
    Timeline::watchEngine();
    auto view = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(webkit_web_view_new()));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.get()));
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view.get(), server.url("/").c_str());
    ASSERT_TRUE(runUntil([&] {
        // The first frame may be drawn before the load event or after it.
        const auto found = steps(file);
        return std::ranges::find(found, "load event") != found.end() && std::ranges::find(found, "first frame drawn") != found.end();
    }));
    const std::vector<std::string> expected { "main", "web process launching", "load started", "load committed", "load event",
        "first frame drawn" };
    auto found = steps(file);
    // The first frame may be drawn before the load event or after it.
    if (found.size() == expected.size() && found[4] == "first frame drawn")
        std::swap(found[4], found[5]);
    EXPECT_EQ(found, expected);
    gtk_widget_destroy(window);
}

} // namespace
} // namespace corvala::ui
