#include "core/base/URL.h"

#include <uriparser/Uri.h>

#include <charconv>

namespace corvala {

namespace {

std::string rangeText(const UriTextRangeA& range)
{
    if (!range.first || !range.afterLast)
        return {};
    return std::string(range.first, range.afterLast);
}

bool rangePresent(const UriTextRangeA& range)
{
    return range.first != nullptr;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Printable characters that RFC 3986 allows nowhere, yet the WHATWG standard
// leaves literal in some part of an address.
bool isNeverAllowed(char c)
{
    switch (c) {
    case ' ':
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return true;
    default:
        return false;
    }
}

void appendEscaped(std::string& out, char c)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

// Escapes one part of an address; keepLiteral says which brackets stay.
template <typename KeepLiteral> void escapePart(std::string& out, std::string_view part, const KeepLiteral& keepLiteral)
{
    for (std::size_t at = 0; at < part.size(); ++at) {
        const char c = part[at];
        const bool badEscape = c == '%' && !(at + 2 < part.size() && isHexDigit(part[at + 1]) && isHexDigit(part[at + 2]));
        const bool bracket = (c == '[' || c == ']') && !keepLiteral(at);
        if (isNeverAllowed(c) || badEscape || bracket)
            appendEscaped(out, c);
        else
            out += c;
    }
}

} // namespace

std::string URL::escapeEngineLiterals(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto none = [](std::size_t) { return false; };

    // The scheme, when there is one, is letters, digits, "+", "-" and "."
    // before the first ":", starting with a letter.
    std::size_t at = 0;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0 && isAlpha(text[0])
        && text.substr(0, colon).find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.")
            == std::string_view::npos) {
        out.append(text.substr(0, colon + 1));
        at = colon + 1;
    }

    // The authority runs from "//" to the path, query or fragment. Its host
    // follows the last "@", and brackets around an IP literal there stay.
    if (text.substr(at, 2) == "//") {
        out += "//";
        at += 2;
        std::size_t end = text.find_first_of("/?#", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view authority = text.substr(at, end - at);
        const std::size_t userEnd = authority.rfind('@');
        const std::size_t host = userEnd == std::string_view::npos ? 0 : userEnd + 1;
        const std::size_t close = authority.find(']', host);
        const bool literal = host < authority.size() && authority[host] == '[' && close != std::string_view::npos;
        escapePart(out, authority, [&](std::size_t index) { return literal && (index == host || index == close); });
        at = end;
    }

    // Path and query, then the fragment after the first "#", where any
    // further "#" is escaped too.
    const std::size_t hash = text.find('#', at);
    escapePart(out, text.substr(at, hash == std::string_view::npos ? std::string_view::npos : hash - at), none);
    if (hash != std::string_view::npos) {
        out += '#';
        const std::string_view fragment = text.substr(hash + 1);
        for (std::size_t index = 0, start = 0; index <= fragment.size(); ++index) {
            if (index == fragment.size() || fragment[index] == '#') {
                escapePart(out, fragment.substr(start, index - start), none);
                if (index < fragment.size())
                    appendEscaped(out, '#');
                start = index + 1;
            }
        }
    }
    return out;
}

std::optional<URL> URL::parseFromEngine(std::string_view text)
{
    return parse(escapeEngineLiterals(text));
}

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::optional<URL> URL::parse(std::string_view text)
{
    // An empty reference names the current document; as an address of its
    // own it means nothing, so it is not one.
    if (text.empty())
        return std::nullopt;
    // uriparser stops at a NUL and would accept what precedes it; an embedded
    // NUL is never part of a valid reference.
    for (unsigned char c : text) {
        if (c == 0 || c >= 0x80)
            return std::nullopt;
    }

    UriUriA uri;
    const char* errorPos = nullptr;
    if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &errorPos) != URI_SUCCESS)
        return std::nullopt;

    URL url;
    url.m_text = std::string(text);
    url.m_scheme = rangeText(uri.scheme);
    std::string host = rangeText(uri.hostText);
    if (!host.empty())
        url.m_host = host;
    std::string portText = rangeText(uri.portText);
    if (!portText.empty()) {
        long port = 0;
        auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (error != std::errc() || end != portText.data() + portText.size()) {
            uriFreeUriMembersA(&uri);
            return std::nullopt;
        }
        url.m_port = port;
    }

    // Authority and path are taken from the text itself, as written: the
    // authority lies between "//" and the path, the path runs to "?" or "#".
    std::string::size_type pathStart = url.m_scheme.empty() ? 0 : url.m_scheme.size() + 1;
    if (text.substr(pathStart, 2) == "//") {
        std::string::size_type end = text.find_first_of("/?#", pathStart + 2);
        if (end == std::string::npos)
            end = text.size();
        url.m_authority = std::string(text.substr(pathStart + 2, end - pathStart - 2));
        url.m_hasAuthority = true;
        pathStart = end;
    }
    std::string::size_type pathEnd = text.find_first_of("?#", pathStart);
    if (pathEnd == std::string::npos)
        pathEnd = text.size();
    url.m_path = std::string(text.substr(pathStart, pathEnd - pathStart));
    if (rangePresent(uri.query))
        url.m_query = rangeText(uri.query);
    if (rangePresent(uri.fragment))
        url.m_fragment = rangeText(uri.fragment);
    uriFreeUriMembersA(&uri);
    return url;
}

std::string URL::lowerScheme() const
{
    return asciiLower(m_scheme);
}

std::optional<std::string> URL::lowerHost() const
{
    if (!m_host)
        return std::nullopt;
    return asciiLower(*m_host);
}

} // namespace corvala
