/*
 * Counts repeat navigations to one pending address until a page or download settles it.
 */
#include "core/browser/DownloadClicks.h"

#include <utility>

namespace corvala {

void DownloadClicks::navigation(const std::string& address)
{
    if (m_pending == address) {
        ++m_replaced;
        return;
    }
    m_pending = address;
    m_replaced = 0;
}

void DownloadClicks::shown()
{
    m_pending.reset();
    m_replaced = 0;
}

std::size_t DownloadClicks::downloadStarted(const std::string& address)
{
    if (m_pending != address)
        return 0;
    m_pending.reset();
    // Three clicks on one link give 2 here: the first only set m_pending.
    return std::exchange(m_replaced, 0);
}

} // namespace corvala
