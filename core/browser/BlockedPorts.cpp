#include "core/browser/BlockedPorts.h"

#include "core/base/Translation.h"

#include <algorithm>
#include <array>

namespace corvala::BlockedPorts {

namespace {

// As WebKitGTK 2.50 refuses them: every port from 1 to 65535 was loaded from
// 127.0.0.1, and these are the ones it answered with an empty page.
constexpr std::array<long, 82> blocked {
    1,
    7,
    9,
    11,
    13,
    15,
    17,
    19,
    20,
    21,
    22,
    23,
    25,
    37,
    42,
    43,
    53,
    69,
    77,
    79,
    87,
    95,
    101,
    102,
    103,
    104,
    109,
    110,
    111,
    113,
    115,
    117,
    119,
    123,
    135,
    137,
    139,
    143,
    161,
    179,
    389,
    427,
    465,
    512,
    513,
    514,
    515,
    526,
    530,
    531,
    532,
    540,
    548,
    554,
    556,
    563,
    587,
    601,
    636,
    989,
    990,
    993,
    995,
    1719,
    1720,
    1723,
    2049,
    3659,
    4045,
    4190,
    5060,
    5061,
    6000,
    6566,
    6665,
    6666,
    6667,
    6668,
    6669,
    6679,
    6697,
    10080,
};

} // namespace

bool isBlocked(long port)
{
    return std::binary_search(blocked.begin(), blocked.end(), port);
}

bool blocks(const URL& url)
{
    return url.port() && isBlocked(*url.port());
}

std::string problemText(const URL& url)
{
    const std::string host = url.host() && !url.host()->empty() ? *url.host() : "Corvala";
    // Translators: {1} is a host name, as corvala.example.
    return fill(tr("{1} cannot be reached: the port is not allowed"), { host });
}

} // namespace corvala::BlockedPorts
