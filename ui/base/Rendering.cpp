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

void startWebProcess(WebKitWebView* view)
{
    // The related view takes the view's settings and scripts, so the process
    // starts as the view's page needs it; dropping it closes its empty page.
    const auto related
        = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, nullptr)));
}

} // namespace corvala::ui
