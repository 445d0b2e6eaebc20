#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

namespace corvala::ui {

// Answers a web view's alert, confirm, prompt, leave-page and file-chooser
// requests with GTK dialogs attached to its window, for as long as the web
// view lives; a dialog still open when it dies is closed and its request
// answered as cancelled. A page that asks for dialogs one after another is
// offered to be stopped (PageDialogLimit). While a dialog is up the page takes
// no input, but its window still closes and its keys still reach the window:
// a page's dialog never locks the user out.
class PageDialogs {
public:
    // window: the window the dialogs attach to (may answer null). The object
    // belongs to the web view.
    static PageDialogs& attach(WebKitWebView* webView, std::function<GtkWindow*()> window);
    ~PageDialogs();
    PageDialogs(const PageDialogs&) = delete;
    PageDialogs& operator=(const PageDialogs&) = delete;

    // Whether one of the page's dialogs is open.
    bool isShowing() const;
    // Answers the page's open dialogs as cancelled, and its later alerts,
    // confirms and prompts at once until it loads another page: its window is
    // closing or Corvala quits, and a page must not hold either up.
    void dismissAndSilence();
    // Told when the page's question before leaving it is answered: true to leave.
    void setOnLeaveAnswered(std::function<void(bool leave)> answered);

    struct State;

private:
    explicit PageDialogs(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace corvala::ui
