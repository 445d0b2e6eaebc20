#include "core/server/Spawn.h"

#include "core/base/Translation.h"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace corvala {

Result<Pipe> makeOutputPipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Error { fill(tr("Could not make a pipe ({1})"), { g_strerror(errno) }) };
    Pipe pipe { aboveStandardStreams(FileDescriptor(fds[0])), aboveStandardStreams(FileDescriptor(fds[1])) };
    if (pipe.read.get() < 0 || pipe.write.get() < 0)
        return Error { fill(tr("Could not make a pipe ({1})"), { g_strerror(errno) }) };
    // Only the reading end is non-blocking: the launcher writes as usual.
    ::fcntl(pipe.read.get(), F_SETFL, ::fcntl(pipe.read.get(), F_GETFL) | O_NONBLOCK);
    return pipe;
}

// GSubprocess and g_spawn_*() have no way to put the child into a process
// group of its own except a child-setup function, which forces the fork path
// and runs our code between fork and exec; calling setpgid() from the parent
// instead races with the child's exec. posix_spawn() does it in the spawn
// itself (POSIX_SPAWN_SETPGROUP), and glibc's file actions give the working
// folder and the closing of every other descriptor, so the launch stays on the
// posix_spawn path with no code of ours in the child.
Result<pid_t> launch(const LaunchRequest& request)
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);

    // The launcher starts with default signal dispositions and an empty signal
    // mask, whatever the toolkit set up in this process; an inherited ignored
    // SIGTERM would make every polite stop wait for the kill.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    posix_spawn_file_actions_adddup2(&actions, request.standardOutput, STDOUT_FILENO);
    if (request.standardError >= 0)
        posix_spawn_file_actions_adddup2(&actions, request.standardError, STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    // Nothing of Corvala's but the three streams reaches the launcher, not
    // even a descriptor some library opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.executable.c_str()));
    for (const std::string& argument : request.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawn(&pid, request.executable.c_str(), &actions, &attributes, argv.data(), request.environment);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        // Worded like GLib's own spawn errors.
        // Translators: {1} is the program, {2} why it could not run.
        return Error { fill(tr("Failed to execute child process \u201c{1}\u201d ({2})"), { request.executable, g_strerror(error) }) };
    }
    return pid;
}

} // namespace corvala
