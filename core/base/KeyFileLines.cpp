#include "core/base/KeyFileLines.h"

#include <glib.h>

#include <vector>

namespace corvala::KeyFileLines {

namespace {

// The group each line is read in alone.
constexpr const char* probeGroup = "corvala probe";

struct Line {
    std::string_view text;
    // "\n", "\r\n", or empty for a last line without a line feed.
    std::string_view ending;
};

std::vector<Line> split(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back({ text.substr(start), {} });
            break;
        }
        const std::size_t end = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
        lines.push_back({ text.substr(start, end - start), text.substr(end, feed + 1 - end) });
        start = feed + 1;
    }
    return lines;
}

struct Reading {
    enum class Kind { unreadable, header, key, other } kind = Kind::unreadable;
    // The group of a header, or the key of a key line.
    std::string name;
    // A key line's value, when GKeyFile can undo its escapes.
    std::optional<std::string> value;
};

// Reads one line as GKeyFile would, by giving it the line alone below a
// group of its own.
Reading read(std::string_view line)
{
    Reading reading;
    // A NUL would end the text early for GKeyFile.
    if (line.find('\0') != std::string_view::npos)
        return reading;
    const std::string text = std::string("[") + probeGroup + "]\n" + std::string(line) + "\n";
    g_autoptr(GKeyFile) keys = g_key_file_new();
    if (!g_key_file_load_from_data(keys, text.data(), text.size(), G_KEY_FILE_NONE, nullptr))
        return reading;
    gsize groupCount = 0;
    g_auto(GStrv) groups = g_key_file_get_groups(keys, &groupCount);
    if (groupCount == 2) {
        reading.kind = Reading::Kind::header;
        reading.name = groups[1];
        return reading;
    }
    gsize keyCount = 0;
    g_auto(GStrv) names = g_key_file_get_keys(keys, probeGroup, &keyCount, nullptr);
    if (keyCount != 1) {
        reading.kind = Reading::Kind::other;
        return reading;
    }
    reading.kind = Reading::Kind::key;
    reading.name = names[0];
    if (g_autofree char* value = g_key_file_get_string(keys, probeGroup, names[0], nullptr))
        reading.value = value;
    return reading;
}

// The line GKeyFile writes for the key and value, escapes included.
std::string keyLine(std::string_view key, const std::string& value)
{
    g_autoptr(GKeyFile) keys = g_key_file_new();
    const std::string name(key);
    g_key_file_set_string(keys, probeGroup, name.c_str(), value.c_str());
    gsize length = 0;
    g_autofree char* data = g_key_file_to_data(keys, &length, nullptr);
    std::string_view written(data, length);
    written.remove_prefix(written.find('\n') + 1);
    return std::string(written.substr(0, written.find('\n')));
}

// The ending that a last line without a line feed gets before a line is
// added after it. A carriage return that ends it would then belong to the
// ending, so such a line gets one of its own in front of the line feed.
std::string feedFor(const std::string& output, const std::string& ending)
{
    return output.back() == '\r' ? "\r\n" : ending;
}

} // namespace

bool readsWhole(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    g_autoptr(GKeyFile) keys = g_key_file_new();
    return g_key_file_load_from_data(keys, text.data(), text.size(), G_KEY_FILE_NONE, nullptr);
}

std::optional<std::size_t> firstUnreadableLine(std::string_view text)
{
    bool inGroup = false;
    std::size_t number = 0;
    for (const Line& line : split(text)) {
        ++number;
        const Reading reading = read(line.text);
        if (reading.kind == Reading::Kind::header)
            inGroup = true;
        if (reading.kind == Reading::Kind::unreadable || (reading.kind == Reading::Kind::key && !inGroup))
            return number;
    }
    return std::nullopt;
}

std::optional<std::string> value(std::string_view text, std::string_view group, std::string_view key)
{
    std::optional<std::string> found;
    bool inGroup = false;
    for (const Line& line : split(text)) {
        const Reading reading = read(line.text);
        if (reading.kind == Reading::Kind::header)
            inGroup = reading.name == group;
        else if (inGroup && reading.kind == Reading::Kind::key && reading.name == key && reading.value)
            found = reading.value;
    }
    return found;
}

std::string withValue(std::string_view text, std::string_view group, std::string_view key, const std::optional<std::string>& value)
{
    const std::vector<Line> lines = split(text);
    // New lines end as the file's first line does, so a file written with
    // CRLF stays so.
    const std::string ending = !lines.empty() && !lines.front().ending.empty() ? std::string(lines.front().ending) : "\n";
    const std::string replacement = value ? keyLine(key, *value) : std::string();

    std::string output;
    bool inGroup = false;
    bool written = false;
    // Where a new line for the key goes: after the group's last key, or
    // after its header.
    std::optional<std::size_t> groupEnd;
    for (const Line& line : lines) {
        const Reading reading = read(line.text);
        if (reading.kind == Reading::Kind::header)
            inGroup = reading.name == group;
        if (inGroup && reading.kind == Reading::Kind::key && reading.name == key) {
            if (value && !written) {
                output += replacement;
                output += line.ending.empty() ? std::string_view(ending) : line.ending;
                groupEnd = output.size();
            }
            written = true;
            continue;
        }
        output += line.text;
        output += line.ending;
        if (inGroup && (reading.kind == Reading::Kind::header || reading.kind == Reading::Kind::key))
            groupEnd = output.size();
    }
    if (!value || written)
        return output;

    // A group whose last line had no line feed gets one before the new line.
    if (groupEnd && *groupEnd == output.size() && output.back() != '\n') {
        output += feedFor(output, ending);
        groupEnd = output.size();
    }
    if (groupEnd) {
        output.insert(*groupEnd, replacement + ending);
        return output;
    }
    if (!output.empty() && output.back() != '\n')
        output += feedFor(output, ending);
    output += "[" + std::string(group) + "]" + ending + replacement + ending;
    return output;
}

} // namespace corvala::KeyFileLines
