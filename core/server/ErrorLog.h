#pragma once

#include "core/server/FileDescriptor.h"

#include <cstdint>

namespace corvala {

// At the start of a run, a logs/desktop-errors.log (the launcher's error
// output) of at least this size becomes desktop-errors.log.1, replacing the
// older one, so that the run writes into a new log.
inline constexpr std::uintmax_t errorLogBound = 10 * 1024 * 1024;

// Opens logs/desktop-errors.log (0600) for the launcher's error output,
// appended after what earlier runs wrote, rotating it first when it has
// reached errorLogBound. Nobody can act on a log that cannot be opened, so
// that case silently gives the null device: an invalid descriptor here.
//
// The log is rotated only here, at the start of a run, so that a run's lines
// are never split between two files or lost to a rotation while the launcher
// writes.
FileDescriptor openErrorLog();

} // namespace corvala
