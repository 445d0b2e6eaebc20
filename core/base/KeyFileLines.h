#pragma once

#include <optional>
#include <string>
#include <string_view>

// A key file (the format GKeyFile reads) taken line by line, so that a file
// with a line GKeyFile refuses still gives the keys of the lines it accepts,
// and an edit changes one key's lines and keeps every other line byte for
// byte, its line ending included.
//
// A line ends at a line feed, and a carriage return right before it belongs
// to the ending. Each line is read as GKeyFile reads it: a group header, a
// key and its value, a comment or blank line, or a line that does not read.
namespace corvala::KeyFileLines {

// Whether GKeyFile reads the whole text.
bool readsWhole(std::string_view text);
// The number (from 1) of the first line that does not read, if any; a key
// line before the first group does not read either.
std::optional<std::size_t> firstUnreadableLine(std::string_view text);

// The key's value in the group as GKeyFile gives it (its escapes undone), from
// the last line of the key there that reads; nothing when there is none.
std::optional<std::string> value(std::string_view text, std::string_view group, std::string_view key);

// The text with the key set to the value in the group (its first line in the
// group rewritten, any later ones dropped, or a line added at the end of the
// group, or the group added at the end), or without the key's lines when the
// value is absent. Every other line keeps its bytes.
std::string withValue(std::string_view text, std::string_view group, std::string_view key, const std::optional<std::string>& value);

} // namespace corvala::KeyFileLines
