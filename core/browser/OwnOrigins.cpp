#include "core/browser/OwnOrigins.h"

#include <gio/gio.h>
#include <libpsl.h>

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
    if (m_mode != Mode::Hosted)
        return false;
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

std::string OwnOrigins::siteOf(const std::string& lowerHost)
{
    // The list compiled into libpsl, the same at every start; an address has
    // no registrable domain of its own.
    const psl_ctx_t* list = psl_builtin();
    if (!list || g_hostname_is_ip_address(lowerHost.c_str()))
        return lowerHost;
    const char* domain = psl_registrable_domain(list, lowerHost.c_str());
    return domain ? std::string(domain) : lowerHost;
}

bool OwnOrigins::sameSite(const URL& from, const URL& to)
{
    const std::string fromScheme = from.lowerScheme();
    const std::string toScheme = to.lowerScheme();
    if ((fromScheme != "http" && fromScheme != "https") || (toScheme != "http" && toScheme != "https"))
        return false;
    if (fromScheme == "https" && toScheme == "http")
        return false;
    const auto fromHost = from.lowerHost();
    const auto toHost = to.lowerHost();
    if (!fromHost || !toHost || fromHost->empty() || toHost->empty())
        return false;
    // Every user of the computer can listen on a loopback port: another port
    // there is another server, perhaps another user's, unless the same name
    // moves to https, as a server does for its own secure port.
    if (isLoopbackHost(*fromHost) || isLoopbackHost(*toHost)) {
        if (!isLoopbackHost(*fromHost) || !isLoopbackHost(*toHost))
            return false;
        if (port(from) == port(to))
            return true;
        return *fromHost == *toHost && fromScheme == "http" && toScheme == "https";
    }
    if (*fromHost == *toHost)
        return true;
    // A host that is a public suffix, or has no registrable domain, is a
    // site of its own: "a.github.io" and "b.github.io" are two sites.
    return siteOf(*fromHost) == siteOf(*toHost);
}

OwnOrigins::HomeRedirect OwnOrigins::judgeHomeRedirect(const std::vector<URL>& chain) const
{
    if (!m_base || chain.empty())
        return HomeRedirect::AnotherSite;
    if (isOurs(chain.back()))
        return HomeRedirect::Ours;
    // Each step is measured against the stored address, and against the
    // step before it so that no step moves from https to http.
    for (std::size_t step = 1; step < chain.size(); ++step) {
        const URL& at = chain[step];
        if (isSignInHost(at) || !sameSite(*m_base, at) || !sameSite(chain[step - 1], at))
            return HomeRedirect::AnotherSite;
    }
    return chain.size() > 1 ? HomeRedirect::SameSite : HomeRedirect::AnotherSite;
}

bool OwnOrigins::adoptHomeRedirect(const std::vector<URL>& chain)
{
    if (judgeHomeRedirect(chain) != HomeRedirect::SameSite)
        return false;
    auto origin = originOf(chain.back());
    if (!origin)
        return false;
    m_adopted.push_back(std::move(*origin));
    return true;
}

} // namespace corvala
