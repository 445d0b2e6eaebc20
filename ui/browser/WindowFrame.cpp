/*
 * Sizes and places a GTK window, restores its frame from an earlier run and writes the frame back
 * after it changes. Window signals drive the saving: once a name is set, a configure event starts
 * the timer, whose callback reads the window and saves if SavedFrame allows it. For a window that
 * a page opens, placeBeside has to run before takeRequestedSize, which works from the opener's
 * size and work area stored there; the page's allocations then correct the size in fitPage. The
 * destroy handler clears m_window, and methods that need the window return early from then on.
 */
#include "ui/browser/WindowFrame.h"

#include "core/browser/PageWindows.h"
#include "core/browser/SavedFrame.h"
#include "ui/base/Compat.h"

namespace corvala::ui {

namespace {

// A drag reports every step; the frame is written once it has settled.
constexpr unsigned saveDelayMilliseconds = 400;

// GTK's position and size here are the ones gtk_window_move and gtk_window_resize take, so a saved
// frame can be handed back to apply() without conversion.
SavedFrame::Frame frameOf(GtkWindow* window)
{
    SavedFrame::Frame frame;
    gtk_window_get_position(window, &frame.x, &frame.y);
    gtk_window_get_size(window, &frame.width, &frame.height);
    return frame;
}

// The work area of the monitor a new window opens on: the primary one, or
// the first where none is primary. In application pixels, so a scaled screen
// counts at its scale.
SavedFrame::Size workArea(GtkWindow* window)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    // With no monitor known, the caller gets an empty size rather than a null monitor passed on to
    // GDK.
    if (!monitor)
        return {};
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    return { area.width, area.height };
}

SavedFrame::Area areaOf(GdkMonitor* monitor)
{
    if (!monitor)
        return {};
    GdkRectangle area {};
    gdk_monitor_get_workarea(monitor, &area);
    return { area.x, area.y, area.width, area.height };
}

// The work area of the monitor that holds most of a frame about to be
// restored; GDK answers the nearest monitor for a place off every screen.
// A frame without a place opens on the primary monitor.
SavedFrame::Area workAreaFor(GtkWindow* window, const SavedFrame::Restored& restored)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!display)
        return {};
    GdkMonitor* monitor = nullptr;
    if (restored.position) {
        const auto& frame = *restored.position;
        // The centre decides, not the corner: a frame at x 1800 that is 400 wide is looked up at
        // 2000, so it belongs to a second screen starting at 1920 although its left edge is on the
        // first.
        monitor = gdk_display_get_monitor_at_point(display, frame.x + frame.width / 2, frame.y + frame.height / 2);
    }
    if (!monitor)
        monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    return areaOf(monitor);
}

// Sets only the parts that are present, so a frame without a place leaves the placing to the
// window manager.
void apply(GtkWindow* window, const SavedFrame::Restored& restored)
{
    if (restored.size)
        gtk_window_resize(window, restored.size->width, restored.size->height);
    if (restored.position) {
        // Clears a placement policy such as the centring that center() asks for before the window
        // is mapped, so that it does not compete with the explicit move.
        gtk_window_set_position(window, GTK_WIN_POS_NONE);
        gtk_window_move(window, restored.position->x, restored.position->y);
    }
}

} // namespace

WindowFrame::WindowFrame(GtkWindow* window)
    : m_window(window)
{
    const SavedFrame::Size size = SavedFrame::firstWindowSize(workArea(window));
    gtk_window_set_default_size(window, size.width, size.height);
    // The smallest size is a hint to the window manager and holds for resizing by the user as well
    // as for the sizes set in this class.
    GdkGeometry geometry {};
    geometry.min_width = SavedFrame::minimumWidth;
    geometry.min_height = SavedFrame::minimumHeight;
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    m_connections.connect(window, "configure-event", configured);
    m_connections.connect(window, "window-state-event", stateChanged);
    m_connections.connect(window, "destroy", destroyed);
}

WindowFrame::~WindowFrame() = default;

void WindowFrame::rememberAs(const std::string& name)
{
    // The name comes first: restore(), scheduleSave() and save() all do nothing while it is empty,
    // so setting it is also what turns saving on.
    m_frameName = name;
    restore();
}

void WindowFrame::restore()
{
    if (m_frameName.empty() || !m_window)
        return;
    if (const auto saved = SavedFrame::load(m_frameName)) {
        // The display server's ability to place windows goes into the restored frame first; only
        // then is the monitor looked up from that result and the frame fitted to its work area.
        const auto restored = SavedFrame::restore(*saved, compat::canPlaceWindows(GTK_WIDGET(m_window)));
        apply(m_window, SavedFrame::fitted(restored, workAreaFor(m_window, restored)));
    }
}

void WindowFrame::scheduleSave()
{
    if (m_frameName.empty())
        return;
    m_saveTimer.start(saveDelayMilliseconds, [this] { save(); });
}

void WindowFrame::save()
{
    if (m_frameName.empty() || !m_window)
        return;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(m_window));
    // A window that is not realized has no surface yet and counts as neither maximized nor
    // minimized.
    const GdkWindowState state = surface ? gdk_window_get_state(surface) : GdkWindowState(0);
    SavedFrame::WindowState facts;
    facts.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    facts.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    facts.fullScreen = m_fullScreen;
    // When the state rules out saving, nothing is written and the frame stored before stays as it
    // was.
    if (SavedFrame::maySave(facts))
        SavedFrame::save(m_frameName, SavedFrame::toSave(frameOf(m_window), compat::canPlaceWindows(GTK_WIDGET(m_window))));
}

void WindowFrame::center()
{
    if (!m_window)
        return;
    // The centring policy acts when GTK first places the window, so it serves only until the
    // window is mapped. After that the place has to be worked out and the window moved.
    if (!gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);
        return;
    }
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(m_window)));
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    // The work area's own origin counts: with an area at x 70 that is 1850 wide and a window of
    // 1200, the left edge goes to 70 + 650 / 2 = 395.
    gtk_window_move(m_window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void WindowFrame::placeBeside(GtkWindow* opener)
{
    if (!m_window || !opener)
        return;
    const SavedFrame::Frame frame = frameOf(opener);
    // Kept for takeRequestedSize and fitPage, which size the window against its opener long after
    // this call.
    m_openerWidth = frame.width;
    m_openerHeight = frame.height;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(opener));
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(opener));
    // An opener that is not realized has no surface to look up, so the primary monitor stands in
    // for its screen.
    if (GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface) : gdk_display_get_primary_monitor(display))
        gdk_monitor_get_workarea(monitor, &m_workArea);
    apply(m_window,
        SavedFrame::fitted(SavedFrame::besideOpener(frame, compat::canPlaceWindows(GTK_WIDGET(opener))),
            { m_workArea.x, m_workArea.y, m_workArea.width, m_workArea.height }));
}

void WindowFrame::takeRequestedSize(int width, int height, GtkWidget* page)
{
    // One positive dimension is enough to go on, so 600 by 0 is passed to windowSize while 0 by 0
    // is ignored. An opener width of 0 means placeBeside has not stored a size.
    if (!m_window || (width <= 0 && height <= 0) || m_openerWidth <= 0)
        return;
    m_requestedWidth = width;
    m_requestedHeight = height;
    // Each request gets its own count of corrections.
    m_fittings = 0;
    const auto size
        = PageWindows::windowSize({ width, height }, { m_openerWidth, m_openerHeight }, { m_workArea.width, m_workArea.height });
    gtk_window_resize(m_window, size.width, size.height);
    // What the window's bars take (the menu bar, a decoration) is known only
    // once the window has laid itself out: the page's first allocations say it.
    if (page)
        m_pageAllocation = connectSignal(page, "size-allocate", pageAllocated, this);
}

// Runs on each allocation of the page while m_pageAllocation is connected, and compares the window
// with the size it needs now that its bars can be measured.
void WindowFrame::fitPage(GtkWidget* page)
{
    // A window manager that insists on another size is not fought for long.
    constexpr int mostFittings = 3;
    if (!m_window)
        return;
    GtkAllocation allocation {};
    gtk_widget_get_allocation(page, &allocation);
    // Not laid out yet.
    if (allocation.width <= 1 || allocation.height <= 1)
        return;
    int width = 0, height = 0;
    gtk_window_get_size(m_window, &width, &height);
    // A window of 1000 by 700 whose page got 1000 by 650 has bars of 0 by 50, which windowSize
    // takes into account.
    const PageWindows::Size chrome { width - allocation.width, height - allocation.height };
    const auto size = PageWindows::windowSize(
        { m_requestedWidth, m_requestedHeight }, { m_openerWidth, m_openerHeight }, { m_workArea.width, m_workArea.height }, chrome);
    // Ends when the size is right or the tries are used up. Only a wrong size raises the count:
    // the first three are answered with a resize, the fourth drops the connection and leaves the
    // window as it is.
    if ((size.width == width && size.height == height) || ++m_fittings > mostFittings) {
        m_pageAllocation = {};
        return;
    }
    gtk_window_resize(m_window, size.width, size.height);
}

void WindowFrame::pageAllocated(GtkWidget* page, GdkRectangle*, gpointer data)
{
    static_cast<WindowFrame*>(data)->fitPage(page);
}

void WindowFrame::toggleFullScreen()
{
    if (!m_window)
        return;
    // The flag changes in stateChanged, when the window's state is reported, not here; a request
    // the window manager ignores therefore leaves it true to the window.
    if (m_fullScreen)
        gtk_window_unfullscreen(m_window);
    else
        gtk_window_fullscreen(m_window);
}

void WindowFrame::toggleMaximized()
{
    if (!m_window)
        return;
    if (gtk_window_is_maximized(m_window))
        gtk_window_unmaximize(m_window);
    else
        gtk_window_maximize(m_window);
}

void WindowFrame::minimize()
{
    if (m_window)
        gtk_window_iconify(m_window);
}

gboolean WindowFrame::configured(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<WindowFrame*>(data)->scheduleSave();
    // FALSE lets GTK's own configure handling run, which the window needs to take on its new size.
    return FALSE;
}

gboolean WindowFrame::stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    static_cast<WindowFrame*>(data)->m_fullScreen = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    return FALSE;
}

// The timer's callback and the page's signal both lead back to the window, so they are stopped
// before the pointer is cleared.
void WindowFrame::destroyed(GtkWidget*, gpointer data)
{
    auto* self = static_cast<WindowFrame*>(data);
    self->m_saveTimer.cancel();
    self->m_pageAllocation = {};
    self->m_window = nullptr;
}

} // namespace corvala::ui
