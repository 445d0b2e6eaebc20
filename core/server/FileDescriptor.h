#pragma once

#include <utility>

namespace corvala {

// A descriptor this code owns; closed when it goes out of scope.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset();

private:
    int m_fd = -1;
};

// The child's 0, 1 and 2 are wired by dup2; a source descriptor among them
// would be overwritten before it is used, which only happens when Corvala was
// itself started with a standard stream closed. Answers `fd` itself when it
// is above them, else a copy above them (invalid when none can be made).
FileDescriptor aboveStandardStreams(FileDescriptor fd);

// glibc 2.36 declares its pidfd wrappers without C linkage for C++, so the
// system calls are made directly. A process descriptor holds one process: a
// signal sent through it can never reach another one that got its number.
int pidfdOpen(int pid);
int pidfdSignal(int pidfd, int signal);

} // namespace corvala
