#pragma once

#include "core/base/URL.h"
#include "core/browser/NetworkState.h"
#include "core/browser/OwnOrigins.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvala {

// What a page hands over when it asks for a new window (the web view it must
// be related to). Only the display layer knows what it holds.
struct WindowConfiguration;

class AppWindow;

// What a window asks of its owner, given once when it is made.
struct WindowHooks {
    // Whether an address is the application's own (it stays in the window).
    std::function<bool(const URL&)> isOurs;
    // Whether an own address is one of the sign-in hosts', whose pages are
    // shown but given nothing beyond that.
    std::function<bool(const URL&)> isSignInHost;
    // A new window, not shown, for a page that asks for one; null when no
    // window can be made. Without it a page's new window is refused.
    std::function<std::shared_ptr<AppWindow>(std::shared_ptr<WindowConfiguration>)> makeWindow;
    // Asked at each server redirect of the window's load of home, with the
    // chain from home to the redirect's address, and once more when the load
    // has arrived (arrived true): what the redirect means by the owner's
    // OwnOrigins. On arrival a redirect that stayed on the stored address's
    // site makes its origin the owner's own; the window asks isOurs again
    // after it. Without it every redirect of home counts as another site.
    std::function<OwnOrigins::HomeRedirect(const std::vector<URL>& chain, bool arrived)> homeRedirected;
    // Stores an https origin among the sign-in hosts, as the hosted settings
    // form would, once the user agreed to sign in there from the window's
    // cover. Absent where there are no sign-in hosts (local mode).
    std::function<void(const URL& origin)> addSignInHost;
    // Where the pages come from: the local server on this computer, or a
    // hosted service elsewhere, which the computer may be offline from.
    OwnOrigins::Mode mode = OwnOrigins::Mode::Hosted;
    // The computer's network, asked when a load fails and watched while the
    // cover says the computer is offline. Without it the network counts as
    // there.
    std::shared_ptr<NetworkState> network;
    // Told once, from inside the window's close handler, when it has closed.
    // The owner keeps its reference until the handler has returned (to the
    // next turn of the main loop) and then lets the window go.
    std::function<void(AppWindow&)> onClose;
};

// One browser window, as the application controller sees it. The display
// layer's BrowserWindow implements it; tests fake it.
class AppWindow {
public:
    virtual ~AppWindow() = default;

    // The address Go Home loads; none before the first one is known.
    virtual void setHome(std::optional<URL> home) = 0;

    // Hides the cover and loads the address.
    virtual void load(const URL& url) = 0;
    // Shows the cover, busy, with the text and, when the detail is not
    // empty, a second, quieter line under it.
    virtual void showStatus(const std::string& text, const std::string& detail) = 0;
    void showStatus(const std::string& text) { showStatus(text, std::string()); }

    virtual void showWindow() = 0;
    virtual bool isVisible() const = 0;
    virtual void center() = 0;
    // Takes the other window's size and, where the desktop allows, stands
    // offset from it, as a window a page opens stands beside its opener.
    virtual void placeBeside(const AppWindow& other) = 0;
    // Restores the frame saved under the name by an earlier run, and saves it
    // whenever it changes.
    virtual void rememberFrame(const std::string& name) = 0;
    // Closes the window at once, without asking its page.
    virtual void close() = 0;
    // The window is made for one address (from the command line): when its
    // first load becomes a download or goes to another application, it
    // closes rather than stay empty.
    virtual void closeWhenFirstLoadLeaves() { }
    // The window's first page gave way to an address of the command line:
    // when that load becomes a download or goes to another application, the
    // window loads its first page rather than stay empty (closing the only
    // window would quit).
    virtual void loadWhenFirstLoadLeaves(const URL& firstPage) { static_cast<void>(firstPage); }
    // Asks the window's page whether it may be left: its own question before
    // leaving (a page with unsaved input has one), when it has one. Answers
    // true when there is none or the user chose to leave, false when the user
    // chose to stay; once, later or at once. A page held up in a dialog of its
    // own is not asked: the dialog is answered as cancelled, and the answer is
    // true. The window stays open either way.
    virtual void askToLeave(std::function<void(bool leave)> answered) = 0;
};

} // namespace corvala
