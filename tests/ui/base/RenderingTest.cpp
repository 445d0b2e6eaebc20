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

struct PathCase {
    const char* name;
    std::vector<std::string> drivers;
    std::map<std::string, std::string> environment;
    RenderingPath expected;
};

void PrintTo(const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class RenderingPaths : public ::testing::TestWithParam<PathCase> { };

TEST_P(RenderingPaths, ChoosesByRenderNodesAndMesaVariables)
{
    const PathCase& row = GetParam();
    auto environment = [&](const char* name) -> const char* {
        auto found = row.environment.find(name);
        return found == row.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(chooseRenderingPath(row.drivers, environment), row.expected);
}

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

WebKitHardwareAccelerationPolicy policyAfterApplying()
{
    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    applyRendering(settings);
    return webkit_settings_get_hardware_acceleration_policy(settings);
}

TEST(Rendering, SoftwarePathSetsOnlyWhatTheUserLeftUnset)
{
    const WebKitHardwareAccelerationPolicy defaultPolicy = [] {
        g_autoptr(WebKitSettings) settings = webkit_settings_new();
        return webkit_settings_get_hardware_acceleration_policy(settings);
    }();
    ScopedEnvironment environment;
    environment.set("LIBGL_ALWAYS_SOFTWARE", "1");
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
    EXPECT_EQ(policyAfterApplying(), defaultPolicy);

    // Mesa on a GPU, as far as the variables tell: WebKit's defaults stay.
    environment.set("LIBGL_ALWAYS_SOFTWARE", "0");
    environment.set("WEBKIT_DISABLE_DMABUF_RENDERER", nullptr);
    environment.set("WEBKIT_DISABLE_COMPOSITING_MODE", nullptr);
    environment.set("GDK_GL", nullptr);
    chooseRendering();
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

// The hidden view starts the process that a related view's first page then
// uses, gives the related view no address, and lets itself go once its blank
// page is in.
TEST(Rendering, StartedWebProcessIsSharedAndTheHiddenViewLetsGo)
{
    LocalServer server;
    server.route("/", "<!doctype html><title>Page</title><p>page</p>");
    g_autoptr(WebKitWebContext) context = webkit_web_context_new();

    GObjectPtr<WebKitWebView> warm = startWebProcess(context);
    ASSERT_TRUE(warm);
    bool blankLoaded = false;
    bool warmEnded = false;
    g_signal_connect(warm.get(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(data) = true;
    }),
        &blankLoaded);
    g_signal_connect(warm.get(), "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) { *static_cast<bool*>(data) = true; }),
        &warmEnded);

    auto view = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", warm.get(), nullptr)));
    EXPECT_EQ(webkit_web_view_get_context(view.get()), context);
    ASSERT_TRUE(runUntil([&] { return blankLoaded; }));
    EXPECT_STREQ(webkit_web_view_get_uri(warm.get()), "about:blank");
    EXPECT_EQ(webkit_web_view_get_uri(view.get()), nullptr);

    bool pageLoaded = false;
    g_signal_connect(view.get(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED)
            *static_cast<bool*>(data) = true;
    }),
        &pageLoaded);
    webkit_web_view_load_uri(view.get(), server.url("/").c_str());
    ASSERT_TRUE(runUntil([&] { return pageLoaded; }));
    ASSERT_TRUE(runUntil([&] {
        const char* title = webkit_web_view_get_title(view.get());
        return title && std::string(title) == "Page";
    }));

    // One process: ending the page's ends the hidden view's.
    webkit_web_view_terminate_web_process(view.get());
    EXPECT_TRUE(runUntil([&] { return warmEnded; }));

    // Ours is the last reference: the hidden view let go of its own.
    WebKitWebView* hidden = warm.get();
    g_object_add_weak_pointer(G_OBJECT(hidden), reinterpret_cast<gpointer*>(&hidden));
    g_signal_handlers_disconnect_matched(warm.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &blankLoaded);
    g_signal_handlers_disconnect_matched(warm.get(), G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &warmEnded);
    warm.reset();
    EXPECT_TRUE(runUntil([&] { return hidden == nullptr; }));
    if (hidden)
        g_object_remove_weak_pointer(G_OBJECT(hidden), reinterpret_cast<gpointer*>(&hidden));
}

} // namespace
} // namespace corvala::ui
