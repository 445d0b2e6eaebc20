/*
 * Grants or refuses the windows and addresses a page asks for, from counts and times kept between
 * calls.
 */
#include "core/browser/PageRequests.h"

#include "core/base/Translation.h"

namespace corvala::PageRequests {

bool WindowRequests::mayOpen(bool isUserGesture)
{
    // Both counters start at 0, so nothing opens before the first activation. Unused activations
    // do not add up: after two clicks, one request sets m_used to 2 and the next is refused.
    if (!isUserGesture || m_activation == m_used)
        return false;
    m_used = m_activation;
    return true;
}

bool mayMakePageWindow(std::size_t openPageWindows)
{
    return openPageWindows < mostPageWindows;
}

bool HandOuts::mayHandOut(bool withUserActivation, Clock::time_point now)
{
    if (withUserActivation)
        return true;
    // m_last survives pageLoaded(), so a page reloaded 4 seconds after a hand-out is still
    // refused.
    if (m_handedOutThisPage || (m_last && now - *m_last < shortTime))
        return false;
    m_handedOutThisPage = true;
    m_last = now;
    return true;
}

std::string blockedNotice(Blocked what)
{
    switch (what) {
    case Blocked::Windows:
        return tr("This page tried to open more windows; Corvala blocked them.");
    case Blocked::Addresses:
        return tr("This page tried to open more addresses; Corvala blocked them.");
    }
    return {};
}

} // namespace corvala::PageRequests
