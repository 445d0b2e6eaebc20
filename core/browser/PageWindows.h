#pragma once

#include "core/base/URL.h"
#include "core/browser/NavigationPolicy.h"
#include "core/browser/SavedFrame.h"

#include <optional>
#include <string_view>

// The rules for the windows a page makes: which requests get one, how large
// it is, when a click opens one, and when one that only downloaded closes
// again. The display layer reads the facts from the engine and applies the
// answers.
namespace corvala::PageWindows {

// Whether a page's request for a new window names no page yet: window.open()
// with an empty address or about:blank. Such a window is made for the opener
// to write into or to navigate; its later navigations are decided as any other.
bool isBlankRequest(std::string_view requested);

// The answer to a page's request for a new window (WebKit's "create"), given
// the address as the engine reports it.
NewWindowDecision decide(std::string_view requested, const std::optional<URL>& url, bool urlIsOurs, bool canMakeWindow);

// The size a page's window takes: where the page asked for a width or a height
// (0 or less when it did not), the page gets that much room, as window.open's
// features mean, and the window adds what its own bars take (chrome: the
// window's size less the page's); the whole window is at least the smallest
// window and at most the screen's work area. Otherwise the opener's, as before.
struct Size {
    int width = 0;
    int height = 0;

    bool operator==(const Size&) const = default;
};
Size windowSize(Size requested, Size opener, Size workArea, Size chrome = {});

// How a link click is meant: in the window, or (the middle button, or the
// left with Ctrl held, as a browser opens a tab) in a new window.
enum class ClickDisposition {
    CurrentWindow,
    NewWindow,
};

// The engine's facts about a navigation: what started it, the mouse button
// (1 left, 2 middle, 3 right, 0 none) and whether Ctrl was held. Only a link
// the user clicked opens a new window; a script's synthetic click with the
// same button and keys is a plain one.
ClickDisposition clickDisposition(NavigationKind kind, bool isUserGesture, unsigned mouseButton, bool control);

// What a click meant for a new window becomes: a new window for an own web
// address; anything else is decided as a plain click is.
bool opensNewWindow(ClickDisposition disposition, const std::optional<URL>& url, bool urlIsOurs);

// Whether a new window a link asks for can run in a web process of its own
// rather than in its opener's. A link whose target is "_blank" gives its
// window no opener (the HTML standard's default, which WebKit follows) unless
// its rel asks for one, so nothing ties the two pages together and the new
// one need not wait behind its opener's work, as a window opened with a
// middle click does not. Only an own web address goes apart; window.open's
// windows, a form's and a named target's stay with the engine, related to
// their opener, since the page may script them or target them again.
bool opensApart(NavigationKind kind, std::string_view frameName, bool linkAsksForOpener, const std::optional<URL>& url, bool urlIsOurs);

// Whether a window closes once a download it started is handed to the
// downloads: only a window a page asked for, and only while it has shown no
// page of its own (the download was the whole of its first load).
bool closesAfterDownload(bool openedByPage, bool hasShownPage);
// Whether a window closes once its load is handed to another application
// (the default browser, a mail program): by the same rule, only a window a
// page asked for whose first load went out (a pop-up sent to a sign-in site
// that is not among the sign-in hosts), which would otherwise stay empty.
bool closesAfterHandOut(bool openedByPage, bool hasShownPage);

} // namespace corvala::PageWindows
