/*
 * Checks which text covers a page that failed to load and whether the load is retried once the
 * network returns. The offline text with a retry needs three things together: a hosted service, an
 * unreachable error and no network. If one is missing, the cover names the host and repeats the
 * engine's message, without a retry.
 */
#include "core/browser/FailedLoadCover.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

using namespace corvala;

namespace {

using Mode = OwnOrigins::Mode;

TEST(FailedLoadCover, OfflineOnlyForAnUnreachableHostedServiceWithoutANetwork)
{
    const auto books = URL::parse("https://books.example/shelf");
    const std::string refused = "Could not connect to books.example: Connection refused";
    const std::string offline = "This computer is offline\nCorvala tries books.example again as soon as the network is back.";
    const std::string unreachable = "books.example cannot be reached.\n" + refused;
    struct Row {
        const char* name;
        Mode mode;
        LoadErrorKind kind;
        bool networkAvailable;
        // Refers to the strings above instead of copying them; they outlive the loop, so the
        // reference stays valid.
        const std::string& text;
        bool retryWhenOnline;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "hosted, unreachable, offline", Mode::Hosted, LoadErrorKind::Unreachable, false, offline, true },
             { "hosted, unreachable, online: the service itself is down", Mode::Hosted, LoadErrorKind::Unreachable, true, unreachable,
                 false },
             { "hosted, another error, offline: not the network's fault", Mode::Hosted, LoadErrorKind::Other, false, unreachable, false },
             { "hosted, another error, online", Mode::Hosted, LoadErrorKind::Other, true, unreachable, false },
             { "local, unreachable, offline: the server is on this computer", Mode::Local, LoadErrorKind::Unreachable, false, unreachable,
                 false },
             { "local, unreachable, online", Mode::Local, LoadErrorKind::Unreachable, true, unreachable, false },
             { "local, another error, offline", Mode::Local, LoadErrorKind::Other, false, unreachable, false },
         }) {
        // Comparing whole covers ties the text to the retry flag: the right words with the wrong
        // flag still fail.
        EXPECT_EQ(
            failedLoadCover(row.mode, row.kind, row.networkAvailable, books, refused), (FailedLoadCover { row.text, row.retryWhenOnline }))
            << row.name;
    }
}

TEST(FailedLoadCover, OfflineNamesTheHostItTriesAgain)
{
    struct Row {
        std::optional<std::string> address;
        const char* text;
    };
    // The host is named without its port and with its capitals kept, so Books.Example:8443 gives
    // Books.Example. An address without a host, or no address, drops the name from the sentence.
    for (const Row& row : std::initializer_list<Row> {
             { "http://127.0.0.1:8123/", "This computer is offline\nCorvala tries 127.0.0.1 again as soon as the network is back." },
             { "https://Books.Example:8443/a",
                 "This computer is offline\nCorvala tries Books.Example again as soon as the network is back." },
             { "about:blank", "This computer is offline\nCorvala tries again as soon as the network is back." },
             { std::nullopt, "This computer is offline\nCorvala tries again as soon as the network is back." },
         }) {
        const auto address = row.address ? URL::parseFromEngine(*row.address) : std::nullopt;
        // The engine's message has no place in the offline text; if it got in, the word "ignored"
        // would show in the mismatch.
        EXPECT_EQ(failedLoadCover(Mode::Hosted, LoadErrorKind::Unreachable, false, address, "ignored").text, row.text)
            << row.address.value_or("(none)");
    }
}

} // namespace
