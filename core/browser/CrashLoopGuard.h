#pragma once

#include <chrono>
#include <optional>

namespace corvala {

// Decides what follows the end of a page's web process. The page is reloaded,
// unless the process ends again within the grace period after the reload that
// the last end caused: a page that kills its process would otherwise reload
// forever, so the window shows a problem with Try Again instead.
class CrashLoopGuard {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds gracePeriod { 10 };

    enum class Reaction {
        Reload,
        ShowProblem,
    };

    Reaction processEnded(Clock::time_point now);

private:
    std::optional<Clock::time_point> m_lastReload;
};

} // namespace corvala
