#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace corvala {

// Cuts a byte stream into lines at line feeds (0x0A) only; a carriage return
// stays in its line. Each byte is scanned once, and consumed lines are removed
// from the front once per chunk, so cutting is linear in the bytes received.
//
// A line longer than the bound is dropped up to its line feed, so memory stays
// bounded when a writer never ends a line: the buffer holds at most the bound
// plus one chunk.
//
// The cursor lives in the object, not on the caller's stack: a line is taken
// out before the caller handles it, so pushing and cutting again while a line
// is being handled (a nested main loop) neither repeats nor skips a line.
class LineBuffer {
public:
    explicit LineBuffer(std::size_t maxLineLength);

    void push(const char* bytes, std::size_t length);
    // The next complete line, without its line feed. The view is valid until
    // the next push(), finishChunk() or clear().
    std::optional<std::string_view> nextLine();
    // Ends a chunk: drops an unfinished line that is over the bound and
    // removes the consumed lines from the front.
    void finishChunk();
    void clear();

    std::size_t maxLineLength() const { return m_maxLineLength; }
    // Bytes held and bytes reserved (for measurements).
    std::size_t size() const { return m_data.size(); }
    std::size_t capacity() const { return m_data.capacity(); }

private:
    void reserveFor(std::size_t length);

    std::size_t m_maxLineLength;
    std::vector<char> m_data;
    // Where the first line not yet taken out starts.
    std::size_t m_lineStart = 0;
    // Bytes before this offset (and after m_lineStart) hold no line feed.
    std::size_t m_scanFrom = 0;
    // An over-long line was dropped; its remaining bytes are skipped up to
    // its line feed.
    bool m_discarding = false;
};

} // namespace corvala
