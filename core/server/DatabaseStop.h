#pragma once

#include "core/server/FileDescriptor.h"

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

namespace corvala {

// Stops a database server that the launcher left running, as PostgreSQL asks
// to be stopped: a fast shutdown (SIGINT: clients are disconnected and a
// checkpoint is written) first; an immediate one (SIGQUIT: the postmaster ends
// its server processes and quits, the next start recovers) when that has not
// ended it within the patience; and a kill when nothing else did. It owns
// itself through its main-context sources, so it goes on when the server that
// started it is gone, and it tells `done` once the database server has ended
// (or, should even the kill not end it, when the patience after that is up).
class DatabaseStop : public std::enable_shared_from_this<DatabaseStop> {
public:
    // Answers nothing when the cluster folder has no database server to stop.
    static std::shared_ptr<DatabaseStop> begin(
        const std::filesystem::path& cluster, std::chrono::milliseconds patience, std::function<void()> done);

    ~DatabaseStop();

    DatabaseStop(const DatabaseStop&) = delete;
    DatabaseStop& operator=(const DatabaseStop&) = delete;

private:
    DatabaseStop(FileDescriptor process, std::function<void()> done);

    void watch(std::chrono::milliseconds patience);
    // Answers whether to wait another round.
    bool escalate();
    void finish();
    void removeSources();

    FileDescriptor m_process;
    std::function<void()> m_done;
    std::size_t m_step = 0;
    guint m_ended = 0;
    guint m_timer = 0;
};

// The database server of a data folder's cluster, found through the
// postmaster.pid that PostgreSQL keeps in its cluster folder, held by a
// process descriptor; an invalid descriptor when no such server runs.
FileDescriptor databaseServerOf(const std::filesystem::path& cluster);

} // namespace corvala
