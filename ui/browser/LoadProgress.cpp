/*
 * Shows a load's progress as a thin bar once the load has lasted a while. Two flags decide it:
 * m_loading holds from a load's start until it finishes or fails, and m_due is set when the delay
 * has run out. The signal handlers and the timer end in update(), which shows the bar only while
 * both hold. A load that finishes after 300 ms cancels the timer before its 400 ms are up and
 * shows nothing.
 */
#include "ui/browser/LoadProgress.h"

#include "ui/base/ProcessState.h"

namespace corvala::ui {

namespace {

// The theme's progress bar, thinned to a line and without its trough, so
// that the page shows through beside it.
constexpr const char* css = R"(
progressbar.corvala-load-progress, progressbar.corvala-load-progress trough {
    min-height: 3px; padding: 0; border: none; background: none; box-shadow: none;
}
progressbar.corvala-load-progress progress { min-height: 3px; border-radius: 0; border: none; }
)";

} // namespace

void LoadProgress::installStyle()
{
    installStyleOnce("corvala-load-progress", css);
}

LoadProgress::LoadProgress(WebKitWebView* webView)
    : m_webView(webView)
{
    installStyle();
    m_bar = GObjectPtr<GtkWidget>::sink(gtk_progress_bar_new());
    gtk_widget_set_name(m_bar.get(), "load-progress");
    gtk_style_context_add_class(gtk_widget_get_style_context(m_bar.get()), "corvala-load-progress");
    gtk_widget_set_valign(m_bar.get(), GTK_ALIGN_START);
    gtk_widget_set_halign(m_bar.get(), GTK_ALIGN_FILL);
    gtk_widget_set_can_focus(m_bar.get(), FALSE);
    // It tells nothing a screen reader's page states do not, and takes no click.
    gtk_widget_set_no_show_all(m_bar.get(), TRUE);
    m_connections.connect(webView, "load-changed", loadChanged);
    m_connections.connect(webView, "load-failed", loadFailed);
    m_connections.connect(webView, "notify::estimated-load-progress", progressChanged);
}

LoadProgress::~LoadProgress()
{
    m_connections.disconnectAll();
}

bool LoadProgress::isShown() const
{
    return gtk_widget_get_visible(m_bar.get());
}

void LoadProgress::update()
{
    const bool show = m_loading && m_due;
    // Set before the bar becomes visible, so that it does not appear with the fraction of an
    // earlier load.
    if (show)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_bar.get()), webkit_web_view_get_estimated_load_progress(m_webView));
    gtk_widget_set_visible(m_bar.get(), show);
}

void LoadProgress::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* self = static_cast<LoadProgress*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
        self->m_loading = true;
        // With this cleared, the update() below hides a line left by an earlier load until the new
        // one has run its own delay.
        self->m_due = false;
        self->m_delay.start(delayMilliseconds, [self] {
            self->m_due = true;
            self->update();
        });
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // m_due may stay true here: without m_loading it shows nothing, and the next start clears
        // it.
        self->m_loading = false;
        self->m_delay.cancel();
    }
    self->update();
}

gboolean LoadProgress::loadFailed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data)
{
    // The window's own handler decides what the failure shows.
    auto* self = static_cast<LoadProgress*>(data);
    self->m_loading = false;
    self->m_delay.cancel();
    self->update();
    // FALSE lets the signal go on to the other handlers.
    return FALSE;
}

void LoadProgress::progressChanged(GObject*, GParamSpec*, gpointer data)
{
    static_cast<LoadProgress*>(data)->update();
}

} // namespace corvala::ui
