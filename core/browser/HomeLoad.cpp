#include "core/browser/HomeLoad.h"

namespace corvala {

void HomeLoad::starting(const URL& address, const std::optional<URL>& home)
{
    m_state = home && address == *home ? State::Starting : State::None;
    m_chain.clear();
    if (m_state == State::Starting)
        m_chain.push_back(address);
}

bool HomeLoad::navigation(const std::optional<URL>& url, bool isRedirect)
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
        // A redirect whose address cannot be read ends home's load: nothing
        // after it could be judged.
        if (!url) {
            m_state = State::None;
            return false;
        }
        m_state = State::Redirected;
        m_chain.push_back(*url);
        return true;
    }
    return false;
}

std::optional<std::vector<URL>> HomeLoad::response(const std::optional<URL>& url, bool isMainFrame)
{
    if (!isMainFrame)
        return std::nullopt;
    const bool redirected = m_state == State::Redirected;
    m_state = State::None;
    if (!redirected || !url)
        return std::nullopt;
    std::vector<URL> chain = m_chain;
    if (!(chain.back() == *url))
        chain.push_back(*url);
    return chain;
}

} // namespace corvala
