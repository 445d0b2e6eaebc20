#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>

// How a page's dialog names the page that opened it. A page can write any
// text into an alert, so the dialog says who is asking in words of its own,
// as browsers do; its title names the page's host.
namespace corvala::DialogOrigin {

// "host", or "host:port" with a port that is not the scheme's own; IPv6
// literals in brackets. Absent for an address without a host (about:blank,
// data:).
std::optional<std::string> origin(const std::optional<URL>& page);

// The dialog's title: the origin, else "Corvala".
std::string title(const std::optional<URL>& page);

// The line above the page's text in an alert, a confirm or a prompt:
// "<origin> says", else "This page says" (never a text that could pass for
// Corvala's own).
std::string heading(const std::optional<URL>& page);

} // namespace corvala::DialogOrigin
