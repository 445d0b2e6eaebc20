/*
 * Retitles one menu item whenever the active window goes in or out of full screen. A window's
 * state event, a window's removal and a change of the active window all lead to update(), which
 * asks GDK for the current state and rewrites the label only when the answer differs from the last
 * one shown. The constructor also takes in the windows that are already open, as their
 * "window-added" has passed.
 */
#include "ui/app/FullScreenItem.h"

#include "core/app/Menus.h"
#include "core/browser/WindowCommands.h"
#include "ui/app/MenuBar.h"

#include <string>

namespace corvala::ui {

namespace {

bool isFullScreen(GtkWindow* window)
{
    // A window not yet realized has no GdkWindow; it counts as not full screen, as does having no
    // active window.
    GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN);
}

} // namespace

FullScreenItem::FullScreenItem(GtkApplication* application, GMenuModel* menu)
    : m_application(application)
    , m_menu(GObjectPtr<GMenuModel>::ref(menu))
{
    m_connections.emplace_back(application,
        g_signal_connect(application, "window-added",
            G_CALLBACK(+[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<FullScreenItem*>(data)->watch(window); }),
            this));
    m_connections.emplace_back(application,
        g_signal_connect(application, "window-removed", G_CALLBACK(+[](GtkApplication*, GtkWindow* window, gpointer data) {
            auto* self = static_cast<FullScreenItem*>(data);
            self->m_windows.erase(window);
            self->update();
        }),
            this));
    m_connections.emplace_back(application,
        g_signal_connect(application, "notify::active-window",
            G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) { static_cast<FullScreenItem*>(data)->update(); }), this));
    for (GList* window = gtk_application_get_windows(application); window; window = window->next)
        watch(GTK_WINDOW(window->data));
    update();
}

FullScreenItem::~FullScreenItem()
{
    m_windows.clear();
    m_connections.clear();
}

void FullScreenItem::watch(GtkWindow* window)
{
    // After the window's own handler, when its state has been recorded.
    m_windows[window] = SignalConnection(window,
        g_signal_connect_after(window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState*, gpointer data) -> gboolean {
            static_cast<FullScreenItem*>(data)->update();
            // FALSE lets the event go on to other handlers.
            return FALSE;
        }),
            this));
}

void FullScreenItem::update()
{
    const bool fullScreen = isFullScreen(gtk_application_get_active_window(m_application));
    // Empty at first, so the constructor's call matches neither value and sets a title; later a
    // state event such as maximizing ends here.
    if (m_shownFullScreen == fullScreen)
        return;
    m_shownFullScreen = fullScreen;
    relabel(m_menu.get(), detailedAction(std::string(actionName(WindowCommand::ToggleFullScreen))), Menus::fullScreenTitle(fullScreen));
}

} // namespace corvala::ui
