#include "ui/browser/PageFullScreen.h"

namespace corvala::ui {

PageFullScreen::PageFullScreen(WebKitWebView* webView)
    : m_webView(webView)
{
    m_connections.connect(webView, "enter-fullscreen", entered);
    m_connections.connect(webView, "leave-fullscreen", left);
}

PageFullScreen::~PageFullScreen()
{
    m_connections.disconnectAll();
}

gboolean PageFullScreen::entered(WebKitWebView*, gpointer data)
{
    static_cast<PageFullScreen*>(data)->m_active = true;
    // The engine's own handling makes the window full screen.
    return FALSE;
}

gboolean PageFullScreen::left(WebKitWebView*, gpointer data)
{
    static_cast<PageFullScreen*>(data)->m_active = false;
    return FALSE;
}

bool PageFullScreen::leave()
{
    if (!m_active)
        return false;
    // Run in Corvala's own script world, where the page cannot replace the
    // function; the engine then leaves and gives the window back its frame.
    webkit_web_view_evaluate_javascript(m_webView, "document.exitFullscreen && document.exitFullscreen().catch(() => {})", -1, "corvala",
        nullptr, nullptr, nullptr, nullptr);
    return true;
}

} // namespace corvala::ui
