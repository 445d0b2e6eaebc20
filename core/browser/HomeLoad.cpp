#include "core/browser/HomeLoad.h"

namespace corvala {

void HomeLoad::starting(const URL& address, const std::optional<URL>& home)
{
    m_state = home && address == *home ? State::Starting : State::None;
}

bool HomeLoad::navigation(bool isRedirect)
{
    switch (m_state) {
    case State::None:
        return false;
    case State::Starting:
        // The engine may spell the address a little differently (case, a
        // trailing slash); the first navigation after the request is its own.
        m_state = isRedirect ? State::None : State::Loading;
        return false;
    case State::Loading:
    case State::Redirected:
        if (!isRedirect) {
            // Another navigation replaced home's load before it arrived.
            m_state = State::None;
            return false;
        }
        m_state = State::Redirected;
        return true;
    }
    return false;
}

std::optional<URL> HomeLoad::response(const std::optional<URL>& url, bool isMainFrame)
{
    if (!isMainFrame)
        return std::nullopt;
    const bool redirected = m_state == State::Redirected;
    m_state = State::None;
    if (!redirected)
        return std::nullopt;
    return url;
}

} // namespace corvala
