/*
 * Answers what a window asks around a navigation: which addresses may be handed to another
 * program, which responses are files, which frame is meant, whether a new window opens, and what a
 * failure says. The functions work from their arguments alone. LinkClickReport is the one holder
 * of state: it keeps a reported address until a link click uses it up.
 */
#include "core/browser/NavigationPolicy.h"

#include "core/base/Translation.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace corvala {

bool isAlwaysAllowedScheme(const URL& url)
{
    const std::string& scheme = url.scheme();
    return scheme == "about" || scheme == "blob" || scheme == "data";
}

bool mayOpenExternally(const URL& url)
{
    const std::string scheme = url.lowerScheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

bool isAttachment(std::string_view contentDisposition)
{
    constexpr std::string_view word = "attachment";
    // Only the start is compared, in lower case, so "Attachment; filename=a.csv" counts whatever
    // its parameters say.
    return contentDisposition.size() >= word.size() && asciiLower(contentDisposition.substr(0, word.size())) == word;
}

bool isDownloadOnlyType(std::string_view mimeType)
{
    const auto end = mimeType.find(';');
    // Without a semicolon, end is npos and the whole text is taken. " Text/CSV ; charset=utf-8"
    // becomes " text/csv " here and "text/csv" once both ends are trimmed.
    std::string type = asciiLower(mimeType.substr(0, end));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    type.erase(0, type.find_first_not_of(" \t"));
    static constexpr std::string_view files[] = {
        "text/csv",
        "text/tab-separated-values",
        "text/calendar",
        "text/vcard",
        "text/x-vcard",
    };
    return std::find(std::begin(files), std::end(files), type) != std::end(files);
}

NavigationTarget navigationTarget(NavigationKind kind, bool isUserGesture)
{
    switch (kind) {
    case NavigationKind::LinkClicked:
    case NavigationKind::FormSubmitted:
    case NavigationKind::FormResubmitted:
        return NavigationTarget::MainFrame;
    case NavigationKind::BackForward:
    case NavigationKind::Reload:
    case NavigationKind::Other:
        break;
    }
    // For these kinds only a user gesture points to the main frame; a reload without one stays
    // Unknown.
    return isUserGesture ? NavigationTarget::MainFrame : NavigationTarget::Unknown;
}

void LinkClickReport::reported(std::string address)
{
    // An empty report withdraws the one before it.
    if (address.empty())
        m_address.reset();
    else
        m_address = std::move(address);
}

bool LinkClickReport::take(NavigationKind kind, const std::optional<URL>& url)
{
    if (kind != NavigationKind::LinkClicked)
        return false;
    // The report is cleared whether or not it matches, so it can vouch for one link click at most;
    // other kinds of navigation returned above and leave it waiting.
    const auto reported = std::exchange(m_address, std::nullopt);
    // The script reports the address as WebKit writes it; the navigation's
    // address has been escaped where WebKit leaves characters literal.
    return reported && url && URL::escapeEngineLiterals(*reported) == url->absoluteString();
}

NewWindowDecision decideNewWindow(const std::optional<URL>& url, bool urlIsOurs, bool canMakeWindow)
{
    if (!url)
        return NewWindowDecision::NoWindow;
    if (urlIsOurs && canMakeWindow)
        return NewWindowDecision::MakeWindow;
    // One of our own addresses also gets here when no window can be made: an https one then opens
    // outside, while a blob one opens nothing.
    return mayOpenExternally(*url) ? NewWindowDecision::OpenOutside : NewWindowDecision::NoWindow;
}

bool showsLoadFailure(LoadErrorKind kind)
{
    return kind == LoadErrorKind::Unreachable || kind == LoadErrorKind::Other;
}

std::optional<URL> failingAddress(const std::optional<URL>& fromError, const std::optional<URL>& current, const std::optional<URL>& home)
{
    // The error's own address comes first, as the closest to what failed; home is the last resort
    // and may be missing too.
    if (fromError)
        return fromError;
    if (current)
        return current;
    return home;
}

namespace {

std::string hostOrProduct(const std::optional<URL>& address)
{
    // An address such as about:blank has no host to name, so the product's name keeps the sentence
    // whole.
    if (address && address->host() && !address->host()->empty())
        return *address->host();
    return "Corvala";
}

} // namespace

std::string failedLoadText(const std::optional<URL>& address, const std::string& description)
{
    // Translators: {1} is a host name, as corvala.example, or Corvala. WebKit's
    // description of the failure follows on the next line.
    return fill(tr("{1} cannot be reached."), { hostOrProduct(address) }) + "\n" + description;
}

std::string crashedPageText(const std::optional<URL>& address)
{
    return fill(tr("The page on {1} stopped working."), { hostOrProduct(address) }) + "\n"
        + tr("It stopped again right after it was reloaded.");
}

} // namespace corvala
