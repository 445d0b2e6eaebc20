/*
 * Launches the desktop's handler for a URI asynchronously; the caller's callback crosses the C
 * interface as a heap pointer, which the completion lambda takes back and frees.
 */
#include "ui/base/DefaultApplication.h"

#include <memory>
#include <utility>

namespace corvala::ui {

void openInDefaultApplication(const std::string& uri, GtkWidget* on, std::function<void(bool opened)> done)
{
    GdkDisplay* display = on ? gtk_widget_get_display(on) : gdk_display_get_default();
    g_autoptr(GdkAppLaunchContext) context = display ? gdk_display_get_app_launch_context(display) : nullptr;
    auto* told = done ? new std::function<void(bool)>(std::move(done)) : nullptr;
    // Without a callback both the handler and its data are null, so the launch's result is simply
    // dropped.
    g_app_info_launch_default_for_uri_async(uri.c_str(), context ? G_APP_LAUNCH_CONTEXT(context) : nullptr, nullptr,
        told ? +[](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> answer(static_cast<std::function<void(bool)>*>(data));
            const bool opened = g_app_info_launch_default_for_uri_finish(result, nullptr);
            (*answer)(opened);
        }
             : nullptr,
        told);
}

} // namespace corvala::ui
