#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace corvala::ui {

// A browser window's geometry: its default and smallest size, centring, the
// place of a window a page opens, maximising and full screen, and the frame
// saved under a name (SavedFrame decides what is saved and restored).
class WindowFrame {
public:
    // Sizes the window and watches it until it is destroyed.
    explicit WindowFrame(GtkWindow* window);
    ~WindowFrame();
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // Restores the frame saved under the name by an earlier run, and saves it
    // whenever it changes.
    void rememberAs(const std::string& name);
    void center();
    // Takes the opener's size and, where the display server allows, stands beside it.
    void placeBeside(GtkWindow* opener);
    // The size a page asked for in window.open (0 or less: none), given to
    // the page (the widget that shows it) rather than to the whole window,
    // within the screen the window opens on; without one the window keeps its
    // opener's.
    void takeRequestedSize(int width, int height, GtkWidget* page);

    bool isFullScreen() const { return m_fullScreen; }
    void toggleFullScreen();
    void toggleMaximized();
    void minimize();

private:
    void restore();
    void scheduleSave();
    void save();

    void fitPage(GtkWidget* page);

    static gboolean configured(GtkWidget*, GdkEvent*, gpointer);
    static void pageAllocated(GtkWidget*, GdkRectangle*, gpointer);
    static gboolean stateChanged(GtkWidget*, GdkEventWindowState*, gpointer);
    static void destroyed(GtkWidget*, gpointer);

    // Null once the window is destroyed: nothing is read or saved after that.
    GtkWindow* m_window;
    std::string m_frameName;
    // The size given by placeBeside, and the work area of the opener's screen.
    int m_openerWidth = 0;
    int m_openerHeight = 0;
    GdkRectangle m_workArea {};
    // The page size asked for, while the window's bars are still to be
    // measured around the page; and how many times the window was fitted.
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
    int m_fittings = 0;
    SignalConnection m_pageAllocation;
    Timeout m_saveTimer;
    bool m_fullScreen = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
