/*
 * Trims and cleans UTF-8 text by code point rather than by byte. The decoder splits the text into
 * points that cover its bytes in order, without gaps. Trimming and newline removal classify those
 * points, then copy the original bytes by offset, so malformed bytes that stay come through
 * unchanged.
 */
#include "core/settings/Text.h"

#include <glib.h>

#include <vector>

namespace corvala::Text {

namespace {

struct CodePoint {
    std::size_t offset;
    std::size_t length;
    char32_t value; // 0xFFFFFFFF for a byte that starts no valid sequence
};

// Lies above U+10FFFF, so neither character class matches it and a malformed byte stops a trim.
constexpr char32_t invalid = 0xFFFFFFFF;

std::vector<CodePoint> decode(std::string_view text)
{
    std::vector<CodePoint> points;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const gunichar c = g_utf8_get_char_validated(text.data() + offset, static_cast<gssize>(text.size() - offset));
        // A NUL decodes as 0 with a length of one; invalid or truncated
        // sequences are taken a byte at a time.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            points.push_back({ offset, 1, invalid });
            ++offset;
            continue;
        }
        const std::size_t length = c == 0 ? 1 : static_cast<std::size_t>(g_unichar_to_utf8(c, nullptr));
        points.push_back({ offset, length, c });
        offset += length;
    }
    return points;
}

template <typename Predicate> std::string trim(std::string_view text, Predicate drop)
{
    const std::vector<CodePoint> points = decode(text);
    std::size_t first = 0;
    while (first < points.size() && drop(points[first].value))
        ++first;
    std::size_t last = points.size();
    // Stopping at first keeps last - 1 from wrapping when the text is empty or wholly dropped.
    while (last > first && drop(points[last - 1].value))
        --last;
    if (first == last)
        return {};
    // For a space, a two-byte é and a space, first is 1 and last is 2, giving bytes 1 up to 3.
    const std::size_t begin = points[first].offset;
    const std::size_t end = points[last - 1].offset + points[last - 1].length;
    return std::string(text.substr(begin, end - begin));
}

} // namespace

bool isWhitespace(char32_t c)
{
    // Unicode classes the tab as a control character, so the separator test below would miss it.
    if (c == U'\t')
        return true;
    if (c == invalid || c > 0x10FFFF)
        return false;
    return g_unichar_type(static_cast<gunichar>(c)) == G_UNICODE_SPACE_SEPARATOR;
}

bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::string trimWhitespace(std::string_view text)
{
    return trim(text, [](char32_t c) { return isWhitespace(c); });
}

std::string trimWhitespaceAndNewlines(std::string_view text)
{
    // One predicate for both classes lets mixed runs such as " \n " go in a single pass.
    return trim(text, [](char32_t c) { return isWhitespace(c) || isNewline(c); });
}

std::string removeNewlines(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const CodePoint& point : decode(text)) {
        if (!isNewline(point.value))
            result.append(text.substr(point.offset, point.length));
    }
    return result;
}

} // namespace corvala::Text
