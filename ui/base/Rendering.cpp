#include "ui/base/Rendering.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace corvala::ui {

namespace {

RenderingPath chosenPath = RenderingPath::Default;
bool userChoseCompositing = false;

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

void letGo(WebKitWebView* view);

void blankLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_FINISHED)
        letGo(view);
}

gboolean blankLoadFailed(WebKitWebView* view, WebKitLoadEvent, char*, GError*, gpointer)
{
    letGo(view);
    return FALSE;
}

void blankProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    letGo(view);
}

void letGo(WebKitWebView* view)
{
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(blankLoadChanged), nullptr);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(blankLoadFailed), nullptr);
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(blankProcessEnded), nullptr);
    // Not from within the view's own signal: the reference goes on the next
    // turn of the main loop.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE, [](gpointer) { return G_SOURCE_REMOVE; }, view, g_object_unref);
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
    userChoseCompositing = g_getenv("WEBKIT_DISABLE_COMPOSITING_MODE") != nullptr;
    chosenPath = chooseRenderingPath(renderNodeDrivers(), [](const char* name) { return g_getenv(name); });
    if (chosenPath != RenderingPath::Software)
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
    return chosenPath;
}

void applyRendering(WebKitSettings* settings)
{
    if (chosenPath == RenderingPath::Software && !userChoseCompositing)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

GObjectPtr<WebKitWebView> startWebProcess(WebKitWebContext* context)
{
    auto view = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr)));
    applyRendering(webkit_web_view_get_settings(view.get()));
    // The view's own reference, given up by letGo().
    g_object_ref(view.get());
    g_signal_connect(view.get(), "load-changed", G_CALLBACK(blankLoadChanged), nullptr);
    g_signal_connect(view.get(), "load-failed", G_CALLBACK(blankLoadFailed), nullptr);
    g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(blankProcessEnded), nullptr);
    webkit_web_view_load_uri(view.get(), "about:blank");
    return view;
}

} // namespace corvala::ui
