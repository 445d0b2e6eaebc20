#pragma once

#include "core/server/Launcher.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace corvala {

// Supervises the launcher script as a child process on the GLib default main
// context: starts it, reads its progress messages, stops it (SIGTERM, then
// SIGKILL after a grace period) and reports what happens as events. Main
// thread only.
//
// The launcher runs as the leader of its own process group. A Ctrl+C in the
// terminal that started Corvala therefore reaches Corvala only, which then
// stops the launcher in order. Nothing the launcher started survives its end:
// when it outlives the grace period, the SIGKILL goes to its whole group; once
// it has ended, however it ended, whatever is left in its group is killed;
// and a database server still running on the data folder (named in its
// postgres/postmaster.pid, and checked to be that folder's) is stopped, fast
// shutdown first, before the end counts as handled.
class Server : public Launcher, public std::enable_shared_from_this<Server> {
public:
    static constexpr std::chrono::milliseconds productGracePeriod { 45000 };

    // Launcher output lines longer than this (without the line feed) are
    // dropped up to their line feed, so that output that never ends a line
    // cannot exhaust memory. Launcher messages are far shorter.
    static constexpr std::size_t maxLineLength = 4 * 1024 * 1024;

    // Always held by a shared_ptr: the process callbacks hold it weakly.
    static std::shared_ptr<Server> create(std::chrono::milliseconds gracePeriod = productGracePeriod);
    // Leaves a running launcher alone; what is still being read from it is
    // dropped, and its end is collected without a report.
    ~Server() override;

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts the launcher unless it runs; failures arrive as Failed events.
    // While the end of an ended launcher is still being handled, the start
    // follows that (and the end is then not reported).
    void start() override;
    // Ends the launcher and calls `then` once its end has been handled; calls
    // `then` before returning when nothing runs. A second stop replaces the
    // continuation of the first.
    void stop(std::function<void()> then) override;
    // Whether a launcher runs or the end of one is still being handled.
    bool isRunning() const override;

    // Whether the current run's launcher has sent an error message; while it
    // has, the end of its process is not reported.
    bool reportedFailure() const;

    // Feeds bytes of the launcher's standard output (the appending step):
    // cuts them into lines and handles each complete line. Public so that
    // tests and benchmarks can drive the cutting directly. Re-entrant: it may
    // be called again from within onEvent.
    void append(const char* bytes, std::size_t length);

private:
    explicit Server(std::chrono::milliseconds gracePeriod);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace corvala
