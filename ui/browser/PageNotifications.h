#pragma once

#include "core/base/GObjectPtr.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace corvala::ui {

// A page's notifications (new Notification(…)) shown on the desktop through
// GNotification, which uses the desktop portal when there is one: titled and
// bodied as the page asked, with Corvala's icon, a tag used again replacing
// the earlier one. A click raises the window that sent it and tells the page
// (its click event); the page's close takes it off the desktop, and so does
// the window's end. Only pages that were allowed to notify get this far.
class PageNotifications {
public:
    explicit PageNotifications(WebKitWebView* webView);
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    // The name of the application's action a notification's click activates.
    static constexpr const char* clickAction = "page-notification-clicked";

private:
    static gboolean show(WebKitWebView*, WebKitNotification*, gpointer);
    static void closedByPage(WebKitNotification*, gpointer);

    WebKitWebView* m_webView;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
