#pragma once

#include "core/base/URL.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the application's own pages may do beyond showing themselves: which of
// a page's requests are asked of the user, which are answered at once, and
// what the question says. Pages of other sites and sign-in hosts get none of
// it; they are shown only to sign the user in or not at all.
namespace corvala {

// The things a user is asked about, and that an answer is remembered for.
enum class PermissionKind {
    Notifications,
    Camera,
    Microphone,
    Screen,
    Location,
    ClipboardRead,
};

inline constexpr PermissionKind allPermissionKinds[] = { PermissionKind::Notifications, PermissionKind::Camera, PermissionKind::Microphone,
    PermissionKind::Screen, PermissionKind::Location, PermissionKind::ClipboardRead };

// What the engine asks for, as far as the rules need to know.
enum class PermissionRequestType {
    Notifications,
    // Camera, microphone or screen, as the flags below say.
    UserMedia,
    Geolocation,
    // The names of the capture devices in the device list.
    DeviceInfo,
    ClipboardRead,
    // Another site's storage in a frame of the page.
    WebsiteDataAccess,
    PointerLock,
    // Encrypted media (a content decryption module).
    MediaKeySystem,
    Other,
};

struct PermissionRequestFacts {
    PermissionRequestType type = PermissionRequestType::Other;
    bool audio = false;
    bool video = false;
    bool display = false;
};

// Whose page asks.
enum class PageRole {
    Own,
    SignInHost,
    Foreign,
};

enum class PermissionDecision {
    Allow,
    Block,
};

enum class PermissionHandling {
    Ask,
    Allow,
    Deny,
};

// How a request is handled, and the kinds it is about (what the question
// names and what an answer is remembered for).
struct PermissionVerdict {
    PermissionHandling handling = PermissionHandling::Deny;
    std::vector<PermissionKind> kinds;

    bool operator==(const PermissionVerdict&) const = default;
};

namespace PermissionRules {

// Whose page it is: an own address that is not a sign-in host's is Own.
PageRole role(bool ours, bool signInHost);

// The name of a kind in the decisions file ("notifications", "camera", …).
std::string_view name(PermissionKind kind);
std::optional<PermissionKind> kindNamed(std::string_view name);

// The origin a decision is kept for: "scheme://host" with ":port" when the
// port is not the scheme's own, lower-cased, IPv6 literals in brackets.
// Absent for an address with no host or a scheme other than http or https.
std::optional<std::string> origin(const std::optional<URL>& page);
// The same from the parts the engine gives of a security origin (port 0
// when it gives none).
std::optional<std::string> origin(std::string_view scheme, std::string_view host, unsigned port);

// The kinds a request is about: camera and microphone together, either
// alone, or the screen; nothing for a request the user is never asked.
std::vector<PermissionKind> kindsOf(const PermissionRequestFacts& request);

// How a request is handled. decided gives the remembered decision of the
// page's origin for a kind, if any.
using Remembered = std::function<std::optional<PermissionDecision>(PermissionKind)>;
PermissionVerdict decide(const PermissionRequestFacts& request, PageRole role, const Remembered& remembered);

// Whether the bar's Remember choice starts checked: for notifications, the
// location and the clipboard; a camera, microphone or the screen is shared
// this time only unless the user says otherwise.
bool remembersByDefault(const std::vector<PermissionKind>& kinds);

// The bar's text: "<host> wants to show notifications", "… use your camera
// and microphone", and so on; host as DialogOrigin names it.
std::string question(const std::string& host, const std::vector<PermissionKind>& kinds);

// A kind as the settings list names it: "Notifications", "Camera", …
std::string label(PermissionKind kind);

enum class QueryAnswer {
    Granted,
    Denied,
    Prompt,
};

// What navigator.permissions.query answers for a feature name ("geolocation",
// "notifications", "camera", "microphone", "clipboard-read",
// "display-capture"): the remembered decision, else prompt; denied for
// other pages and for features no page of Corvala's is given.
QueryAnswer query(std::string_view feature, PageRole role, std::optional<PermissionDecision> remembered);
// The kind a feature name stands for, if any.
std::optional<PermissionKind> kindOfFeature(std::string_view feature);

} // namespace PermissionRules

} // namespace corvala
