#pragma once

#include "core/server/FileDescriptor.h"

#include <filesystem>

namespace corvala {

// The launcher's PHP-FPM, found through the php-fpm.pid that it keeps in the
// data folder's server/, held by a process descriptor; an invalid descriptor
// when no such process runs. The file may be stale and its number may since
// have gone to an unrelated process, so the process must be a PHP-FPM
// (php-fpm8.2) working in that folder before it counts.
FileDescriptor webServerOf(const std::filesystem::path& serverFolder);

// Ends a PHP-FPM that the launcher left running. PHP-FPM starts a session of
// its own even in the foreground, so the SIGKILL to the launcher's group does
// not reach it (nginx stays in the group); SIGTERM, its fast shutdown, ends
// its workers too. Answers whether there was one to end.
bool stopLeftoverWebServer(const std::filesystem::path& serverFolder);

} // namespace corvala
