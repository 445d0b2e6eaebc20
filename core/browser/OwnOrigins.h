#pragma once

#include "core/base/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvala {

// Which addresses are the application's own, so that its windows keep them
// instead of handing them to the default browser: the base address (the
// local server's, or the hosted service's address in force), in local mode
// the address other computers reach the server at, in hosted mode the
// sign-in hosts the user listed, and the origins that a load of home was
// redirected to this run. Host names and schemes are compared lower-cased.
class OwnOrigins {
public:
    enum class Mode {
        // The server runs on this computer: any loopback name on the base's
        // port is the same server, whatever the scheme.
        Local,
        // A service elsewhere: the base's scheme, host and port.
        Hosted,
    };

    explicit OwnOrigins(Mode mode = Mode::Hosted);

    Mode mode() const { return m_mode; }
    // A new base forgets the origins the old one's home was redirected to.
    void setBase(std::optional<URL> base);
    const std::optional<URL>& base() const { return m_base; }
    void setNetwork(std::optional<URL> network) { m_network = std::move(network); }
    const std::optional<URL>& network() const { return m_network; }
    // https origins ("https://host[:port]/"), as the hosted settings store them.
    void setSignInHosts(std::vector<URL> hosts) { m_signInHosts = std::move(hosts); }
    const std::vector<URL>& signInHosts() const { return m_signInHosts; }
    // The origins taken on from home's redirects, each "scheme://host[:port]/".
    const std::vector<URL>& adopted() const { return m_adopted; }

    // Nothing is ours before the base is known.
    bool isOurs(const URL& url) const;
    // One of the sign-in hosts: its pages stay in the windows but may ask
    // for nothing beyond showing themselves.
    bool isSignInHost(const URL& url) const;

    // What a redirect of home's load means. The chain runs from the address
    // home's load started at to where the server has sent it so far.
    enum class HomeRedirect {
        // It is at an address of ours already.
        Ours,
        // Every step stayed on the stored address's site (see sameSite) and
        // none passed through a sign-in host: where it ends may become ours.
        SameSite,
        // Anything else: another site, a move from https to http, or a chain
        // that went through a sign-in host or another site on its way.
        AnotherSite,
    };
    HomeRedirect judgeHomeRedirect(const std::vector<URL>& chain) const;
    // The chain of a home load that has arrived: where it ended is ours until
    // the base changes when the chain is SameSite. Answers whether it was
    // taken on.
    bool adoptHomeRedirect(const std::vector<URL>& chain);

    // The explicit port, else 443 for https and 80 for anything else.
    static long port(const URL& url);
    // localhost, 127.0.0.1 and ::1: one server on a given port, however it is named.
    static bool isLoopbackHost(std::string_view lowerHost);
    // The same scheme, the same host (or two loopback names) and the same port.
    static bool sameOrigin(const URL& url, const URL& origin);
    // "scheme://host[:port]/" of an http or https address with a host; none otherwise.
    static std::optional<URL> originOf(const URL& url);
    // The site of a lower-cased host: its registrable domain by the public
    // suffix list ("www.example.co.uk" gives "example.co.uk"), else the host
    // itself (an IP address, a single name, or a public suffix such as
    // "github.io" that is no one's site but its own).
    static std::string siteOf(const std::string& lowerHost);
    // Whether a redirect from one web address to the other stays on one site:
    // never from https to http; on loopback names, the same port; otherwise
    // the same host, or two hosts of one registrable domain.
    static bool sameSite(const URL& from, const URL& to);

private:
    bool isAdopted(const URL& url) const;

    Mode m_mode;
    std::optional<URL> m_base;
    std::optional<URL> m_network;
    std::vector<URL> m_signInHosts;
    std::vector<URL> m_adopted;
};

} // namespace corvala
