/*
 * Turns the facts of a request, the role of the page behind it and the remembered decisions into
 * allow, deny or ask. decide checks the role first, then settles the types that need no question,
 * then looks up what is remembered for each kind that kindsOf gives. The same kinds choose the
 * question's text and whether its answer is remembered by default, while origin builds the key
 * that decisions are stored under. No function here keeps state between calls.
 */
#include "core/browser/PermissionRules.h"

#include "core/base/Translation.h"

#include <algorithm>

namespace corvala::PermissionRules {

namespace {

struct KindName {
    PermissionKind kind;
    std::string_view name;
};

// Read in both directions, by name and by kindNamed. The names end up in the stored decisions, so
// changing one makes entries saved under the old name unknown. A kind without a row here has an
// empty name.
constexpr KindName kindNames[] = {
    { PermissionKind::Notifications, "notifications" },
    { PermissionKind::Camera, "camera" },
    { PermissionKind::Microphone, "microphone" },
    { PermissionKind::Screen, "screen" },
    { PermissionKind::Location, "location" },
    { PermissionKind::ClipboardRead, "clipboard-read" },
};

bool contains(const std::vector<PermissionKind>& kinds, PermissionKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Expects a lower-cased http or https; whatever is not "https" counts as port 80.
unsigned defaultPort(std::string_view scheme)
{
    return scheme == "https" ? 443 : 80;
}

} // namespace

PageRole role(bool ours, bool signInHost)
{
    // The sign-in flag matters only for an own address: role(false, true) is Foreign.
    if (!ours)
        return PageRole::Foreign;
    return signInHost ? PageRole::SignInHost : PageRole::Own;
}

std::string_view name(PermissionKind kind)
{
    for (const auto& entry : kindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return {};
}

// The match is exact, case included: "Camera" gives nothing.
std::optional<PermissionKind> kindNamed(std::string_view text)
{
    for (const auto& entry : kindNames) {
        if (entry.name == text)
            return entry.kind;
    }
    return std::nullopt;
}

std::optional<std::string> origin(std::string_view scheme, std::string_view host, unsigned port)
{
    const std::string lowerScheme = asciiLower(scheme);
    // An empty host has to be refused here, as front() below is undefined on an empty string.
    if ((lowerScheme != "http" && lowerScheme != "https") || host.empty())
        return std::nullopt;
    std::string lowerHost = asciiLower(host);
    // A host may come with or without the brackets of an IPv6 literal.
    if (lowerHost.front() != '[' && lowerHost.find(':') != std::string::npos)
        lowerHost = "[" + lowerHost + "]";
    std::string text = lowerScheme + "://" + lowerHost;
    // Port 0 stands for none given. The comparison is with the scheme's own port, so http on 443
    // keeps its ":443".
    if (port != 0 && port != defaultPort(lowerScheme))
        text += ":" + std::to_string(port);
    return text;
}

std::optional<std::string> origin(const std::optional<URL>& page)
{
    if (!page || !page->host())
        return std::nullopt;
    // A missing port becomes 0, which the other overload leaves out. The range is checked before
    // the cast, which would turn a negative number into a large one.
    const long port = page->port().value_or(0);
    if (port < 0 || port > 65535)
        return std::nullopt;
    return origin(page->scheme(), *page->host(), static_cast<unsigned>(port));
}

std::vector<PermissionKind> kindsOf(const PermissionRequestFacts& request)
{
    switch (request.type) {
    case PermissionRequestType::Notifications:
        return { PermissionKind::Notifications };
    case PermissionRequestType::Geolocation:
        return { PermissionKind::Location };
    case PermissionRequestType::ClipboardRead:
        return { PermissionKind::ClipboardRead };
    case PermissionRequestType::UserMedia: {
        // A screen is shared alone; the engine asks for its sound with it.
        if (request.display)
            return { PermissionKind::Screen };
        // With neither flag set the list stays empty, and decide denies the request.
        std::vector<PermissionKind> kinds;
        if (request.video)
            kinds.push_back(PermissionKind::Camera);
        if (request.audio)
            kinds.push_back(PermissionKind::Microphone);
        return kinds;
    }
    // An empty list does not by itself mean denied: decide settles DeviceInfo and PointerLock
    // before it looks at the kinds.
    case PermissionRequestType::DeviceInfo:
    case PermissionRequestType::WebsiteDataAccess:
    case PermissionRequestType::PointerLock:
    case PermissionRequestType::MediaKeySystem:
    case PermissionRequestType::Other:
        return {};
    }
    return {};
}

PermissionVerdict decide(const PermissionRequestFacts& request, PageRole role, const Remembered& remembered)
{
    // Calling an empty std::function throws, so without one every kind reads as undecided.
    const auto lookup = [&](PermissionKind kind) { return remembered ? remembered(kind) : std::nullopt; };
    // This stands before everything else, so another site's page is refused pointer lock too, and
    // a remembered Allow does not help it.
    if (role != PageRole::Own)
        return { PermissionHandling::Deny, {} };
    switch (request.type) {
    case PermissionRequestType::PointerLock:
        // The engine tells the user how to leave it, as browsers do.
        return { PermissionHandling::Allow, {} };
    case PermissionRequestType::DeviceInfo: {
        // The devices' names tell a lot about a computer: they are given
        // to an origin that may use a camera or microphone from now on.
        // After a grant for this time only, the engine itself shows them
        // to the page that has it.
        const bool granted = lookup(PermissionKind::Camera) == PermissionDecision::Allow
            || lookup(PermissionKind::Microphone) == PermissionDecision::Allow;
        // One allowed kind is enough: with the camera blocked and the microphone allowed, the
        // names are still given.
        return { granted ? PermissionHandling::Allow : PermissionHandling::Deny, {} };
    }
    case PermissionRequestType::WebsiteDataAccess:
    case PermissionRequestType::MediaKeySystem:
    case PermissionRequestType::Other:
        return { PermissionHandling::Deny, {} };
    default:
        break;
    }
    auto kinds = kindsOf(request);
    if (kinds.empty())
        return { PermissionHandling::Deny, {} };
    // A single Block denies the whole request at once. With the camera allowed and the microphone
    // undecided the verdict is Ask, and it names both kinds; only when both are allowed is it
    // Allow.
    bool allAllowed = true;
    for (PermissionKind kind : kinds) {
        const auto decision = lookup(kind);
        if (decision == PermissionDecision::Block)
            return { PermissionHandling::Deny, kinds };
        allAllowed = allAllowed && decision == PermissionDecision::Allow;
    }
    return { allAllowed ? PermissionHandling::Allow : PermissionHandling::Ask, kinds };
}

// One capture kind in the list is enough to turn the default off, even beside kinds that are
// remembered.
bool remembersByDefault(const std::vector<PermissionKind>& kinds)
{
    return !kinds.empty() && !contains(kinds, PermissionKind::Camera) && !contains(kinds, PermissionKind::Microphone)
        && !contains(kinds, PermissionKind::Screen);
}

std::string question(const std::string& host, const std::vector<PermissionKind>& kinds)
{
    const bool camera = contains(kinds, PermissionKind::Camera);
    const bool microphone = contains(kinds, PermissionKind::Microphone);
    // Also the text when no test below matches, so a new kind needs a branch of its own or it asks
    // about notifications.
    const char* text = N_("{1} wants to show notifications");
    if (camera && microphone)
        text = N_("{1} wants to use your camera and microphone");
    else if (camera)
        text = N_("{1} wants to use your camera");
    else if (microphone)
        text = N_("{1} wants to use your microphone");
    else if (contains(kinds, PermissionKind::Screen))
        text = N_("{1} wants to share your screen");
    else if (contains(kinds, PermissionKind::Location))
        text = N_("{1} wants to know your location");
    else if (contains(kinds, PermissionKind::ClipboardRead))
        text = N_("{1} wants to read the clipboard");
    // tr gets the text while it still holds {1}, since a translation is looked up by the whole
    // marked string; the host goes in afterwards.
    return fill(tr(text), { host });
}

std::string label(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::Notifications:
        return tr("Notifications");
    case PermissionKind::Camera:
        return tr("Camera");
    case PermissionKind::Microphone:
        return tr("Microphone");
    case PermissionKind::Screen:
        return tr("Screen sharing");
    case PermissionKind::Location:
        return tr("Location");
    case PermissionKind::ClipboardRead:
        return tr("Reading the clipboard");
    }
    return {};
}

// These are the web's feature names, not the stored ones: "geolocation" and "display-capture"
// stand for what kindNamed knows as "location" and "screen", so the two lookups cannot replace
// each other.
std::optional<PermissionKind> kindOfFeature(std::string_view feature)
{
    if (feature == "notifications" || feature == "push")
        return PermissionKind::Notifications;
    if (feature == "camera")
        return PermissionKind::Camera;
    if (feature == "microphone")
        return PermissionKind::Microphone;
    if (feature == "display-capture")
        return PermissionKind::Screen;
    if (feature == "geolocation")
        return PermissionKind::Location;
    if (feature == "clipboard-read")
        return PermissionKind::ClipboardRead;
    return std::nullopt;
}

// remembered must be the decision for this feature's own kind; nothing here checks that. A feature
// without a kind is denied whatever is passed.
QueryAnswer query(std::string_view feature, PageRole role, std::optional<PermissionDecision> remembered)
{
    if (role != PageRole::Own || !kindOfFeature(feature))
        return QueryAnswer::Denied;
    if (!remembered)
        return QueryAnswer::Prompt;
    return *remembered == PermissionDecision::Allow ? QueryAnswer::Granted : QueryAnswer::Denied;
}

} // namespace corvala::PermissionRules
