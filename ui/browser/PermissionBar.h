#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace corvala::ui {

// The bar over the top edge of a window's page that asks the user about one
// of the page's requests: the question, a "Remember for this site" choice,
// Block and Allow, and a close button (which blocks). It asks without
// stopping anything else in the window, as the find bar searches.
class PermissionBar {
public:
    PermissionBar();
    PermissionBar(const PermissionBar&) = delete;
    PermissionBar& operator=(const PermissionBar&) = delete;

    GtkWidget* widget() const { return m_bar.get(); }

    void ask(const std::string& question, bool rememberByDefault);
    void hide();
    bool isShown() const;
    std::string question() const;
    GtkWidget* allowButton() const { return m_allow; }
    GtkWidget* blockButton() const { return m_block; }
    GtkWidget* rememberCheck() const { return m_remember; }

    // The user's answer: allow or not, and whether to remember it. A closed
    // bar answers Block, this time only.
    std::function<void(bool allow, bool remember)> onAnswer;

private:
    static void responded(GtkInfoBar*, int, gpointer);

    GObjectPtr<GtkWidget> m_bar;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_remember = nullptr;
    GtkWidget* m_allow = nullptr;
    GtkWidget* m_block = nullptr;
    SignalConnection m_response;
};

} // namespace corvala::ui
