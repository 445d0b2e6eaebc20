#pragma once

#include "core/base/Result.h"
#include "core/server/FileDescriptor.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace corvala {

// The pipe that carries the launcher's standard output to Corvala; both ends
// close on exec and lie above the standard streams, and only the reading end
// is non-blocking.
struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};
Result<Pipe> makeOutputPipe();

struct LaunchRequest {
    std::string executable;
    std::vector<std::string> arguments;
    std::string workingFolder;
    char** environment;
    int standardOutput;
    int standardError; // -1: the null device
};

// Starts the request's program as the leader of a process group of its own,
// with default signal dispositions, an empty signal mask, the null device as
// its input and no descriptor of Corvala's but the three streams. Failures
// are worded like GLib's own spawn errors.
Result<pid_t> launch(const LaunchRequest& request);

} // namespace corvala
