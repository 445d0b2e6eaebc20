#include "core/server/LineBuffer.h"

#include <algorithm>
#include <cstring>

namespace corvala {

namespace {

// The reading side hands over at most this much at once; room for the bound
// plus one such chunk avoids growing past it.
constexpr std::size_t typicalChunk = 64 * 1024;

} // namespace

LineBuffer::LineBuffer(std::size_t maxLineLength)
    : m_maxLineLength(maxLineLength)
{
}

void LineBuffer::reserveFor(std::size_t length)
{
    const std::size_t needed = m_data.size() + length;
    if (needed <= m_data.capacity())
        return;
    // Grow geometrically, but not beyond what a full line and a chunk need,
    // so that the bound also bounds the memory reserved.
    const std::size_t ceiling = std::max(needed, m_maxLineLength + typicalChunk);
    m_data.reserve(std::min(std::max(needed, m_data.capacity() * 2), ceiling));
}

void LineBuffer::push(const char* bytes, std::size_t length)
{
    if (m_discarding) {
        const void* feed = std::memchr(bytes, '\n', length);
        if (!feed)
            return;
        const std::size_t skipped = static_cast<std::size_t>(static_cast<const char*>(feed) - bytes) + 1;
        bytes += skipped;
        length -= skipped;
        m_discarding = false;
    }
    if (!length)
        return;
    reserveFor(length);
    m_data.insert(m_data.end(), bytes, bytes + length);
}

std::optional<std::string_view> LineBuffer::nextLine()
{
    m_scanFrom = std::max(m_scanFrom, m_lineStart);
    while (m_scanFrom < m_data.size()) {
        const char* base = m_data.data();
        const void* feed = std::memchr(base + m_scanFrom, '\n', m_data.size() - m_scanFrom);
        if (!feed) {
            m_scanFrom = m_data.size();
            return std::nullopt;
        }
        const std::size_t start = m_lineStart;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - base);
        m_lineStart = m_scanFrom = end + 1;
        if (end - start > m_maxLineLength)
            continue;
        return std::string_view(base + start, end - start);
    }
    return std::nullopt;
}

void LineBuffer::finishChunk()
{
    if (m_data.size() - m_lineStart > m_maxLineLength && m_scanFrom == m_data.size()) {
        // The unfinished line is already too long: forget it, and the rest of
        // it as it arrives.
        m_data.resize(m_lineStart);
        m_scanFrom = m_lineStart;
        m_discarding = true;
    }
    if (m_lineStart) {
        m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(m_lineStart));
        m_scanFrom -= m_lineStart;
        m_lineStart = 0;
    }
}

void LineBuffer::clear()
{
    m_data.clear();
    m_lineStart = 0;
    m_scanFrom = 0;
    m_discarding = false;
}

} // namespace corvala
