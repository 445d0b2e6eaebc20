#pragma once

#include <string>
#include <string_view>

// The character classes that the settings texts are trimmed and cleaned by,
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

} // namespace corvala::Text
