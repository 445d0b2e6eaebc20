#pragma once

#include "core/base/GObjectPtr.h"

#include <gio/gio.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace corvala {

// Reads the launcher's standard output on the main context and hands each
// chunk to its sink. Its sink holds the server weakly, and the reader
// outlives the server: after the server is gone it keeps reading and
// dropping, so that a launcher that is still running never blocks on a full
// pipe, until the launcher closes its output.
class OutputReader : public std::enable_shared_from_this<OutputReader> {
public:
    using Sink = std::function<void(const char*, std::size_t)>;
    static constexpr std::size_t readChunk = 64 * 1024;

    // Takes the non-blocking reading end `fd`.
    OutputReader(Sink sink, int fd);
    ~OutputReader();

    OutputReader(const OutputReader&) = delete;
    OutputReader& operator=(const OutputReader&) = delete;

    // Starts reading as output arrives; the main context's source holds the
    // reader until the launcher closes its output.
    void attach();

    // Reads what the pipe holds now. Called when the launcher has ended, so
    // that everything it wrote before its end is handled before the end is:
    // an error message then always comes before the exit. Everything the
    // launcher wrote fits in the pipe's capacity, which bounds the reading
    // even if something it started keeps writing.
    void drain();

private:
    // Answers whether to go on reading.
    bool readOnce();
    void close();

    Sink m_sink;
    GObjectPtr<GInputStream> m_stream;
    GSource* m_source = nullptr;
    std::size_t m_pipeCapacity = readChunk;
    std::size_t m_delivered = 0;
    // Server::append() copies a chunk before it handles any line, so a nested
    // read may reuse this storage.
    char m_chunk[readChunk];
};

} // namespace corvala
