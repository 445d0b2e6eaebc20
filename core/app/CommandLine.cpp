#include "core/app/CommandLine.h"

#include "core/base/Translation.h"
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

std::optional<std::string> refusalOf(const std::string& text, const std::optional<URL>& parsed)
{
    if (!parsed)
        return fill(tr("Corvala does not open {1}: it is no address."), { text });
    if (routeAddress(*parsed, false) == AddressRoute::Refuse)
        return fill(tr("Corvala does not open {1}: only its own pages and web, mail and telephone addresses open from the command line."),
            { parsed->absoluteString() });
    return std::nullopt;
}

} // namespace corvala
