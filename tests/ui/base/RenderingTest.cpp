/*
 * Checks how the rendering path is chosen and applied, and that a view's web process can be
 * started before its first page. The table cases pass drivers and variables straight to
 * chooseRenderingPath(), so they depend neither on the machine nor on its environment. The next
 * test uses chooseRendering(), which works on the process's real environment and leaves its result
 * for renderingPath() and applyRendering(); it therefore has to be called again after every change
 * of the variables. The last test runs WebKit views against a local server.
 */
#include "ui/base/Rendering.h"

#include "tests/support/TestSupport.h"
#include "tests/support/gui/LocalServer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>

namespace corvala::ui {
namespace {

using testing::LocalServer;
using testing::runUntil;
using testing::ScopedEnvironment;

// One row of the table. A variable missing from the map counts as unset. The name also becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct PathCase {
    const char* name;
    std::vector<std::string> drivers;
    std::map<std::string, std::string> environment;
    RenderingPath expected;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of PathCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class RenderingPaths : public ::testing::TestWithParam<PathCase> { };

TEST_P(RenderingPaths, ChoosesByRenderNodesAndMesaVariables)
{
    const PathCase& row = GetParam();
    // Answers as getenv() does, with null for an unset variable. The pointer leads into the row's
    // own map, which outlives the call.
    auto environment = [&](const char* name) -> const char* {
        auto found = row.environment.find(name);
        return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(chooseRenderingPath(row.drivers, environment), row.expected);
}

// Virtual drivers do not count as a GPU: "vgem" with "vkms" gives Software, while "vgem" beside
// "nouveau" gives Default. The variables can overrule a real GPU: "i915" with
// LIBGL_ALWAYS_SOFTWARE at "1" is Software, and at "0" it stays Default.
INSTANTIATE_TEST_SUITE_P(Cases, RenderingPaths,
    ::testing::Values(PathCase { "NoRenderNode", {}, {}, RenderingPath::Software },
        PathCase { "IntelGpu", { "i915" }, {}, RenderingPath::Default }, PathCase { "AmdGpu", { "amdgpu" }, {}, RenderingPath::Default },
        PathCase { "UnknownDriverCountsAsGpu", { "" }, {}, RenderingPath::Default },
        PathCase { "VirtualNodesOnly", { "vgem", "vkms" }, {}, RenderingPath::Software },
        PathCase { "VirtualNodeBesideGpu", { "vgem", "nouveau" }, {}, RenderingPath::Default },
        PathCase { "MesaAskedForSoftware", { "i915" }, { { "LIBGL_ALWAYS_SOFTWARE", "1" } }, RenderingPath::Software },
        PathCase { "MesaSoftwareWordTrue", { "i915" }, { { "LIBGL_ALWAYS_SOFTWARE", "true" } }, RenderingPath::Software },
        PathCase { "MesaSoftwareOff", { "i915" }, { { "LIBGL_ALWAYS_SOFTWARE", "0" } }, RenderingPath::Default },
        PathCase { "MesaSoftwareEmpty", { "i915" }, { { "LIBGL_ALWAYS_SOFTWARE", "" } }, RenderingPath::Default },
        PathCase { "GalliumLlvmpipe", { "i915" }, { { "GALLIUM_DRIVER", "llvmpipe" } }, RenderingPath::Software },
        PathCase { "GalliumSoftpipe", { "amdgpu" }, { { "GALLIUM_DRIVER", "softpipe" } }, RenderingPath::Software },
        PathCase { "GalliumHardware", { "amdgpu" }, { { "GALLIUM_DRIVER", "radeonsi" } }, RenderingPath::Default }),
    [](const ::testing::TestParamInfo<PathCase>& row) { return std::string(row.param.name); });

// New settings for every call, so that a policy applied earlier cannot be mistaken for one applied
// now.
WebKitHardwareAccelerationPolicy policyAfterApplying()
{
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    applyRendering(settings);
    return webkit_settings_get_hardware_acceleration_policy(settings);
}

TEST(Rendering, SoftwarePathSetsOnlyWhatTheUserLeftUnset)
{
    // Taken from settings that applyRendering() never touched, so the later comparisons hold
    // whatever WebKit's default is.
    const WebKitHardwareAccelerationPolicy defaultPolicy = [] {
        g_autoptr(WebKitSettings) settings = webkit_settings_new();
        return webkit_settings_get_hardware_acceleration_policy(settings);
    }();
    ScopedEnvironment environment;
    // Asking Mesa for software rendering forces the Software path on any machine, with or without
    // a GPU, so the values below can be fixed.
    environment.set("LIBGL_ALWAYS_SOFTWARE", "1");
    // Null unsets a variable, which leaves chooseRendering() free to set it.
    environment.set("WEBKIT_DISABLE_DMABUF_RENDERER", nullptr);
    environment.set("WEBKIT_DISABLE_COMPOSITING_MODE", nullptr);
    environment.set("GDK_GL", nullptr);

    chooseRendering();
    EXPECT_EQ(renderingPath(), RenderingPath::Software);
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
    EXPECT_STREQ(g_getenv("GDK_GL"), "disable");
    EXPECT_EQ(policyAfterApplying(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // A user who chose compositing and GDK's GL keeps the choice.
    environment.set("WEBKIT_DISABLE_DMABUF_RENDERER", nullptr);
    environment.set("WEBKIT_DISABLE_COMPOSITING_MODE", "0");
    environment.set("GDK_GL", "");
    chooseRendering();
    EXPECT_EQ(renderingPath(), RenderingPath::Software);
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "1");
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "0");
    EXPECT_STREQ(g_getenv("GDK_GL"), "");
    // The path is still Software, yet the policy is not forced to NEVER: with compositing mode at
    // "0" the user's choice governs the settings too.
    EXPECT_EQ(policyAfterApplying(), defaultPolicy);

    // Mesa on a GPU, as far as the variables tell: WebKit's defaults stay.
    environment.set("LIBGL_ALWAYS_SOFTWARE", "0");
    environment.set("WEBKIT_DISABLE_DMABUF_RENDERER", nullptr);
    environment.set("WEBKIT_DISABLE_COMPOSITING_MODE", nullptr);
    environment.set("GDK_GL", nullptr);
    chooseRendering();
    // Software is no longer asked for, so the machine's render nodes decide and either result is
    // right. On the Default path nothing may have been written to the three variables.
    if (renderingPath() == RenderingPath::Default) {
        EXPECT_EQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), nullptr);
        EXPECT_EQ(g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), nullptr);
        EXPECT_EQ(g_getenv("GDK_GL"), nullptr);
        EXPECT_EQ(policyAfterApplying(), defaultPolicy);
    } else {
        // This machine has no GPU render node.
        EXPECT_EQ(chooseRenderingPath({}, [](const char*) { return nullptr; }), RenderingPath::Software);
    }
}

// A view's process starts ahead of its first page, with no page given to the
// view: ending the process is seen before anything was loaded, where a view
// left alone has no process to end. A started view then loads its first page
// as any other does.
TEST(Rendering, StartedWebProcessRunsBeforeThePageAndThePageLoadsIntoTheView)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Page</title><p>page</p>");
    g_autoptr(WebKitWebContext) context = webkit_web_context_new();
    // All views share one context. g_object_new() returns a widget with a floating reference,
    // which sink() takes over.
    const auto makeView = [&] {
        return GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    };
    // Counts the ends of a view's web process. The counter is passed by address, so it must live
    // as long as the signal can fire.
    const auto countEnds = [](WebKitWebView* view, int* ends) {
        g_signal_connect(view, "web-process-terminated",
            G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) { ++*static_cast<int*>(data); }), ends);
    };

    auto idle = makeView();
    int idleEnds = 0;
    countEnds(idle.get(), &idleEnds);
    auto started = makeView();
    int startedEnds = 0;
    countEnds(started.get(), &startedEnds);

    startWebProcess(started.get());
    EXPECT_EQ(webkit_web_view_get_uri(started.get()), nullptr);
    // Both views are told to end their process, but only the started one has one to end. That no
    // signal comes cannot be waited for, so the idle view's count is judged at the end of the
    // test, after the main loop has run for the other steps.
    webkit_web_view_terminate_web_process(idle.get());
    webkit_web_view_terminate_web_process(started.get());
    ASSERT_TRUE(runUntil([&] { return startedEnds == 1; }));
    EXPECT_EQ(webkit_web_view_get_uri(started.get()), nullptr);

    // A new view, because the started one has just lost its process.
    auto view = makeView();
    startWebProcess(view.get());
    bool pageLoaded = false;
    g_signal_connect(view.get(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(data) = true;
    }),
        &pageLoaded);
    webkit_web_view_load_uri(view.get(), server.url("/").c_str());
    ASSERT_TRUE(runUntil([&] { return pageLoaded; }));
    // The title is waited for separately, as it need not have reached the view when the load is
    // reported finished.
    ASSERT_TRUE(runUntil([&] {
        const char* title = webkit_web_view_get_title(view.get());
        return title && std::string(title) == "Page";
    }));
    EXPECT_EQ(webkit_web_view_get_uri(view.get()), server.url("/"));
    // By now the started view's end has long been told; the idle one had none.
    EXPECT_EQ(idleEnds, 0);
    EXPECT_EQ(startedEnds, 1);
}

} // namespace
} // namespace corvala::ui
