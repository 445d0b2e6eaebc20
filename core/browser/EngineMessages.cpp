#include "core/browser/EngineMessages.h"

#include <glib.h>

#include <libintl.h>

#include <optional>
#include <string_view>
#include <vector>

namespace corvala::EngineMessages {

namespace {

// The messages the network process makes for a load or a download that
// fails, with values in them, as the libraries write them in their sources
// (and so as their catalogues know them). A pattern that ends in ": " is a
// prefix: why follows it, itself a message of one of the libraries. Messages
// without values are looked up whole, in every domain below. The first
// pattern that matches is taken, so one that begins with another's text
// stands before it.
struct Pattern {
    const char* domain;
    const char* format;
};

constexpr Pattern patterns[] = {
    { "glib20", "Could not connect to proxy server %s: " },
    { "glib20", "Could not connect to %s: " },
    { "glib20", "Could not connect: " },
    { "glib20", "Error resolving “%s”: %s" },
    { "glib20", "Error resolving “%s”" },
    { "glib20", "Temporarily unable to resolve “%s”" },
    { "glib20", "No DNS record of the requested type for “%s”" },
    { "glib20", "Failed to parse DNS response for “%s”: " },
    { "glib20", "Error receiving data: %s" },
    { "glib20", "Error sending data: %s" },
    { "glib20", "Proxy protocol “%s” is not supported." },
    { "glib20", "HTTP proxy connection failed: %i" },
    { "glib-networking", "Error performing TLS handshake: %s" },
    { "glib-networking", "Peer failed to perform TLS handshake: %s" },
    { "glib-networking", "Could not create TLS connection: %s" },
    { "libsoup-3.0", "Invalid URI “%s” in Location response header" },
};

// Where a whole message is looked up, in this order: the libraries that make
// the network process's messages, and last the C library, whose strerror and
// gai_strerror texts are the reasons at the end of GIO's.
constexpr const char* domains[] = { "glib20", "glib-networking", "libsoup-3.0", "WebKitGTK-4.1", "libc" };

// A reason inside a reason inside a reason is as deep as the libraries go.
constexpr int deepestReason = 4;

// A format's literal texts around its values: literals.size() is one more
// than the number of values. A value is a string (s) or a number (i).
struct Format {
    std::vector<std::string> literals;
    std::vector<char> kinds;
};

// The English format, whose values come in order as %s, %i, %d or %u.
std::optional<Format> parseEnglish(std::string_view format)
{
    Format parsed;
    parsed.literals.emplace_back();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            parsed.literals.back() += format[i];
            continue;
        }
        if (i + 1 >= format.size())
            return std::nullopt;
        const char kind = format[++i];
        if (kind == '%') {
            parsed.literals.back() += '%';
            continue;
        }
        if (kind != 's' && kind != 'i' && kind != 'd' && kind != 'u')
            return std::nullopt;
        parsed.kinds.push_back(kind == 's' ? 's' : 'i');
        parsed.literals.emplace_back();
    }
    return parsed;
}

bool isNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

struct Match {
    std::vector<std::string> values;
    // What follows a prefix: why.
    std::string rest;
};

// The values of the message under the English format. Each value is
// non-empty and ends at the first place where the format's next literal text
// stands; a number is digits.
std::optional<Match> match(const Format& format, std::string_view message, bool isPrefix)
{
    if (message.substr(0, format.literals.front().size()) != format.literals.front())
        return std::nullopt;
    Match found;
    std::size_t position = format.literals.front().size();
    for (std::size_t index = 0; index < format.kinds.size(); ++index) {
        const std::string& next = format.literals[index + 1];
        std::size_t end = message.size();
        if (!next.empty()) {
            end = position < message.size() ? message.find(next, position + 1) : std::string_view::npos;
            if (end == std::string_view::npos)
                return std::nullopt;
        } else if (index + 1 < format.kinds.size()) {
            // Two values side by side cannot be told apart.
            return std::nullopt;
        }
        const std::string_view value = message.substr(position, end - position);
        if (value.empty() || (format.kinds[index] == 'i' && !isNumber(value)))
            return std::nullopt;
        found.values.emplace_back(value);
        position = end + next.size();
    }
    if (isPrefix) {
        found.rest = std::string(message.substr(position));
        if (found.rest.empty())
            return std::nullopt;
    } else if (position != message.size()) {
        return std::nullopt;
    }
    return found;
}

// The translated format with its values put in: in order (%s, %i, %d, %u)
// or by number (%2$s), as a translation may reorder them. A translation that
// mixes the two, has another conversion, or leaves a value out is not used.
std::optional<std::string> fillTranslated(std::string_view format, const std::vector<std::string>& values)
{
    std::string result;
    std::vector<bool> used(values.size(), false);
    std::size_t next = 0;
    bool numbered = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            result += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            result += '%';
            ++i;
            continue;
        }
        std::size_t number = 0;
        std::size_t end = i + 1;
        while (end < format.size() && format[end] >= '0' && format[end] <= '9' && end - i < 4)
            number = number * 10 + std::size_t(format[end++] - '0');
        std::size_t index = 0;
        if (end > i + 1) {
            if (end >= format.size() || format[end] != '$' || number < 1 || next > 0)
                return std::nullopt;
            numbered = true;
            index = number - 1;
            ++end;
        } else {
            if (numbered)
                return std::nullopt;
            index = next++;
        }
        if (end >= format.size() || std::string_view("sidu").find(format[end]) == std::string_view::npos || index >= values.size())
            return std::nullopt;
        result += values[index];
        used[index] = true;
        i = end;
    }
    for (const bool value : used) {
        if (!value)
            return std::nullopt;
    }
    return result;
}

std::string translate(const std::string& message, const Catalogue& catalogue, int depth)
{
    if (message.empty() || depth > deepestReason)
        return message;
    for (const char* domain : domains) {
        std::string whole = catalogue(domain, message);
        if (!whole.empty() && whole != message)
            return whole;
    }
    for (const Pattern& pattern : patterns) {
        const std::string_view english = pattern.format;
        const auto format = parseEnglish(english);
        if (!format)
            continue;
        const bool isPrefix = english.size() >= 2 && english.substr(english.size() - 2) == ": ";
        auto found = match(*format, message, isPrefix);
        if (!found)
            continue;
        const std::string translated = catalogue(pattern.domain, pattern.format);
        if (translated.empty() || translated == pattern.format)
            return message;
        // A last value of a format that ends in it says why: it is a
        // message of the libraries too.
        if (!isPrefix && format->literals.back().empty() && format->kinds.back() == 's')
            found->values.back() = translate(found->values.back(), catalogue, depth + 1);
        auto filled = fillTranslated(translated, found->values);
        if (!filled)
            return message;
        if (isPrefix)
            *filled += translate(found->rest, catalogue, depth + 1);
        return *filled;
    }
    return message;
}

} // namespace

std::string inUserLanguage(const std::string& message, const Catalogue& catalogue)
{
    return translate(message, catalogue, 0);
}

std::string inUserLanguage(const std::string& message)
{
    return inUserLanguage(message, [](const char* domain, const std::string& text) -> std::string {
        // The catalogues answer in the locale's character set, and the
        // windows show UTF-8: under a locale of another set the English stays.
        if (text.empty() || !g_get_charset(nullptr))
            return text;
        return dgettext(domain, text.c_str());
    });
}

} // namespace corvala::EngineMessages
