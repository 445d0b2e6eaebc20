#include "ui/browser/PageNotifications.h"

#include "core/base/Product.h"
#include "core/base/URL.h"
#include "core/browser/PageNotificationId.h"
#include "core/browser/PermissionRules.h"
#include "ui/base/ProcessState.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace corvala::ui {

namespace {

void withdraw(const std::string& id)
{
    if (GApplication* application = g_application_get_default())
        g_application_withdraw_notification(application, id.c_str());
    ProcessState::get().pageNotifications.erase(id);
}

void clicked(GSimpleAction*, GVariant* parameter, gpointer)
{
    const char* id = parameter ? g_variant_get_string(parameter, nullptr) : nullptr;
    auto& shown = ProcessState::get().pageNotifications;
    const auto found = id ? shown.find(id) : shown.end();
    if (found == shown.end())
        return;
    // Held: the page's click handler may close its window.
    const auto notification = GObjectPtr<WebKitNotification>::ref(found->second.notification.get());
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(found->second.view.get()));
    if (GTK_IS_WINDOW(toplevel))
        gtk_window_present(GTK_WINDOW(toplevel));
    webkit_notification_clicked(notification.get());
}

// The click reaches the application as one of its actions, whichever window
// is open then; it is added with the first notification.
void addClickAction(GApplication* application)
{
    if (g_action_map_lookup_action(G_ACTION_MAP(application), PageNotifications::clickAction))
        return;
    g_autoptr(GSimpleAction) action = g_simple_action_new(PageNotifications::clickAction, G_VARIANT_TYPE_STRING);
    g_signal_connect(action, "activate", G_CALLBACK(clicked), nullptr);
    g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
}

} // namespace

PageNotifications::PageNotifications(WebKitWebView* webView)
    : m_webView(webView)
{
    m_connections.connect(webView, "show-notification", show);
}

PageNotifications::~PageNotifications()
{
    m_connections.disconnectAll();
    auto& shown = ProcessState::get().pageNotifications;
    for (auto it = shown.begin(); it != shown.end();) {
        const auto next = std::next(it);
        if (it->second.view.get() == m_webView)
            withdraw(it->first);
        it = next;
    }
}

gboolean PageNotifications::show(WebKitWebView* webView, WebKitNotification* notification, gpointer)
{
    GApplication* application = g_application_get_default();
    // Without a registered application the desktop cannot be told; the
    // engine's own notification is no better, so it shows nothing.
    if (!application || !g_application_get_is_registered(application))
        return TRUE;
    const char* uri = webkit_web_view_get_uri(webView);
    const auto origin = PermissionRules::origin(uri ? URL::parseFromEngine(uri) : std::nullopt);
    const char* tag = webkit_notification_get_tag(notification);
    const std::string id = PageNotificationId::make(origin.value_or(""), tag ? tag : "", webkit_notification_get_id(notification));
    addClickAction(application);

    const char* title = webkit_notification_get_title(notification);
    g_autoptr(GNotification) sent = g_notification_new(title ? title : "");
    if (const char* body = webkit_notification_get_body(notification); body && *body)
        g_notification_set_body(sent, body);
    g_autoptr(GIcon) icon = g_themed_icon_new(Product::identifier);
    g_notification_set_icon(sent, icon);
    const std::string action = std::string("app.") + clickAction;
    g_notification_set_default_action_and_target_value(sent, action.c_str(), g_variant_new_string(id.c_str()));

    // One it replaces is no longer heard.
    ProcessState::get().pageNotifications[id] = { GObjectPtr<WebKitNotification>::ref(notification),
        GObjectPtr<WebKitWebView>::ref(webView), connectSignal(notification, "closed", closedByPage, nullptr) };
    g_application_send_notification(application, id.c_str(), sent);
    return TRUE;
}

void PageNotifications::closedByPage(WebKitNotification* notification, gpointer)
{
    // The desktop knows it by the name it was shown under.
    const auto& current = ProcessState::get().pageNotifications;
    const auto named = std::find_if(
        current.begin(), current.end(), [notification](const auto& entry) { return entry.second.notification.get() == notification; });
    if (named == current.end())
        return;
    const std::string id = named->first;
    // The engine closes a notification just before it shows the one that
    // replaces it by its tag; waiting for the main loop's next turn lets the
    // desktop replace it in place rather than take it away and show another.
    struct Pending {
        std::string id;
        GObjectPtr<WebKitNotification> notification;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            const auto* pending = static_cast<Pending*>(data);
            auto& shown = ProcessState::get().pageNotifications;
            const auto found = shown.find(pending->id);
            if (found != shown.end() && found->second.notification.get() == pending->notification.get())
                withdraw(pending->id);
            return G_SOURCE_REMOVE;
        },
        new Pending { id, GObjectPtr<WebKitNotification>::ref(notification) }, [](gpointer data) { delete static_cast<Pending*>(data); });
}

} // namespace corvala::ui
