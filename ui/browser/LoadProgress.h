#pragma once

#include "core/base/GObjectPtr.h"
#include "core/base/Timeout.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <vector>

namespace corvala::ui {

// The thin line along the top edge of the page that shows how far a load has
// come (the engine's estimate), as browsers draw it. A load that ends within
// a moment shows nothing; the line goes when the load finishes or fails.
class LoadProgress {
public:
    // How long a load runs before its line shows.
    static constexpr unsigned delayMilliseconds = 400;

    explicit LoadProgress(WebKitWebView* webView);
    ~LoadProgress();
    // Adds the line's style sheet to the screen (see BrowserWindow::installStyles).
    static void installStyle();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // To be laid over the page's top edge.
    GtkWidget* widget() const { return m_bar.get(); }
    bool isShown() const;

private:
    void update();
    static void loadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);
    static void progressChanged(GObject*, GParamSpec*, gpointer);

    WebKitWebView* m_webView;
    GObjectPtr<GtkWidget> m_bar;
    Timeout m_delay;
    bool m_loading = false;
    bool m_due = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
