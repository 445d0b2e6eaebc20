#pragma once

#include "core/base/GObjectPtr.h"

#include <functional>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

namespace corvala::ui {

// How WebKit draws pages. On a machine with a GPU, WebKit's defaults
// (compositing on the GPU, DMA-BUF buffers between processes) keep scrolling
// and animation smooth. Without one, Mesa's llvmpipe stands in for the GPU,
// and WebKit's own non-composited painting does better: measured under Xvfb
// on 16 cores, the first page loads about 75 ms sooner, the processes take
// about 120 MB less, and a scrolling, animated page runs at 62 frames a second
// instead of 50.
enum class RenderingPath {
    Default,
    Software,
};

// The decision on its own: `renderNodeDrivers` holds the kernel driver of each
// /dev/dri/renderD* node ("" when unknown), `environment` answers
// environment variables (nullptr when unset). Software when there is no
// render node, when every node is a virtual one that cannot draw (vgem,
// vkms), or when the environment asks Mesa for a software renderer.
RenderingPath chooseRenderingPath(
    const std::vector<std::string>& renderNodeDrivers, const std::function<const char*(const char*)>& environment);

// Chooses the path for this machine. On the software path it sets, for this
// process and every process it starts, those of WEBKIT_DISABLE_DMABUF_RENDERER,
// WEBKIT_DISABLE_COMPOSITING_MODE and GDK_GL=disable that the user has not
// set. Call it first thing in main(), before gtk_init() and before any
// thread exists: WebKit and GDK read these variables once, at start.
void chooseRendering();

// The path chooseRendering() took; Default when it never ran.
RenderingPath renderingPath();

// Applies the chosen path to a web view's settings: hardware acceleration
// never, on the software path, unless the user set
// WEBKIT_DISABLE_COMPOSITING_MODE themselves.
void applyRendering(WebKitSettings* settings);

// Starts the web process of `view`, which has not loaded anything yet, ahead
// of its first page: a page then finds the engine running (about 30 ms to a
// local page instead of about 200 ms). The view is given no address, and no
// other page stays in its process: WebKit starts a view's process as soon as
// another view is made related to it, and that one goes at once.
void startWebProcess(WebKitWebView* view);

} // namespace corvala::ui
