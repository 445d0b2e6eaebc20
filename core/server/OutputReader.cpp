/*
 * Turns a pipe descriptor into chunks for the sink, through one non-blocking read step shared by
 * two callers: the main context source, whenever data is ready, and drain(), in a loop. End of
 * file or a read error closes the stream and removes the source. That also releases the source's
 * reference to the reader, so an attached reader lives until then.
 */
#include "core/server/OutputReader.h"

#include <gio/gunixinputstream.h>

#include <algorithm>
#include <fcntl.h>
#include <utility>

namespace corvala {

OutputReader::OutputReader(Sink sink, int fd)
    : m_sink(std::move(sink))
    , m_stream(GObjectPtr<GInputStream>::adopt(g_unix_input_stream_new(fd, TRUE)))
{
    // A failed query gives -1, so the drain budget falls back to readChunk, 65536 bytes.
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    m_pipeCapacity = capacity > 0 ? static_cast<std::size_t>(capacity) : readChunk;
}

OutputReader::~OutputReader()
{
    close();
}

void OutputReader::attach()
{
    m_source = g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(m_stream.get()), nullptr);
    GPollableSourceFunc readable = [](GObject*, gpointer data) -> gboolean {
        // A local reference: the reader may be closed while it delivers.
        std::shared_ptr<OutputReader> reader = *static_cast<std::shared_ptr<OutputReader>*>(data);
        return reader->readOnce() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    };
    g_source_set_callback(m_source, G_SOURCE_FUNC(readable), new std::shared_ptr<OutputReader>(shared_from_this()),
        [](gpointer data) { delete static_cast<std::shared_ptr<OutputReader>*>(data); });
    // A listener that runs a modal loop while handling a line is called
    // from inside this source; output that arrives meanwhile must still be
    // read and handled then.
    g_source_set_can_recurse(m_source, TRUE);
    g_source_attach(m_source, nullptr);
}

void OutputReader::drain()
{
    // Closing inside readOnce() drops the source's reference, which may be the last other one.
    std::shared_ptr<OutputReader> keep = shared_from_this();
    std::size_t budget = m_pipeCapacity;
    while (m_stream && budget > 0) {
        const std::size_t before = m_delivered;
        if (!readOnce() || m_delivered == before)
            return;
        // Bytes a nested read delivered during the sink call count too. The clamp stops unsigned
        // wraparound: with 4096 left and 65536 delivered, the budget becomes 0.
        budget -= std::min(budget, m_delivered - before);
    }
}

bool OutputReader::readOnce()
{
    if (!m_stream)
        return false;
    g_autoptr(GError) error = nullptr;
    const gssize count
        = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(m_stream.get()), m_chunk, sizeof m_chunk, nullptr, &error);
    // An empty pipe is no end: the source stays, while drain() sees m_delivered unchanged and
    // stops.
    if (count < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK))
        return true;
    if (count <= 0) {
        close();
        return false;
    }
    m_delivered += static_cast<std::size_t>(count);
    m_sink(m_chunk, static_cast<std::size_t>(count));
    return true;
}

void OutputReader::close()
{
    if (m_source) {
        // Cleared first, so a repeated close() finds no source to destroy.
        GSource* source = std::exchange(m_source, nullptr);
        g_source_destroy(source);
        g_source_unref(source);
    }
    if (m_stream) {
        g_input_stream_close(m_stream.get(), nullptr, nullptr);
        m_stream.reset();
    }
}

} // namespace corvala
