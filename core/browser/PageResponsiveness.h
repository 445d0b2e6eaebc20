#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>

// A page whose process stops answering (a script in an endless loop): how
// long the window waits before it says so, and what it says.
namespace corvala::PageResponsiveness {

// The engine already waits about three seconds before it reports a process
// as unresponsive; the cover waits a little longer, so that a page busy for
// a moment is not called hung.
inline constexpr unsigned graceMilliseconds = 1500;

// "<host> is not responding", the host as page dialogs name it; "This page
// is not responding" for a page without a host.
std::string text(const std::optional<URL>& page);

} // namespace corvala::PageResponsiveness
