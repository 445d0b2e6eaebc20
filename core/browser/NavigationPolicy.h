#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>
#include <string_view>

// The rules by which a browser window decides what happens to a navigation,
// a response, a page's request for a new window and a failed load. The display
// layer asks them and carries out the answers.
namespace corvala {

enum class PolicyDecision {
    Cancel,
    Allow,
    Download,
    // Let the request go on to its response, where the frame it loads into is
    // known; the response decision then refuses a foreign address.
    DecideAtResponse,
};

// Which frame a navigation loads into, as far as the engine tells.
enum class NavigationTarget {
    MainFrame,
    SubFrame,
    // No frame yet: the page asks for a new window.
    NewWindow,
    // The engine does not say whether this is the main frame or an embedded one.
    Unknown,
};

// What started a navigation, as the engine reports it.
enum class NavigationKind {
    LinkClicked,
    FormSubmitted,
    FormResubmitted,
    BackForward,
    Reload,
    Other,
};

// WebKitGTK's 4.1 API does not say which frame a navigation loads into. What
// the user did (a click, a form) is taken to be for the page itself; anything
// else may come from an embedded frame and is decided at its response, where
// the frame is known.
NavigationTarget navigationTarget(NavigationKind kind, bool isUserGesture);

// The engine does not tell a plain link from one with a download attribute,
// nor one whose rel asks for an opener; a script in the page reports the
// address of such a click just before the navigation it starts. The report is
// for the next link navigation alone: that navigation takes it, whether or not
// it is the reported address, so that a report never turns a later plain link
// into a download (or a related window).
class LinkClickReport {
public:
    // An empty address withdraws the report.
    void reported(std::string address);
    // Whether the navigation is the reported click.
    bool take(NavigationKind kind, const std::optional<URL>& url);

private:
    std::optional<std::string> m_address;
};

struct NavigationAction {
    std::optional<URL> url;
    bool shouldPerformDownload = false;
    NavigationTarget target = NavigationTarget::MainFrame;
};

struct ActionVerdict {
    PolicyDecision decision = PolicyDecision::Cancel;
    // Hand the address to the desktop's default application for it (only ever
    // together with Cancel, and only for an address that mayOpenExternally allows).
    bool openOutside = false;

    bool operator==(const ActionVerdict&) const = default;
};

// Schemes that always stay in the window, compared exactly as written.
bool isAlwaysAllowedScheme(const URL& url);

// Whether a page may hand this address to another application. Only web,
// mail and telephone addresses go out; anything else (file:, smb:, custom
// handlers) could start local programs at a page's request.
bool mayOpenExternally(const URL& url);

template <typename IsOurs> ActionVerdict decideNavigationAction(const NavigationAction& action, const IsOurs& isOurs);

struct ResponseInfo {
    // The response's address (the frame's document); absent when the engine
    // gives none or it does not parse.
    std::optional<URL> url;
    // The Content-Disposition header; absent when the response is not HTTP or
    // carries none.
    std::optional<std::string> contentDisposition;
    bool canShowMIMEType = false;
    // Whether the response is the main frame's document.
    bool isMainFrame = true;
    // The response's media type as the engine reports it ("text/csv"); empty
    // when it gives none.
    std::string mimeType;
};

template <typename IsOurs> ActionVerdict decideResponse(const ResponseInfo& response, const IsOurs& isOurs);

// Whether a Content-Disposition header value asks for a download.
bool isAttachment(std::string_view contentDisposition);

// Whether a media type is a file to keep rather than a page to read, though
// the engine could show it as text: tables (CSV, tab-separated values),
// calendars and address cards. A web application's export link answers with
// these, and the user wants the file, as a browser gives it. Compared without
// case and without parameters ("text/CSV; charset=utf-8" is CSV).
bool isDownloadOnlyType(std::string_view mimeType);

enum class NewWindowDecision {
    NoWindow,
    MakeWindow,
    OpenOutside,
};

NewWindowDecision decideNewWindow(const std::optional<URL>& url, bool urlIsOurs, bool canMakeWindow);

// What a failed load's error says of its cause. Cancelled and
// InterruptedByPolicyChange are part of normal operation and show nothing.
enum class LoadErrorKind {
    Cancelled,
    InterruptedByPolicyChange,
    // The network layer did not reach the host: its name did not resolve, or
    // the connection was refused, timed out or found no route.
    Unreachable,
    Other,
};

bool showsLoadFailure(LoadErrorKind kind);

// The address a failed load is about: the error's own address, else the page's
// current address, else home.
std::optional<URL> failingAddress(const std::optional<URL>& fromError, const std::optional<URL>& current, const std::optional<URL>& home);

// "<host> cannot be reached.\n<description>", with "Corvala" for no host.
std::string failedLoadText(const std::optional<URL>& address, const std::string& description);

// What the cover says when a page's process ends again right after the reload
// that followed its last end.
std::string crashedPageText(const std::optional<URL>& address);

// --- templates

template <typename IsOurs> ActionVerdict decideNavigationAction(const NavigationAction& action, const IsOurs& isOurs)
{
    if (!action.url)
        return { PolicyDecision::Cancel };
    if (action.shouldPerformDownload)
        return { PolicyDecision::Download };
    const URL& url = *action.url;
    if (isAlwaysAllowedScheme(url))
        return { PolicyDecision::Allow };
    if (isOurs(url))
        return { PolicyDecision::Allow };
    switch (action.target) {
    case NavigationTarget::MainFrame:
    case NavigationTarget::NewWindow:
        return { PolicyDecision::Cancel, mayOpenExternally(url) };
    case NavigationTarget::SubFrame:
        return { PolicyDecision::Cancel };
    case NavigationTarget::Unknown:
        break;
    }
    // Only a web address can be told apart at its response; any other scheme
    // either has no response or is nothing a frame should load unasked.
    const std::string scheme = url.lowerScheme();
    if (scheme == "http" || scheme == "https")
        return { PolicyDecision::DecideAtResponse };
    return { PolicyDecision::Cancel };
}

template <typename IsOurs> ActionVerdict decideResponse(const ResponseInfo& response, const IsOurs& isOurs)
{
    // A response whose address cannot be read could come from anywhere, so it
    // is refused like a foreign one, with nothing to open outside.
    if (!response.url)
        return { PolicyDecision::Cancel };
    if (!isAlwaysAllowedScheme(*response.url) && !isOurs(*response.url))
        return { PolicyDecision::Cancel, response.isMainFrame && mayOpenExternally(*response.url) };
    if (response.contentDisposition && isAttachment(*response.contentDisposition))
        return { PolicyDecision::Download };
    if (isDownloadOnlyType(response.mimeType))
        return { PolicyDecision::Download };
    return { response.canShowMIMEType ? PolicyDecision::Allow : PolicyDecision::Download };
}

} // namespace corvala
