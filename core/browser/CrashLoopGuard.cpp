#include "core/browser/CrashLoopGuard.h"

namespace corvala {

CrashLoopGuard::Reaction CrashLoopGuard::processEnded(Clock::time_point now)
{
    if (m_lastReload && now - *m_lastReload < gracePeriod) {
        // The next end after the user's own Try Again reloads again.
        m_lastReload.reset();
        return Reaction::ShowProblem;
    }
    m_lastReload = now;
    return Reaction::Reload;
}

} // namespace corvala
