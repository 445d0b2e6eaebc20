#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"
#include "ui/browser/CoverView.h"

#include <webkit2/webkit2.h>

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

private:
    void changed();
    void tell();
    static void responsivenessChanged(GObject*, GParamSpec*, gpointer);

    WebKitWebView* m_webView;
    CoverView& m_cover;
    Timeout m_grace;
    std::vector<SignalConnection> m_connections;
};

} // namespace corvala::ui
