#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace corvala::ui {

// The opaque panel over a window's page: busy (spinner and text, and a
// quieter second line when there is more to say) while the server starts or
// stops, problem (text and Try Again) when a page cannot be reached,
// untrusted (text, Show Certificate and Trust This Certificate) when the
// server's certificate is refused, not responding (text, Wait and Reload)
// while the page's process hangs. While it is shown nothing reaches the page
// beneath.
// server's certificate is refused, sign-in (text, Open in Browser and Sign In
// Here) when home's load is sent to another site. While it is shown nothing
// reaches the page beneath.
class CoverView {
public:
    enum class State {
        Busy,
        Problem,
        Untrusted,
        NotResponding,
        SignIn,
    };

    CoverView();
    ~CoverView();
    // Adds the cover's style sheet to the screen (see BrowserWindow::installStyles).
    static void installStyle();
    CoverView(const CoverView&) = delete;
    CoverView& operator=(const CoverView&) = delete;

    GtkWidget* widget() const { return m_root.get(); }

    void busy(const std::string& text, const std::string& detail = std::string());
    void problem(const std::string& text, std::function<void()> retry);
    // The first button (Return's) shows the certificate; the second trusts it.
    void untrusted(const std::string& text, std::function<void()> showCertificate, std::function<void()> trust);
    // The page's process answers nothing: Wait (Return's) and Reload.
    void notResponding(const std::string& text, std::function<void()> wait, std::function<void()> reload);
    // Home's load was sent to another site to sign in: the first button
    // (Return's) opens it in the browser; the second, shown when there is a
    // way to sign in here, lets the site into the window.
    void signIn(const std::string& text, const std::string& detail, std::function<void()> openInBrowser, std::function<void()> signInHere);
    void show();
    void hide();

    bool isShown() const;
    State state() const { return m_state; }
    std::string text() const;
    // The second line, empty when none shows.
    std::string detail() const;
    bool isSpinning() const;
    bool isButtonShown() const;
    GtkWidget* button() const { return m_button; }
    // The second button, shown in the untrusted and sign-in states alone.
    GtkWidget* trustButton() const { return m_trustButton; }
    // The line that tells what is happening, spoken as it changes.
    GtkWidget* statusLabel() const { return m_label; }
    // The buttons' actions: each runs its stored callback, and nothing else.
    void tryAgain();
    void trust();

    // Told whenever the cover is shown or hidden.
    std::function<void(bool shown)> onShownChanged;
    // Told when the desktop's light or dark preference changes.
    std::function<void()> onAppearanceChanged;

private:
    void applyAppearance();
    std::vector<GtkWidget*> shownButtons() const;
    GtkWidget* focusedButton() const;
    void moveFocus(bool forward);
    void describe(const std::string& text);
    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    static gboolean swallow(GtkWidget*, GdkEvent*, gpointer);
    static gboolean keyPressed(GtkWidget*, GdkEventKey*, gpointer);
    static void clicked(GtkButton*, gpointer);
    static void trustClicked(GtkButton*, gpointer);
    static void appearanceChanged(GObject*, GParamSpec*, gpointer);

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_detail = nullptr;
    GtkWidget* m_spinner = nullptr;
    GtkWidget* m_button = nullptr;
    GtkWidget* m_trustButton = nullptr;
    GtkWidget* m_buttons = nullptr;
    std::function<void()> m_retry;
    std::function<void()> m_trust;
    State m_state = State::Busy;
    bool m_dark = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
