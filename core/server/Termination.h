#pragma once

#include <cstdint>
#include <string>

namespace corvala {

// How a process ended, read once from its wait status: an exit with a code,
// or a signal. The two share no numbers, so they are never mixed up in a text:
// "exit 9" is a launcher that chose to end with 9, "signal 9" one that was
// killed.
struct Termination {
    enum class Kind : unsigned char {
        Exited,
        Signalled,
        // Neither: a status that does not describe an end (stopped or
        // continued), which a caller waiting for an end never gets.
        Other,
    };
    Kind kind = Kind::Exited;
    // The exit code, the signal number, or the raw wait status for Other.
    std::int32_t number = 0;

    static Termination exited(std::int32_t code) { return { Kind::Exited, code }; }
    static Termination signalled(std::int32_t signal) { return { Kind::Signalled, signal }; }
    static Termination fromWaitStatus(int waitStatus);

    bool operator==(const Termination&) const = default;
};

// What the user reads when the launcher ended without being asked to:
// "Corvala stopped unexpectedly (exit 3)." or "(signal 9).".
std::string unexpectedEndText(const Termination& termination);

} // namespace corvala
