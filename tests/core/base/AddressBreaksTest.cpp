#include "core/base/AddressBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace corvala;

namespace {

// The text with each address marked: "<" where it starts, "|" where its
// scheme and host end (no line break before this mark), ">" where it ends.
std::string marked(const std::string& text)
{
    std::string result;
    std::size_t copied = 0;
    for (const auto& address : AddressBreaks::find(text)) {
        EXPECT_EQ(address.kept.start, address.whole.start) << text;
        EXPECT_LE(address.kept.end, address.whole.end) << text;
        result += text.substr(copied, address.whole.start - copied) + "<";
        result += text.substr(address.kept.start, address.kept.end - address.kept.start) + "|";
        result += text.substr(address.kept.end, address.whole.end - address.kept.end) + ">";
        copied = address.whole.end;
    }
    return result + text.substr(copied);
}

TEST(AddressBreaks, AnAddressKeepsItsSchemeWithItsHostAndEndsBeforeTheSentencesMark)
{
    const std::vector<std::pair<std::string, std::string>> rows {
        { "They open http://computer.local:8080 in a browser.", "They open <http://computer.local:8080|> in a browser." },
        { "That is not a web address. It looks like https://corvala.example.",
            "That is not a web address. It looks like <https://corvala.example|>." },
        // The path, query and fragment may break; the host and port may not.
        { "Invalid URI “https://books.example/a/b?c=d#e” in Location response header",
            "Invalid URI “<https://books.example|/a/b?c=d#e>” in Location response header" },
        { "https://user@books.example:8443?x=1", "<https://user@books.example:8443|?x=1>" },
        { "http://[::1]:8080/", "<http://[::1]:8080|/>" },
        // Two addresses, and the closing marks of a sentence around them.
        { "“http://login.example.com” is not a sign-in host. Sign-in hosts use https, like https://login.example.com.",
            "“<http://login.example.com|>” is not a sign-in host. Sign-in hosts use https, like <https://login.example.com|>." },
        { "Corvala does not open https://books.example/path: only its own pages",
            "Corvala does not open <https://books.example|/path>: only its own pages" },
        { "(see https://books.example/wiki/Page_(one)), then", "(see <https://books.example|/wiki/Page_(one)>), then" },
        { "[https://books.example/]", "[<https://books.example|/>]" },
        { "<https://books.example/a>", "<<https://books.example|/a>>" },
        // Any scheme, in the case it is written in; one address in another's query is part of it.
        { "ftp://files.example/pub and HTTPS://Books.Example", "<ftp://files.example|/pub> and <HTTPS://Books.Example|>" },
        { "https://books.example/?next=http://other.example/", "<https://books.example|/?next=http://other.example/>" },
        { "1http://books.example", "1<http://books.example|>" },
        // No address: no scheme, no host, no "//", or a host in other characters.
        { "https:// and ://books.example and https:///path", "https:// and ://books.example and https:///path" },
        { "mailto:someone@books.example, tel:+4930123", "mailto:someone@books.example, tel:+4930123" },
        { "/var/lib/corvala/.local/share/Corvala/logs", "/var/lib/corvala/.local/share/Corvala/logs" },
        { "http://例え.jp", "http://例え.jp" },
        { "https://.", "https://." },
        { "", "" },
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(marked(text), expected) << text;
}

} // namespace
