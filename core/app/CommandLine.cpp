#include "core/app/CommandLine.h"

#include "core/browser/NavigationPolicy.h"

namespace corvala {

AddressRoute routeAddress(const URL& url, bool isOurs)
{
    // In local mode isOurs looks at the host and port alone; a window only
    // ever shows the local server's web pages.
    const std::string scheme = url.lowerScheme();
    if (isOurs && (scheme == "http" || scheme == "https"))
        return AddressRoute::Window;
    return mayOpenExternally(url) ? AddressRoute::Outside : AddressRoute::Refuse;
}

} // namespace corvala
