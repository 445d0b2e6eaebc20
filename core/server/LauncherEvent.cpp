/*
 * Turns a decoded message into at most one event: the first test that matches wins, and the texts
 * are moved out of the by-value message.
 */
#include "core/server/LauncherEvent.h"

#include <utility>

namespace corvala {

std::optional<Launcher::Event> launcherEvent(LauncherMessage message)
{
    if (message.status.isString())
        return Launcher::Status { std::move(message.status.text) };
    if (message.ready.kind == LauncherMessage::Field::Kind::True && message.url.isString()) {
        // When the url does not parse, control falls through, so an error in the same message is
        // still reported.
        if (std::optional<URL> url = URL::parse(message.url.text)) {
            std::optional<URL> open = message.open.isString() ? URL::parse(message.open.text) : std::nullopt;
            std::optional<URL> network = message.network.isString() ? URL::parse(message.network.text) : std::nullopt;
            // Without an open page this copies the url, which must stay intact until it is moved
            // below.
            URL first = open ? std::move(*open) : *url;
            return Launcher::Ready { std::move(*url), std::move(first), std::move(network) };
        }
    }
    if (message.backupFailed.isString())
        return Launcher::BackupFailed { std::move(message.backupFailed.text) };
    if (message.error.isString())
        return Launcher::Failed { std::move(message.error.text) };
    return std::nullopt;
}

} // namespace corvala
