#pragma once

#include "core/base/URL.h"

#include <optional>
#include <vector>

namespace corvala {

// A window's load of its home address, followed through the server's
// redirects. Real services send their home page elsewhere all the time (http
// to https, a bare name to "www.", a path prefix): when the load that started
// at home ends on another origin, that origin is the application's own for
// the run. Only this load's own redirects count; a link that redirects is no
// home load, and the next load of home starts from home again.
class HomeLoad {
public:
    // The window is about to load the address; it is home's load when the
    // address is home.
    void starting(const URL& address, const std::optional<URL>& home);
    // A main-frame navigation (or one that may be the main frame's) to the
    // address. Answers whether it is a server redirect within home's load;
    // the redirect joins the chain, and its address is judged by the chain.
    bool navigation(const std::optional<URL>& url, bool isRedirect);
    // A response: for the main frame's, when home's load was redirected, the
    // whole chain from home to where it arrived (the response's address
    // last), by which the application may take that origin as its own; the
    // load is over then either way. Other frames' responses change nothing.
    std::optional<std::vector<URL>> response(const std::optional<URL>& url, bool isMainFrame);
    // The load failed or stopped.
    void ended() { m_state = State::None; }

    bool isLoadingHome() const { return m_state != State::None; }
    // The addresses of home's load so far: where it started, then each redirect.
    const std::vector<URL>& chain() const { return m_chain; }

private:
    enum class State {
        None,
        // Asked to load home; its first navigation has not come yet.
        Starting,
        Loading,
        Redirected,
    };
    State m_state = State::None;
    std::vector<URL> m_chain;
};

} // namespace corvala
