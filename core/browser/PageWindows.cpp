/*
 * Settles whether a page's request or a click gets a window of its own, how large that window is,
 * and whether it closes when its load ends as a download or a handed-out address. The functions
 * keep no state, so the caller supplies each fact. A ClickDisposition goes on to opensNewWindow,
 * which adds the checks on the address; opensApart reuses them.
 */
#include "core/browser/PageWindows.h"

#include <glib.h>

#include <algorithm>

namespace corvala::PageWindows {

bool isBlankRequest(std::string_view requested)
{
    return requested.empty() || requested == "about:blank";
}

NewWindowDecision decide(std::string_view requested, const std::optional<URL>& url, bool urlIsOurs, bool canMakeWindow)
{
    // A blank request has no address to judge, so only canMakeWindow counts.
    if (isBlankRequest(requested))
        return canMakeWindow ? NewWindowDecision::MakeWindow : NewWindowDecision::NoWindow;
    return decideNewWindow(url, urlIsOurs, canMakeWindow);
}

namespace {

int dimension(int requested, int opener, int chrome, int minimum, int available)
{
    // Without a requested size the opener's is taken as it is, with no chrome added and no limits
    // applied.
    if (requested <= 0)
        return opener;
    // The request measures the page alone, so chrome comes on top: 800 with chrome 50 wants 850,
    // and 820 available cuts that to 820. An available of 0 or less sets no upper limit.
    const int wanted = requested + std::max(chrome, 0);
    // A screen smaller than the smallest window still gets the smallest one:
    // the window refuses to be smaller anyway.
    return std::max(minimum, available > 0 ? std::min(wanted, available) : wanted);
}

} // namespace

Size windowSize(Size requested, Size opener, Size workArea, Size chrome)
{
    return { dimension(requested.width, opener.width, chrome.width, SavedFrame::minimumWidth, workArea.width),
        dimension(requested.height, opener.height, chrome.height, SavedFrame::minimumHeight, workArea.height) };
}

ClickDisposition clickDisposition(NavigationKind kind, bool isUserGesture, unsigned mouseButton, bool control)
{
    constexpr unsigned left = 1;
    constexpr unsigned middle = 2;
    if (kind != NavigationKind::LinkClicked || !isUserGesture)
        return ClickDisposition::CurrentWindow;
    if (mouseButton == middle || (mouseButton == left && control))
        return ClickDisposition::NewWindow;
    return ClickDisposition::CurrentWindow;
}

bool opensNewWindow(ClickDisposition disposition, const std::optional<URL>& url, bool urlIsOurs)
{
    if (disposition != ClickDisposition::NewWindow || !url || !urlIsOurs)
        return false;
    const std::string scheme = url->lowerScheme();
    return scheme == "http" || scheme == "https";
}

bool opensApart(NavigationKind kind, std::string_view frameName, bool linkAsksForOpener, const std::optional<URL>& url, bool urlIsOurs)
{
    // Target keywords are compared without ASCII case, as HTML says.
    constexpr std::string_view blank = "_blank";
    // Only frameName is lowered, so blank must stay in lower case.
    const bool isBlank = std::ranges::equal(frameName, blank, [](char a, char b) { return g_ascii_tolower(a) == b; });
    return kind == NavigationKind::LinkClicked && isBlank && !linkAsksForOpener
        && opensNewWindow(ClickDisposition::NewWindow, url, urlIsOurs);
}

bool closesAfterDownload(bool openedByPage, bool hasShownPage)
{
    // A window that a page opened and that never showed one would otherwise stay behind empty.
    return openedByPage && !hasShownPage;
}

bool closesAfterHandOut(bool openedByPage, bool hasShownPage)
{
    return closesAfterDownload(openedByPage, hasShownPage);
}

} // namespace corvala::PageWindows
