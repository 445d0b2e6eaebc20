#pragma once

#include "core/base/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <vector>

namespace corvala::ui {

// A page's element shown full screen (a video, a slide show). The engine
// makes the window full screen and back itself; the window's own Full Screen
// command (F11, the menu) must end the page's full screen rather than only
// the window's, so that the page hears of it (fullscreenchange).
class PageFullScreen {
public:
    explicit PageFullScreen(WebKitWebView* webView);
    ~PageFullScreen();
    PageFullScreen(const PageFullScreen&) = delete;
    PageFullScreen& operator=(const PageFullScreen&) = delete;

    bool isActive() const { return m_active; }
    // Asks the page to leave full screen; answers false when it is not in it.
    bool leave();

private:
    static gboolean entered(WebKitWebView*, gpointer);
    static gboolean left(WebKitWebView*, gpointer);

    WebKitWebView* m_webView;
    bool m_active = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
