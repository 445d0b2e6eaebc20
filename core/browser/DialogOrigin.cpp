/*
 * Builds a dialog's title and heading from one host-and-port text, each with its own fallback when
 * there is no host.
 */
#include "core/browser/DialogOrigin.h"

#include "core/base/Translation.h"

namespace corvala::DialogOrigin {

namespace {

std::optional<long> defaultPort(const std::string& scheme)
{
    if (scheme == "http")
        return 80;
    if (scheme == "https")
        return 443;
    return std::nullopt;
}

} // namespace

std::optional<std::string> origin(const std::optional<URL>& page)
{
    if (!page)
        return std::nullopt;
    auto host = page->lowerHost();
    if (!host || host->empty())
        return std::nullopt;
    // A colon marks an IPv6 literal; the brackets keep its colons apart from the port's, as in
    // [::1]:8080.
    std::string text = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
    // A scheme without a known default shows any port it carries.
    if (page->port() && page->port() != defaultPort(page->lowerScheme()))
        text += ":" + std::to_string(*page->port());
    return text;
}

std::string title(const std::optional<URL>& page)
{
    return origin(page).value_or("Corvala");
}

std::string heading(const std::optional<URL>& page)
{
    if (auto named = origin(page))
        return fill(tr("{1} says"), { *named });
    return tr("This page says");
}

} // namespace corvala::DialogOrigin
