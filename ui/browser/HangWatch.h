#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"
#include "ui/browser/CoverView.h"

#include <webkit2/webkit2.h>

#include <utility>
#include <vector>

namespace corvala::ui {

// Watches whether the page's web process answers. When the engine reports it
// unresponsive for a while, the window's cover says that the host is not
// responding, with Wait (the cover goes, and comes back if the page still
// does not answer) and Reload (the stuck process is ended and the page loads
// again); the cover goes by itself when the page answers again.
class HangWatch {
public:
    HangWatch(WebKitWebView* webView, CoverView& cover);
    ~HangWatch();
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

    // Whether the last end of the page's process was the user's Reload of a
    // page that hung, told once: the window reloads such a page at once,
    // whereas a crash counts towards the crash loop.
    bool takeEndedOnPurpose() { return std::exchange(m_endedOnPurpose, false); }

private:
    void changed();
    void tell();
    static void responsivenessChanged(GObject*, GParamSpec*, gpointer);

    WebKitWebView* m_webView;
    CoverView& m_cover;
    Timeout m_grace;
    bool m_endedOnPurpose = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
