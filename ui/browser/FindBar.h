#pragma once

#include "core/base/GObjectPtr.h"
#include "core/browser/FindInPage.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace corvala::ui {

// The find bar over the top edge of a window's page: the search field, the
// match count, the previous and next buttons and a close button. WebKit's
// find controller searches the page (ignoring case, wrapping around, with
// every match highlighted) and counts; FindInPage::Matches keeps the place
// among the matches. The window owns it and places its widget.
class FindBar {
public:
    explicit FindBar(WebKitWebView* webView);
    ~FindBar();
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    GtkWidget* widget() const { return m_bar.get(); }
    GtkWidget* entry() const { return m_entry; }
    GtkWidget* countLabel() const { return m_label; }

    // Shows the bar with the focus in its field and the previous text
    // selected there.
    void open();
    // Hides the bar and its highlights; onClosed follows.
    void close();
    bool isOpen() const;
    // Moves to the next or previous match; the first search after the bar
    // opened finds the first match. A closed bar opens.
    void next();
    void previous();
    // A new page has loaded in the view: an open bar searches it afresh.
    void pageLoaded();

    std::string label() const;
    std::string text() const;

    // Told when the bar has closed, by whatever means, so that the focus
    // can go back to the page.
    std::function<void()> onClosed;

private:
    void search();
    // Moves to the next or the previous match, searching first if nothing was searched yet.
    void step(bool forward);
    void showLabel();

    static void textChanged(GtkSearchEntry*, gpointer);
    static gboolean keyPressed(GtkWidget*, GdkEventKey*, gpointer);
    static void nextClicked(GtkButton*, gpointer);
    static void previousClicked(GtkButton*, gpointer);
    static void modeChanged(GObject*, GParamSpec*, gpointer);
    static void failedToFindText(WebKitFindController*, gpointer);
    static void countedMatches(WebKitFindController*, guint, gpointer);

    WebKitWebView* m_webView;
    WebKitFindController* m_controller;
    GObjectPtr<GtkWidget> m_bar;
    GtkWidget* m_entry = nullptr;
    GtkWidget* m_label = nullptr;
    GtkWidget* m_previousButton = nullptr;
    GtkWidget* m_nextButton = nullptr;
    FindInPage::Matches m_matches;
    // Whether the field's text has been searched for since the bar opened.
    bool m_searched = false;
    SignalConnections m_connections { this };
};

} // namespace corvala::ui
