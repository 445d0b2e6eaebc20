#pragma once

#include "core/base/GObjectPtr.h"

#include <gtk/gtk.h>

#include <string>

namespace corvala::ui {

// The short notice above a page that says what Corvala kept the page from
// doing (more windows, more addresses for other applications), so that a
// blocked request is never met with silence. The user dismisses it with its
// close button; another page takes it away.
class BlockedNotice {
public:
    BlockedNotice();
    ~BlockedNotice();
    BlockedNotice(const BlockedNotice&) = delete;
    BlockedNotice& operator=(const BlockedNotice&) = delete;

    GtkWidget* widget() const { return GTK_WIDGET(m_bar.get()); }
    void show(const std::string& text);
    void hide();
    bool isShown() const;
    std::string text() const;

private:
    GObjectPtr<GtkInfoBar> m_bar;
    GtkLabel* m_label = nullptr;
    SignalConnection m_response;
};

} // namespace corvala::ui
