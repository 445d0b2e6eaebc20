#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Where a web address in a shown text may break across lines. Left to the
// text's own line breaking, "https://" ends a line and the host begins the
// next, since a break after a slash is allowed; a reader then sees neither
// half as an address. An address's scheme and host are kept on one line
// while they fit on one (a line that cannot hold them breaks them at any
// character, as it does any word too long for it); the rest of the address,
// its path and query, breaks where the text's breaking allows, after a
// slash. A character wrap inside an address adds no hyphen, which would read
// as part of it.
namespace corvala::AddressBreaks {

// Bytes of the text, from start to one past the end.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const Range&) const = default;
};

struct Address {
    // From the scheme to the address's last character: the sentence's
    // closing mark after it (a full stop, a colon, a bracket that opens
    // before it) is not part of it.
    Range whole;
    // From the scheme to the end of the host and port: no line break
    // inside, except a character wrap where they do not fit on a line.
    Range kept;
};

// The web addresses in a text, in order: a scheme, "://" and a host, in the
// characters an address is written in (ASCII, no space, quotes or angle
// brackets).
std::vector<Address> find(std::string_view text);

} // namespace corvala::AddressBreaks
