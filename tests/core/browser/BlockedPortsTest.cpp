/*
 * Checks which ports are refused, first by number and then through whole addresses, and the text
 * that tells the user so.
 */
#include "core/browser/BlockedPorts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala;

namespace {

TEST(BlockedPorts, TheEnginesListAndNothingElse)
{
    for (long port : { 1L, 7L, 21L, 22L, 25L, 69L, 143L, 587L, 2049L, 4190L, 5060L, 6000L, 6665L, 6669L, 6697L, 10080L })
        EXPECT_TRUE(BlockedPorts::isBlocked(port)) << port;
    // Several of these sit right beside a blocked port, such as 5999 and 6001 around 6000, or 6664
    // and 6670 around 6665 to 6669.
    for (long port : { 0L, 2L, 80L, 443L, 3000L, 5432L, 5999L, 6001L, 6664L, 6670L, 8080L, 8443L, 10079L, 10081L, 65535L })
        EXPECT_FALSE(BlockedPorts::isBlocked(port)) << port;
}

TEST(BlockedPorts, AnAddressIsBlockedOnlyByAPortItNames)
{
    const std::vector<std::pair<const char*, bool>> rows {
        { "http://books.example:6000/", true },
        { "https://books.example:1/app", true },
        { "http://books.example/", false },
        { "https://books.example:443/", false },
        { "http://127.0.0.1:8123/", false },
    };
    // The result of parse() is used unchecked, so each row must be a valid address.
    for (const auto& [text, blocked] : rows)
        EXPECT_EQ(BlockedPorts::blocks(*URL::parse(text)), blocked) << text;
    EXPECT_EQ(
        BlockedPorts::problemText(*URL::parse("http://Books.example:6000/")), "Books.example cannot be reached: the port is not allowed");
}

} // namespace
