#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>

// What becomes of an address that reaches Corvala from outside a page: on its
// command line, or handed on by a later launch.
namespace corvala {

enum class AddressRoute {
    // One of the application's own addresses: it opens in a window.
    Window,
    // Handed to the desktop's default application for it.
    Outside,
    // Neither: nothing opens it.
    Refuse,
};

// The application's own addresses stay with it; any other is handed on only
// under the rule that a page's link follows (mayOpenExternally), so that a
// command line cannot make Corvala start what a page could not.
AddressRoute routeAddress(const URL& url, bool isOurs);

// What a launch tells on its terminal about a text of its command line that
// nothing will open (no address at all, or one refused), or nothing for one
// that goes somewhere. Known at once, before the application's own addresses
// are: being one of them opens only http and https, which go out anyway.
std::optional<std::string> refusalOf(const std::string& text, const std::optional<URL>& parsed);

} // namespace corvala
