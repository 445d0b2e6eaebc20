#pragma once

#include "core/base/URL.h"

#include <optional>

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
    // A main-frame navigation (or one that may be the main frame's). Answers
    // whether it is a server redirect within home's load; such a redirect is
    // decided at its response, whatever its address.
    bool navigation(bool isRedirect);
    // A response: for the main frame's, the address whose origin the
    // application takes as its own when home's load was redirected to it;
    // the load is over then either way. Other frames' responses change nothing.
    std::optional<URL> response(const std::optional<URL>& url, bool isMainFrame);
    // The load failed or stopped.
    void ended() { m_state = State::None; }

    bool isLoadingHome() const { return m_state != State::None; }

private:
    enum class State {
        None,
        // Asked to load home; its first navigation has not come yet.
        Starting,
        Loading,
        Redirected,
    };
    State m_state = State::None;
};

} // namespace corvala
