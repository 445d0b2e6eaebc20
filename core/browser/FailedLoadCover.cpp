#include "core/browser/FailedLoadCover.h"

#include "core/base/Translation.h"

namespace corvala {

FailedLoadCover failedLoadCover(
    OwnOrigins::Mode mode, LoadErrorKind kind, bool networkAvailable, const std::optional<URL>& address, const std::string& description)
{
    if (mode == OwnOrigins::Mode::Hosted && kind == LoadErrorKind::Unreachable && !networkAvailable) {
        // The engine's description (a name that did not resolve, a network
        // that cannot be reached) would only restate the first line; the
        // second says what happens next, so that nobody waits on Try Again.
        const bool hasHost = address && address->host() && !address->host()->empty();
        // Translators: {1} is a host name, as corvala.example.
        const std::string next = hasHost ? fill(tr("Corvala tries {1} again as soon as the network is back."), { *address->host() })
                                         : tr("Corvala tries again as soon as the network is back.");
        return { tr("This computer is offline") + "\n" + next, true };
    }
    return { failedLoadText(address, description), false };
}

} // namespace corvala
