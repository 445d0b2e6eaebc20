#include "core/browser/OwnOrigins.h"

#include <algorithm>

namespace corvala {

OwnOrigins::OwnOrigins(Mode mode)
    : m_mode(mode)
{
}

void OwnOrigins::setBase(std::optional<URL> base)
{
    m_base = std::move(base);
    // Where home redirected to was learnt from the base before this one.
    m_adopted.clear();
}

bool OwnOrigins::isLoopbackHost(std::string_view lowerHost)
{
    return lowerHost == "localhost" || lowerHost == "127.0.0.1" || lowerHost == "::1";
}

long OwnOrigins::port(const URL& url)
{
    if (url.port())
        return *url.port();
    return url.lowerScheme() == "https" ? 443 : 80;
}

bool OwnOrigins::sameOrigin(const URL& url, const URL& origin)
{
    if (url.lowerScheme() != origin.lowerScheme())
        return false;
    const auto host = url.lowerHost();
    const auto originHost = origin.lowerHost();
    if (!host || !originHost)
        return false;
    if (*host != *originHost && !(isLoopbackHost(*host) && isLoopbackHost(*originHost)))
        return false;
    return port(url) == port(origin);
}

std::optional<URL> OwnOrigins::originOf(const URL& url)
{
    const std::string scheme = url.lowerScheme();
    if ((scheme != "http" && scheme != "https") || !url.host() || url.host()->empty())
        return std::nullopt;
    const std::string host = *url.lowerHost();
    std::string origin = scheme + "://" + (host.find(':') != std::string::npos ? "[" + host + "]" : host);
    if (url.port())
        origin += ":" + std::to_string(*url.port());
    return URL::parse(origin + "/");
}

bool OwnOrigins::isAdopted(const URL& url) const
{
    return std::any_of(m_adopted.begin(), m_adopted.end(), [&](const URL& origin) { return sameOrigin(url, origin); });
}

bool OwnOrigins::isSignInHost(const URL& url) const
{
    return std::any_of(m_signInHosts.begin(), m_signInHosts.end(), [&](const URL& origin) { return sameOrigin(url, origin); });
}

bool OwnOrigins::isOurs(const URL& url) const
{
    if (!m_base)
        return false;
    const auto host = url.lowerHost();
    if (!host)
        return false;

    if (m_mode == Mode::Local) {
        if (isLoopbackHost(*host) && url.port() && m_base->port() && *url.port() == *m_base->port())
            return true;
        if (m_network) {
            const auto networkHost = m_network->lowerHost();
            if (networkHost && *networkHost == *host && m_network->port() == url.port())
                return true;
        }
        return isAdopted(url);
    }
    return sameOrigin(url, *m_base) || isAdopted(url) || isSignInHost(url);
}

bool OwnOrigins::adoptRedirect(const URL& arrived)
{
    if (!m_base || isOurs(arrived))
        return false;
    auto origin = originOf(arrived);
    if (!origin)
        return false;
    m_adopted.push_back(std::move(*origin));
    return true;
}

} // namespace corvala
