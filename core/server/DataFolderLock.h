#pragma once

#include "core/server/FileDescriptor.h"

#include <filesystem>

namespace corvala {

// The hold of one Corvala on its data folder: an exclusive flock on the file
// "corvala.lock" in it. The kernel lets go of it when the process ends,
// however it ends, so a crashed Corvala never leaves the folder held. Two
// Corvalas of one user in two login sessions (two session buses, so the
// desktop's single-instance rule does not see them) would otherwise run two
// launchers on one database and stop each other's servers.
class DataFolderLock {
public:
    enum class Outcome {
        Held,
        // Another process holds it.
        HeldElsewhere,
        // The lock file cannot be made or opened (a read-only data folder):
        // nothing can hold it, and whatever the launcher would write fails
        // in its own way.
        Unavailable,
    };

    // Takes the lock without waiting, making the folder (0700) when it is
    // missing, and keeps it until this object goes.
    Outcome take(const std::filesystem::path& folder);
    bool held() const { return m_file.get() >= 0; }

    static constexpr const char* fileName = "corvala.lock";

private:
    FileDescriptor m_file;
};

} // namespace corvala
