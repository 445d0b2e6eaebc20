#include "ui/base/Rendering.h"

#include "ui/base/ProcessState.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvala::ui {

namespace {

// Mesa's reading of a boolean variable.
bool isTrue(const char* value)
{
    if (!value)
        return false;
    for (const char* yes : { "1", "true", "yes", "y" }) {
        if (g_ascii_strcasecmp(value, yes) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> renderNodeDrivers()
{
    std::vector<std::string> drivers;
    std::error_code error;
    // Every step takes the error code: a folder that cannot be read means no
    // render node, never an exception before the toolkit has started.
    for (auto it = std::filesystem::directory_iterator("/dev/dri", error); !error && it != std::filesystem::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) != 0)
            continue;
        std::error_code linkError;
        const auto driver = std::filesystem::read_symlink(std::filesystem::path("/sys/class/drm") / name / "device" / "driver", linkError);
        drivers.push_back(linkError ? std::string() : driver.filename().string());
    }
    return drivers;
}

void setUnlessSet(const char* name, const char* value)
{
    // Whatever the user set, even empty, is theirs.
    g_setenv(name, value, FALSE);
}

// The hidden view that starts a web process, holding itself until its blank
// page has loaded or failed or its process has ended.
struct BlankView {
    GObjectPtr<WebKitWebView> view;
    std::vector<SignalConnection> connections;
};

void letGo(BlankView* blank)
{
    blank->connections.clear();
    // Not from within the view's own signal: the reference goes on the next
    // turn of the main loop.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, blank,
        [](gpointer data) { delete static_cast<BlankView*>(data); });
}

void blankLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    if (event == WEBKIT_LOAD_FINISHED)
        letGo(static_cast<BlankView*>(data));
}

gboolean blankLoadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data)
{
    letGo(static_cast<BlankView*>(data));
    return FALSE;
}

void blankProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    letGo(static_cast<BlankView*>(data));
}

} // namespace

RenderingPath chooseRenderingPath(
    const std::vector<std::string>& renderNodeDrivers, const std::function<const char*(const char*)>& environment)
{
    if (isTrue(environment("LIBGL_ALWAYS_SOFTWARE")))
        return RenderingPath::Software;
    if (const char* driver = environment("GALLIUM_DRIVER")) {
        const std::string_view name(driver);
        if (name == "llvmpipe" || name == "softpipe" || name == "swr")
            return RenderingPath::Software;
    }
    const bool canDraw = std::any_of(
        renderNodeDrivers.begin(), renderNodeDrivers.end(), [](const std::string& driver) { return driver != "vgem" && driver != "vkms"; });
    return canDraw ? RenderingPath::Default : RenderingPath::Software;
}

void chooseRendering()
{
    auto& state = ProcessState::get();
    state.userChoseCompositing = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr;
    state.renderingPath = chooseRenderingPath(renderNodeDrivers(), [](const char* name) { return g_getenv(name); });
    if (state.renderingPath != RenderingPath::Software)
        return;
    // Measured under Xvfb: without the DMA-BUF renderer and compositing, and
    // without GDK's GLX set-up, the first page loads about 0.1 s sooner and
    // the processes take about 100 MB less; WebKit still opens an EGL
    // display, which no variable avoids.
    setUnlessSet("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
    setUnlessSet("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
    setUnlessSet("GDK_GL", "disable");
}

RenderingPath renderingPath()
{
    return ProcessState::get().renderingPath;
}

void applyRendering(WebKitSettings* settings)
{
    const auto& state = ProcessState::get();
    if (state.renderingPath == RenderingPath::Software && !state.userChoseCompositing)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

GObjectPtr<WebKitWebView> startWebProcess(WebKitWebContext* context)
{
    auto view = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    applyRendering(webkit_web_view_get_settings(view.get()));
    auto* blank = new BlankView { GObjectPtr<WebKitWebView>::ref(view.get()), {} };
    WebKitWebView* hidden = view.get();
    blank->connections.emplace_back(hidden, g_signal_connect(hidden, "load-changed", G_CALLBACK(blankLoadChanged), blank));
    blank->connections.emplace_back(hidden, g_signal_connect(hidden, "load-failed", G_CALLBACK(blankLoadFailed), blank));
    blank->connections.emplace_back(hidden, g_signal_connect(hidden, "web-process-terminated", G_CALLBACK(blankProcessEnded), blank));
    webkit_web_view_load_uri(view.get(), "about:blank");
    return view;
}

} // namespace corvala::ui
