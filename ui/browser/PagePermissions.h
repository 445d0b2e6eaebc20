#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/URL.h"
#include "core/browser/PermissionQueue.h"
#include "core/browser/PermissionRules.h"
#include "ui/browser/PermissionBar.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala::ui {

// What one window's page may do beyond showing itself: the answers to its
// permission requests (asked in a PermissionBar over the page, remembered
// through SitePermissions) and to navigator.permissions.query. It also
// switches on the engine's media capture and WebRTC for the view, which
// still needs a grant for every capture.
class PagePermissions {
public:
    using RoleOf = std::function<PageRole(const std::optional<URL>&)>;

    // content: the box the bar is put into, at its top, when the page first
    // asks something.
    PagePermissions(WebKitWebView* webView, GtkBox* content, RoleOf roleOf);
    // Whatever is still asked is blocked.
    ~PagePermissions();
    PagePermissions(const PagePermissions&) = delete;
    PagePermissions& operator=(const PagePermissions&) = delete;

    // Null until the page first asks.
    PermissionBar* bar() const { return m_bar.get(); }

private:
    void ask(WebKitPermissionRequest* request, const std::string& origin, const std::string& host, std::vector<PermissionKind> kinds);
    void showCurrent();
    void answered(bool allow, bool remember);
    void settle(const std::vector<PermissionQueue::Answer>& answers);
    void pageLeft();
    PageRole roleOfPage() const;

    static gboolean requested(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static gboolean queried(WebKitWebView*, WebKitPermissionStateQuery*, gpointer);
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);

    WebKitWebView* m_webView;
    GtkBox* m_content;
    RoleOf m_roleOf;
    std::unique_ptr<PermissionBar> m_bar;
    PermissionQueue m_queue;
    struct Pending {
        GObjectPtr<WebKitPermissionRequest> request;
        std::string question;
    };
    std::map<unsigned, Pending> m_requests;
    unsigned m_nextId = 1;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
