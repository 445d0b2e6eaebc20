/*
 * Moves an oversized log aside, then creates a new one or opens the one that is there.
 */
#include "core/server/ErrorLog.h"

#include "core/base/Paths.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace corvala {

FileDescriptor openErrorLog()
{
    const std::string path = (Paths::logs() / "desktop-errors.log").string();
    GStatBuf status;
    // lstat does not follow a symbolic link, so a link is not renamed here. If the rename fails,
    // the old log is simply appended to.
    if (g_lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) >= errorLogBound)
        std::rename(path.c_str(), (path + ".1").c_str());
    // O_EXCL makes an existing file fail with EEXIST, so only a file created here has its mode
    // set.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        // The creation mode passes through the umask; the file gets 0600 exactly.
        ::fchmod(fd, 0600);
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    return aboveStandardStreams(FileDescriptor(fd));
}

} // namespace corvala
