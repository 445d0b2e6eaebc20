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

} // namespace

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
