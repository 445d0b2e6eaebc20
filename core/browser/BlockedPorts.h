#pragma once

#include "core/base/URL.h"

#include <string>

// The ports the engine refuses to load from. WebKitGTK blocks the Fetch
// standard's "bad ports" (services such as SMTP, IRC or X11, which a page must
// not be able to talk to): a load there ends on an empty page and reports no
// failure, so Corvala says so itself before it asks the engine.
namespace corvala::BlockedPorts {

bool isBlocked(long port);
// Whether the address names a blocked port (a default port never is).
bool blocks(const URL& url);
// "<host> cannot be reached: the port is not allowed"
std::string problemText(const URL& url);

} // namespace corvala::BlockedPorts
