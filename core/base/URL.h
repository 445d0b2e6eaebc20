#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvala {

// An address parsed strictly by RFC 3986. A relative reference is accepted; a
// text with a space, a non-ASCII character or a bad percent-escape is not.
// Components keep the case they were written in; callers lower-case hosts and
// schemes where they compare them.
class URL {
public:
    static std::optional<URL> parse(std::string_view text);

    // WebKit hands over addresses as the WHATWG URL standard writes them,
    // which leaves some characters literal that RFC 3986 does not allow: a
    // space, " < > \ ^ ` { | }, brackets outside an IP literal, a "%" that
    // starts no escape and a second "#". This escapes those characters and
    // no others, so an address the strict parser accepts comes back
    // unchanged, and a host that needed escaping holds a "%" afterwards and
    // so can never equal a host written plainly.
    static std::string escapeEngineLiterals(std::string_view text);
    // An address WebKit handed over: parse(escapeEngineLiterals(text)). Only
    // for addresses from the engine; what a user types is parsed strictly.
    static std::optional<URL> parseFromEngine(std::string_view text);

    // The scheme as written, empty when the text has none.
    const std::string& scheme() const { return m_scheme; }
    bool hasScheme() const { return !m_scheme.empty(); }
    // The host, without the brackets of an IP literal; absent when the text
    // has no authority or an empty host.
    const std::optional<std::string>& host() const { return m_host; }
    // The explicit port; absent when none is written (or it is empty).
    const std::optional<long> port() const { return m_port; }
    // The authority as written ("user@host:port"), empty when absent.
    const std::string& authority() const { return m_authority; }
    bool hasAuthority() const { return m_hasAuthority; }
    const std::string& path() const { return m_path; }
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }
    // The whole address exactly as it was parsed.
    const std::string& absoluteString() const { return m_text; }

    // The scheme, lower-cased (ASCII).
    std::string lowerScheme() const;
    // The host, lower-cased (ASCII); absent like host().
    std::optional<std::string> lowerHost() const;

    bool operator==(const URL& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
    std::string m_scheme;
    std::optional<std::string> m_host;
    std::optional<long> m_port;
    std::string m_authority;
    bool m_hasAuthority = false;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

std::string asciiLower(std::string_view text);

} // namespace corvala
