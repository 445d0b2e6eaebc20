#include "core/server/DataFolderLock.h"

#include <glib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace corvala {

DataFolderLock::Outcome DataFolderLock::take(const std::filesystem::path& folder)
{
    if (held())
        return Outcome::Held;
    g_mkdir_with_parents(folder.c_str(), 0700);
    // The file itself holds nothing: the lock is on its open file, and it is
    // never removed, so that two starts can never lock two different files.
    FileDescriptor file(::open((folder / fileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
    if (file.get() < 0)
        return Outcome::Unavailable;
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    m_file = std::move(file);
    return Outcome::Held;
}

} // namespace corvala
