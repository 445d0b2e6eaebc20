#pragma once

#include <string>
#include <string_view>
#include <vector>

// The character classes that the settings texts are trimmed and split by,
// over UTF-8. Bytes that are not valid UTF-8 count as ordinary characters.
namespace corvala::Text {

// Space separators (Unicode Zs) and the tab; no line breaks.
bool isWhitespace(char32_t c);
// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isNewline(char32_t c);

// The text without leading and trailing whitespace.
std::string trimWhitespace(std::string_view text);
// The text without leading and trailing whitespace and line breaks.
std::string trimWhitespaceAndNewlines(std::string_view text);
// The text with every line-break character removed.
std::string removeNewlines(std::string_view text);
// The pieces between line-break characters; a text ending in one gives an
// empty last piece, and "\r\n" is two breaks with an empty piece between.
std::vector<std::string> splitLines(std::string_view text);

} // namespace corvala::Text
