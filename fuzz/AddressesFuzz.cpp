// Properties of the address parser and of the escaping of WebKit's addresses:
// a parsed address parses again to the same parts; escaping changes nothing
// the strict parser accepts and is idempotent; an engine address made of a
// well-formed scheme and authority and any printable ASCII after them always
// parses, with its host and port as written; and hosts compare the same
// whichever way the address was read.
#include "core/base/URL.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using corvala::URL;

bool sameParts(const URL& a, const URL& b)
{
    return a.absoluteString() == b.absoluteString() && a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port()
        && a.authority() == b.authority() && a.hasAuthority() == b.hasAuthority() && a.path() == b.path() && a.query() == b.query()
        && a.fragment() == b.fragment();
}

void checkHosts(const URL& url)
{
    check(url.lowerHost() == (url.host() ? std::optional<std::string>(corvala::asciiLower(*url.host())) : std::nullopt));
    check(url.lowerScheme() == corvala::asciiLower(url.scheme()));
}

// Any text at all.
void checkText(const std::string& text)
{
    const std::optional<URL> strict = URL::parse(text);
    if (strict) {
        const std::optional<URL> again = URL::parse(strict->absoluteString());
        check(again && sameParts(*strict, *again));
        checkHosts(*strict);
    }

    const std::string escaped = URL::escapeEngineLiterals(text);
    check(URL::escapeEngineLiterals(escaped) == escaped);
    const std::optional<URL> engine = URL::parseFromEngine(text);
    if (strict) {
        check(escaped == text);
        check(engine && sameParts(*strict, *engine));
    }
    if (engine)
        checkHosts(*engine);
}

// A scheme and authority that WebKit could hand over, then any printable
// ASCII after them, as WebKit leaves it.
void checkEngineAddress(FuzzedDataProvider& input)
{
    static const char* const schemes[] = { "http", "https", "HTTP", "ws", "foo" };
    static const char* const hosts[] = { "127.0.0.1", "localhost", "Server.Example", "[::1]", "[fe80::1]", "xn--caf-dma.example", "" };
    const std::string scheme = schemes[input.ConsumeIntegralInRange<std::size_t>(0, std::size(schemes) - 1)];
    const std::string host = hosts[input.ConsumeIntegralInRange<std::size_t>(0, std::size(hosts) - 1)];
    const bool userInfo = input.ConsumeBool() && !host.empty();
    const bool withPort = input.ConsumeBool();
    const std::uint16_t port = input.ConsumeIntegral<std::uint16_t>();
    std::string tail = input.ConsumeRemainingBytesAsString();
    for (char& c : tail)
        c = static_cast<char>(0x20 + static_cast<unsigned char>(c) % 0x5F);
    static const char starts[] = "/?#";
    if (!tail.empty() && tail.find_first_of(starts) != 0)
        tail.insert(tail.begin(), starts[static_cast<unsigned char>(tail[0]) % 3]);

    const std::string authority = (userInfo ? "ann:pw@" : "") + host + (withPort ? ":" + std::to_string(port) : "");
    const std::string text = scheme + "://" + authority + tail;
    const std::optional<URL> url = URL::parseFromEngine(text);
    check(url.has_value());
    check(url->scheme() == scheme);
    check(url->authority() == authority);
    const std::string bare = host.starts_with('[') ? host.substr(1, host.size() - 2) : host;
    check(url->host() == (bare.empty() ? std::nullopt : std::optional<std::string>(bare)));
    check(url->port() == (withPort ? std::optional<long>(port) : std::nullopt));
    checkHosts(*url);

    // An address without authority, as data: and mailto: are, parses too.
    const std::optional<URL> opaque = URL::parseFromEngine("data:text/html," + tail);
    check(opaque && opaque->scheme() == "data" && !opaque->host());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkText(std::string(reinterpret_cast<const char*>(data), size));
    FuzzedDataProvider input(data, size);
    checkEngineAddress(input);
    return 0;
}
