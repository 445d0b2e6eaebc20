/*
 * Keeps two menu titles, full screen and maximize, in step with the active window by reading its
 * GDK state. The constructor ties window-added, window-removed and notify::active-window to this
 * object and watches the windows already open. Those signals and the window-state events lead to
 * update(), which asks for the active window afresh, so it doesn't matter which window caused the
 * call. The last shown values are remembered, and relabel() runs only when one changes.
 */
#include "ui/app/WindowStateItems.h"

#include "core/app/Commands.h"
#include "core/app/Menus.h"
#include "ui/app/MenuBar.h"

#include <string>

namespace corvala::ui {

namespace {

bool hasState(GtkWindow* window, GdkWindowState state)
{
    // A window that isn't realized has no GdkWindow yet; like a null window, it counts as having
    // neither state.
    GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    return surface && (gdk_window_get_state(surface) & state);
}

} // namespace

WindowStateItems::WindowStateItems(GtkApplication* application, GMenuModel* menu)
    : m_application(application)
    , m_menu(GObjectPtr<GMenuModel>::ref(menu))
{
    m_connections.connect(
        application, "window-added",
        +[](GtkApplication*, GtkWindow* window, gpointer data) { static_cast<WindowStateItems*>(data)->watch(window); });
    m_connections.connect(
        application, "window-removed", +[](GtkApplication*, GtkWindow* window, gpointer data) {
            auto* self = static_cast<WindowStateItems*>(data);
            self->m_windows.erase(window);
            self->update();
        });
    // Another window becoming active can change both titles without any window changing its state.
    m_connections.connect(
        application, "notify::active-window",
        +[](GObject*, GParamSpec*, gpointer data) { static_cast<WindowStateItems*>(data)->update(); });
    // window-added reports only windows added from now on, so those already there are watched
    // here.
    for (GList* window = gtk_application_get_windows(application); window; window = window->next)
        watch(GTK_WINDOW(window->data));
    update();
}

WindowStateItems::~WindowStateItems()
{
    m_windows.clear();
    m_connections.disconnectAll();
}

void WindowStateItems::watch(GtkWindow* window)
{
    // After the window's own handler, when its state has been recorded.
    m_windows[window] = SignalConnection(window,
        g_signal_connect_after(window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState*, gpointer data) -> gboolean {
            static_cast<WindowStateItems*>(data)->update();
            // FALSE lets the event go on to other handlers.
            return FALSE;
        }),
            this));
}

void WindowStateItems::update()
{
    GtkWindow* active = gtk_application_get_active_window(m_application);
    const bool fullScreen = hasState(active, GDK_WINDOW_STATE_FULLSCREEN);
    // The optional starts empty, which differs from false as well as true, so the first update
    // always sets the title.
    if (m_shownFullScreen != fullScreen) {
        m_shownFullScreen = fullScreen;
        relabel(m_menu.get(), Commands::detailedAction(Command::FullScreen), Menus::fullScreenTitle(fullScreen));
    }
    const bool maximized = hasState(active, GDK_WINDOW_STATE_MAXIMIZED);
    if (m_shownMaximized != maximized) {
        m_shownMaximized = maximized;
        relabel(m_menu.get(), Commands::detailedAction(Command::Maximize), Menus::maximizeTitle(maximized));
    }
}

} // namespace corvala::ui
