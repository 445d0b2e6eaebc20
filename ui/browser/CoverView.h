#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace corvala::ui {

// The opaque panel over a window's page: busy (spinner and text, and a
// quieter second line when there is more to say) while the server starts or
// stops, problem (text and Try Again) when a page cannot be
// reached. While it is shown nothing reaches the page beneath.
class CoverView {
public:
    enum class State {
        Busy,
        Problem,
    };

    CoverView();
    ~CoverView();
    CoverView(const CoverView&) = delete;
    CoverView& operator=(const CoverView&) = delete;

    GtkWidget* widget() const { return m_root.get(); }

    void busy(const std::string& text, const std::string& detail = std::string());
    void problem(const std::string& text, std::function<void()> retry);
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
    // The button's action: runs the stored callback, and nothing else.
    void tryAgain();

    // Told whenever the cover is shown or hidden.
    std::function<void(bool shown)> onShownChanged;
    // Told when the desktop's light or dark preference changes.
    std::function<void()> onAppearanceChanged;

private:
    void applyAppearance();
    static gboolean draw(GtkWidget*, cairo_t*, gpointer);
    static gboolean swallow(GtkWidget*, GdkEvent*, gpointer);
    static gboolean keyPressed(GtkWidget*, GdkEventKey*, gpointer);
    static void clicked(GtkButton*, gpointer);
    static void appearanceChanged(GObject*, GParamSpec*, gpointer);

    GObjectPtr<GtkWidget> m_root;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_detail = nullptr;
    GtkWidget* m_spinner = nullptr;
    GtkWidget* m_button = nullptr;
    std::function<void()> m_retry;
    State m_state = State::Busy;
    bool m_dark = false;
    std::vector<SignalConnection> m_connections;
};

} // namespace corvala::ui
