#pragma once

#include "core/base/URL.h"
#include "core/browser/NavigationPolicy.h"
#include "core/browser/OwnOrigins.h"

#include <optional>
#include <string>

namespace corvala {

// What the cover says of a page that could not be loaded, and whether the
// window loads it again by itself once the network is back.
struct FailedLoadCover {
    std::string text;
    bool retryWhenOnline = false;

    bool operator==(const FailedLoadCover&) const = default;
};

// A hosted service that could not be reached while the system knows of no
// network fails because the computer is offline: the cover says so and the
// window tries again when the network comes back. The local server runs on
// this computer and needs no network, so local mode is never offline; any
// other failure keeps "<host> cannot be reached." with the engine's
// description (failedLoadText). Asked only of failures that show
// (showsLoadFailure).
FailedLoadCover failedLoadCover(
    OwnOrigins::Mode mode, LoadErrorKind kind, bool networkAvailable, const std::optional<URL>& address, const std::string& description);

} // namespace corvala
