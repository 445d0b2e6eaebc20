#include "core/server/Termination.h"

#include <sys/wait.h>

namespace corvala {

Termination Termination::fromWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return exited(WEXITSTATUS(waitStatus));
    // The core-dump bit is not part of the signal number.
    if (WIFSIGNALED(waitStatus))
        return signalled(WTERMSIG(waitStatus));
    return { Kind::Other, waitStatus };
}

std::string unexpectedEndText(const Termination& termination)
{
    const std::string prefix = "Corvala stopped unexpectedly";
    switch (termination.kind) {
    case Termination::Kind::Exited:
        return prefix + " (exit " + std::to_string(termination.number) + ").";
    case Termination::Kind::Signalled:
        return prefix + " (signal " + std::to_string(termination.number) + ").";
    case Termination::Kind::Other:
        break;
    }
    return prefix + ".";
}

} // namespace corvala
