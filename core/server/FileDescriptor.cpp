/*
 * Closes owned descriptors, moves low ones above the standard streams and makes the
 * process-descriptor system calls.
 */
#include "core/server/FileDescriptor.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace corvala {

void FileDescriptor::reset()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

FileDescriptor aboveStandardStreams(FileDescriptor fd)
{
    if (fd.get() < 0 || fd.get() > 2)
        return fd;
    // Takes the lowest free number from 3 up; the original closes when `fd` is destroyed.
    return FileDescriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

int pidfdOpen(int pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSignal(int pidfd, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

} // namespace corvala
