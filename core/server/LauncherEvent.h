#pragma once

#include "core/server/Launcher.h"
#include "core/server/LauncherMessage.h"

#include <optional>

namespace corvala {

// What one launcher message tells the controller, if anything, looked at in
// this order: a status text; ready, with a url that parses (open, when it
// parses, is the first page, else the url; network when it parses); a backup
// that failed at the stop; an error. A message with none of them, or with
// them only in another JSON type, tells nothing.
std::optional<Launcher::Event> launcherEvent(LauncherMessage message);

} // namespace corvala
