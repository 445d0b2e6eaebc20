#include "core/server/Termination.h"

#include "core/base/Translation.h"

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
    // Translators: {1} is a number, the launcher's exit status or the signal that ended it.
    switch (termination.kind) {
    case Termination::Kind::Exited:
        return fill(tr("Corvala stopped unexpectedly (exit {1})."), { std::to_string(termination.number) });
    case Termination::Kind::Signalled:
        return fill(tr("Corvala stopped unexpectedly (signal {1})."), { std::to_string(termination.number) });
    case Termination::Kind::Other:
        break;
    }
    return tr("Corvala stopped unexpectedly.");
}

} // namespace corvala
