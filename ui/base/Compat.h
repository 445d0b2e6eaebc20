#pragma once

// Every GTK, GDK and WebKitGTK version quirk the display layer depends on,
// in one place.

#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace corvala::ui::compat {

// Wayland gives clients no say over where their top-level windows go; only
// X11 lets a window be placed beside its opener or restored to a position.
inline bool canPlaceWindows(GtkWidget* widget)
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = widget ? gtk_widget_get_display(widget) : gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
#else
    (void)widget;
    return false;
#endif
}

// The 4.1 API registers a handler in the page's own world without naming a
// world; a later GTK 4 front end (WebKitGTK 6.0, which always takes one and
// hands the JSCValue itself) keys its branch on GTK_MAJOR_VERSION.
inline gboolean registerScriptMessageHandler(WebKitUserContentManager* manager, const char* name)
{
    return webkit_user_content_manager_register_script_message_handler(manager, name);
}

// The text of a script message's body, which the 4.1 API wraps in a
// WebKitJavascriptResult.
inline std::string scriptMessageText(gpointer message)
{
    JSCValue* value = message ? webkit_javascript_result_get_js_value(static_cast<WebKitJavascriptResult*>(message)) : nullptr;
    if (!value || !jsc_value_is_string(value))
        return {};
    g_autofree char* text = jsc_value_to_string(value);
    return text ? text : "";
}

inline gboolean registerScriptMessageHandlerInWorld(WebKitUserContentManager* manager, const char* name, const char* world)
{
    return webkit_user_content_manager_register_script_message_handler_in_world(manager, name, world);
}

// Whether a response is the document of the main frame. WebKitGTK asks no
// frame question at navigation time in the 4.1 API; the response does tell.
inline bool isMainFrameResponse(WebKitResponsePolicyDecision* decision)
{
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    return webkit_response_policy_decision_is_main_frame_main_resource(decision);
#else
    (void)decision;
    return true;
#endif
}

// The frame a new window's navigation is for ("_blank", a name); WebKitGTK
// tells it from 2.40 on. Before, none, and every new window stays related.
inline std::string navigationFrameName(WebKitNavigationAction* action)
{
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    const char* name = webkit_navigation_action_get_frame_name(action);
    return name ? name : "";
#else
    (void)action;
    return {};
#endif
}

// Where a download is written. WebKitGTK 2.40 made the 4.1 API take a file
// path; earlier versions take only a file URI.
inline void setDownloadDestination(WebKitDownload* download, const char* path)
{
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    webkit_download_set_destination(download, path);
#else
    g_autofree char* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (uri)
        webkit_download_set_destination(download, uri);
    else
        webkit_download_cancel(download);
#endif
}

} // namespace corvala::ui::compat
