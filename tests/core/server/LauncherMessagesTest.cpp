/*
 * Tests the way from the launcher's raw output to events, at three levels. Server::append() is fed
 * chunks of text, and the events given to onEvent and the reportedFailure() flag are compared with
 * a table. LineBuffer is driven alone to see that its memory stays bounded. The LauncherMessage
 * decoders are held against a full nlohmann/json parse on random lines. Throughout, a line counts
 * only once its line feed has arrived, and a line that is no message is passed over without
 * stopping the ones after it.
 */
#include "core/server/LauncherMessage.h"
#include "core/server/LineBuffer.h"
#include "core/server/Server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace corvala {

// Readable failures: gtest prints events with this.
void PrintTo(const Server::Event& event, std::ostream* out)
{
    // get_if() gives a null pointer for an alternative the event does not hold, so one branch at
    // most prints. A kind of event added without a branch here would print as nothing in a
    // failure.
    if (auto* status = std::get_if<Server::Status>(&event))
        *out << "Status(" << status->text << ")";
    else if (auto* ready = std::get_if<Server::Ready>(&event))
        *out << "Ready(" << ready->url.absoluteString() << ", " << ready->open.absoluteString() << ", "
             << (ready->network ? ready->network->absoluteString() : "-") << ")";
    else if (auto* failed = std::get_if<Server::Failed>(&event))
        *out << "Failed(" << failed->text << ")";
    else if (auto* ended = std::get_if<Server::Ended>(&event))
        *out << "Ended(" << unexpectedEndText(ended->termination) << ")";
    else if (auto* backup = std::get_if<Server::BackupFailed>(&event))
        *out << "BackupFailed(" << backup->reason << ")";
}

namespace {

// value() throws when the text does not parse, so this is only for addresses that must be valid.
// Rows about bad addresses keep them inside the JSON text instead.
URL url(const char* text)
{
    return URL::parse(text).value();
}

// An event and the index of the chunk whose appending delivered it.
struct Delivered {
    // Counted from 0. In MessageSplitOverChunks the object is complete after chunk 2, yet the
    // event belongs to chunk 3, which brings the line feed.
    std::size_t chunk;
    Server::Event event;
    // Lets the test compare whole vectors, so a missing, extra, late or reordered event fails
    // alike.
    bool operator==(const Delivered&) const = default;
};

void PrintTo(const Delivered& delivered, std::ostream* out)
{
    *out << "chunk " << delivered.chunk << ": ";
    PrintTo(delivered.event, out);
}

struct MessageCase {
    const char* name;
    // Appended one after another to the same new Server, so a line may begin in one chunk and end
    // in a later one.
    std::vector<std::string> chunks;
    // Left empty where nothing may be delivered. The flag after it is true in the rows that expect
    // a Failed event, and stays false for BackupFailed.
    std::vector<Delivered> expected;
    bool reportedFailure = false;
};

void PrintTo(const MessageCase& row, std::ostream* out)
{
    *out << row.name;
}

std::string repeated(char c, std::size_t count)
{
    return std::string(count, c);
}

// One byte too long even without any JSON around it. Where it is a chunk of its own, the line feed
// in chunk 1 only ends the dropped line, and the next message is delivered from chunk 2.
const std::string overBound = repeated('x', Server::maxLineLength + 1);

// The rows fix which key decides. A status string wins over an error, and so does ready when it is
// true and its url parses. A value of the wrong type counts as if the key were not usable, so
// {"status":7,"error":"broken"} falls through to Failed("broken") and sets the flag. In a Ready
// event an unusable open is replaced by url, while an unusable network is left out.
std::vector<MessageCase> messageCases()
{
    using S = Server::Status;
    using R = Server::Ready;
    using F = Server::Failed;
    const std::string statusPadded = [] {
        // A message exactly as long as the bound, padded with white space.
        std::string line = "{\"status\":\"at the bound\"}";
        // The spaces go in right after the opening brace, where JSON allows them. The text is 25
        // characters long, so adding the bound less 25 makes the line exactly as long as the
        // bound; the line feed is added in the row and does not count.
        line.insert(1, Server::maxLineLength - line.size(), ' ');
        return line;
    }();
    // The rows with a NUL give std::string an explicit length, 17 and 38, because a bare literal
    // would end at the first NUL; the number has to change with the text. The rows with a million
    // brackets ask for a reader that does not use stack for each level of nesting.
    return {
        { "TwoMessagesInOneChunk", { "{\"status\":\"one\"}\n{\"status\":\"two\"}\n" }, { { 0, S { "one" } }, { 0, S { "two" } } } },
        { "MessageSplitOverChunks", { "{\"sta", "tus\":\"whole\"", "}", "\n" }, { { 3, S { "whole" } } } },
        { "CarriageReturnStaysAndIsWhiteSpace", { "{\"status\":\"crlf\"}\r\n" }, { { 0, S { "crlf" } } } },
        { "CarriageReturnDoesNotEndALine", { "{\"status\":\"a\"}\r{\"status\":\"b\"}\n" }, {} },
        { "EmptyLinesAndPlainTextIgnored", { "\n\nPHP Warning: something odd in /app/x.php on line 3\nplain text\n\r\n" }, {} },
        { "NonObjectTopLevelsIgnored", { "[{\"status\":\"in array\"}]\n\"status\"\n42\nnull\ntrue\n" }, {} },
        { "TrailingTextAfterObjectIgnored", { "{\"status\":\"a\"} x\n{\"status\":\"a\"}{}\n" }, {} },
        { "InvalidUtf8Ignored", { "{\"status\":\"\xff\xfe\"}\n{\"status\":\"\xc3\"}\n" }, {} },
        { "EmbeddedNulIgnored", { std::string("{\"status\":\"a\0b\"}\n", 17) }, {} },
        { "NulAfterTheObjectIgnored", { std::string("{\"status\":\"x\"}\0garbage\n{\"error\":\"e\"}\0\n", 38) }, {} },
        { "Utf8AndEscapesDecoded", { "{\"status\":\"caf\xc3\xa9 \\u00e9 \\\"q\\\" \\\\ \\n\"}\n" },
            { { 0, S { "caf\xc3\xa9 \xc3\xa9 \"q\" \\ \n" } } } },
        { "WhiteSpaceAroundTokens", { " \t{ \"status\" : \"spaced\" , \"x\" : [ 1 , { } ] } \t\n" }, { { 0, S { "spaced" } } } },
        { "RepeatedKeyKeepsTheLast", { "{\"status\":\"first\",\"status\":\"last\"}\n" }, { { 0, S { "last" } } } },
        { "RepeatedKeyLastNotAString", { "{\"status\":\"first\",\"status\":[\"x\"],\"error\":\"e\"}\n" }, { { 0, F { "e" } } }, true },
        { "NestedKeysAreNotMessageKeys",
            { "{\"x\":{\"status\":\"inner\",\"error\":\"inner\"}}\n{\"x\":[{\"ready\":true,\"url\":\"http://h/"
              "\"}],\"status\":\"outer\"}\n" },
            { { 0, S { "outer" } } } },
        { "StatusBeatsError", { "{\"error\":\"bad\",\"status\":\"still fine\"}\n" }, { { 0, S { "still fine" } } } },
        { "BackupFailedIsNoFailure", { "{\"backupFailed\":\"No space left on device\"}\n" },
            { { 0, Server::BackupFailed { "No space left on device" } } } },
        { "BackupFailedNotAStringIgnored", { "{\"backupFailed\":true}\n" }, {} },
        { "StatusNotAStringFallsThroughToError", { "{\"status\":7,\"error\":\"broken\"}\n" }, { { 0, F { "broken" } } }, true },
        { "StatusNotAStringAloneIgnored", { "{\"status\":null}\n{\"status\":{\"text\":\"x\"}}\n{\"status\":[\"x\"]}\n" }, {} },
        { "ReadyWithUrl", { "{\"ready\":true,\"url\":\"http://127.0.0.1:8080/\"}\n" },
            { { 0, R { url("http://127.0.0.1:8080/"), url("http://127.0.0.1:8080/"), std::nullopt } } } },
        { "ReadyWithOpenAndNetwork",
            { "{\"ready\":true,\"url\":\"http://127.0.0.1:8080/\",\"open\":\"http://127.0.0.1:8080/login\",\"network\":\"http://"
              "box.local:8080/\"}\n" },
            { { 0, R { url("http://127.0.0.1:8080/"), url("http://127.0.0.1:8080/login"), url("http://box.local:8080/") } } } },
        { "ReadyWithEscapedSlashes", { "{\"ready\":true,\"url\":\"http:\\/\\/127.0.0.1:8080\\/\"}\n" },
            { { 0, R { url("http://127.0.0.1:8080/"), url("http://127.0.0.1:8080/"), std::nullopt } } } },
        { "ReadyWithRelativeUrl", { "{\"ready\":true,\"url\":\"/relative/path\"}\n" },
            { { 0, R { url("/relative/path"), url("/relative/path"), std::nullopt } } } },
        { "ReadyBeatsError", { "{\"ready\":true,\"url\":\"http://h/\",\"error\":\"ignored\"}\n" },
            { { 0, R { url("http://h/"), url("http://h/"), std::nullopt } } } },
        { "ReadyWithoutUrlFallsThroughToError", { "{\"ready\":true,\"error\":\"no address\"}\n" }, { { 0, F { "no address" } } }, true },
        { "ReadyWithBadUrlFallsThroughToError", { "{\"ready\":true,\"url\":\"http://a b/\",\"error\":\"bad address\"}\n" },
            { { 0, F { "bad address" } } }, true },
        { "ReadyWithUrlNotAStringFallsThroughToError", { "{\"ready\":true,\"url\":80,\"error\":\"e\"}\n" }, { { 0, F { "e" } } }, true },
        { "ReadyFalseFallsThroughToError", { "{\"ready\":false,\"url\":\"http://h/\",\"error\":\"not ready\"}\n" },
            { { 0, F { "not ready" } } }, true },
        { "ReadyNotABooleanIgnored",
            { "{\"ready\":\"true\",\"url\":\"http://h/\"}\n{\"ready\":1,\"url\":\"http://h/\"}\n{\"ready\":false,\"url\":\"http://h/"
              "\"}\n" },
            {} },
        { "ReadyWithoutUrlAloneIgnored", { "{\"ready\":true}\n{\"ready\":true,\"url\":\"http://h/ x\"}\n" }, {} },
        { "OpenThatDoesNotParseGivesUrl", { "{\"ready\":true,\"url\":\"http://h/\",\"open\":\"http://h/a b\"}\n" },
            { { 0, R { url("http://h/"), url("http://h/"), std::nullopt } } } },
        { "OpenNotAStringGivesUrl", { "{\"ready\":true,\"url\":\"http://h/\",\"open\":false}\n" },
            { { 0, R { url("http://h/"), url("http://h/"), std::nullopt } } } },
        { "NetworkThatDoesNotParseIsAbsent", { "{\"ready\":true,\"url\":\"http://h/\",\"network\":\"http://b\xc3\xa9/\"}\n" },
            { { 0, R { url("http://h/"), url("http://h/"), std::nullopt } } } },
        { "NetworkNotAStringIsAbsent", { "{\"ready\":true,\"url\":\"http://h/\",\"network\":8080}\n" },
            { { 0, R { url("http://h/"), url("http://h/"), std::nullopt } } } },
        { "BadPercentEscapeIsNotAUrl", { "{\"ready\":true,\"url\":\"http://h/%zz\"}\n" }, {} },
        { "ErrorSetsReportedFailure", { "{\"error\":\"The database did not start.\"}\n" }, { { 0, F { "The database did not start." } } },
            true },
        { "ErrorNotAStringIgnored", { "{\"error\":true}\n{\"error\":{\"message\":\"x\"}}\n" }, {} },
        { "MessagesAfterAnErrorStillHandled", { "{\"error\":\"first\"}\n", "{\"status\":\"later\"}\n" },
            { { 0, F { "first" } }, { 1, S { "later" } } }, true },
        { "UnrelatedKeysIgnored", { "{\"progress\":50,\"level\":\"info\"}\n" }, {} },
        { "LastLineWithoutLineFeedNotHandled", { "{\"status\":\"done\"}\n{\"status\":\"never\"}" }, { { 0, S { "done" } } } },
        { "DeepNestingIgnored", { repeated('[', 1000000) + "\n{\"status\":\"after\"}\n" }, { { 0, S { "after" } } } },
        { "DeepNestingInsideAnObjectParsed", { "{\"status\":\"deep\",\"x\":" + repeated('[', 1000000) + repeated(']', 1000000) + "}\n" },
            { { 0, S { "deep" } } } },
        { "LineAtTheBoundHandled", { statusPadded + "\n" }, { { 0, S { "at the bound" } } } },
        { "LineOverTheBoundInOneChunkDropped", { "{\"status\":\"" + overBound + "\"}\n{\"status\":\"next\"}\n" }, { { 0, S { "next" } } } },
        { "LineOverTheBoundOverChunksDropped",
            { "{\"status\":\"" + repeated('x', 3000000), repeated('x', 3000000), repeated('x', 100), "\"}\n{\"status\":\"next\"}\n" },
            { { 3, S { "next" } } } },
        { "LineFeedRightAfterDropEndsTheDroppedLine", { overBound, "\n", "{\"status\":\"next\"}\n" }, { { 2, S { "next" } } } },
    };
}

class LauncherMessages : public ::testing::TestWithParam<MessageCase> { };

TEST_P(LauncherMessages, ChunksGiveEvents)
{
    const MessageCase& row = GetParam();
    auto server = Server::create();
    std::vector<Delivered> delivered;
    // Declared outside the loop because the listener reads it by reference: during the append of
    // chunk 3 it is 3, and that number is stored with the event. This works because events are
    // delivered while append() runs.
    std::size_t chunk = 0;
    server->onEvent = [&](const Server::Event& event) { delivered.push_back({ chunk, event }); };
    for (; chunk < row.chunks.size(); ++chunk)
        server->append(row.chunks[chunk].data(), row.chunks[chunk].size());
    EXPECT_EQ(delivered, row.expected);
    // The flag outlasts the error: in MessagesAfterAnErrorStillHandled a status follows in the
    // next chunk and it must still be true.
    EXPECT_EQ(server->reportedFailure(), row.reportedFailure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherMessages, ::testing::ValuesIn(messageCases()), [](const auto& param) { return std::string(param.param.name); });

TEST(LauncherMessagesWithoutListener, ErrorStillSetsReportedFailure)
{
    // onEvent is left unset, so both messages are read with nobody to tell. The flag has to come
    // from handling the message itself, not from the listener.
    auto server = Server::create();
    const std::string line = "{\"status\":\"dropped\"}\n{\"error\":\"dropped too\"}\n";
    server->append(line.data(), line.size());
    EXPECT_TRUE(server->reportedFailure());
}

// The listener may run a nested main loop during which more output arrives;
// here it appends directly. No line may be handled twice or skipped.
TEST(LauncherMessagesReentrancy, AppendFromListenerKeepsOrder)
{
    auto server = Server::create();
    std::vector<std::string> texts;
    server->onEvent = [&](const Server::Event& event) {
        // std::get throws for any other kind of event, so the texts in this test must all be
        // status messages.
        const std::string& text = std::get<Server::Status>(event).text;
        texts.push_back(text);
        // B is still waiting when C and half of D are appended from inside the delivery of A. B
        // must come out first all the same, and the half line must be kept until the delivery of C
        // appends its end.
        if (text == "A") {
            const std::string more = "{\"status\":\"C\"}\n{\"sta";
            server->append(more.data(), more.size());
        } else if (text == "C") {
            const std::string rest = "tus\":\"D\"}\n";
            server->append(rest.data(), rest.size());
        }
    };
    const std::string first = "{\"status\":\"A\"}\n{\"status\":\"B\"}\n";
    server->append(first.data(), first.size());
    EXPECT_EQ(texts, (std::vector<std::string> { "A", "B", "C", "D" }));
    const std::string last = "{\"status\":\"E\"}\n";
    // A plain append afterwards shows that the nested calls left nothing behind that holds up or
    // repeats later lines.
    server->append(last.data(), last.size());
    EXPECT_EQ(texts, (std::vector<std::string> { "A", "B", "C", "D", "E" }));
}

TEST(LauncherMessagesReentrancy, ListenerReplacingItselfIsSafe)
{
    auto server = Server::create();
    int calls = 0;
    // The assignment inside replaces the function object whose body is running. The first message
    // adds 1 and the second goes to the new listener, which adds 10, so the sum is 11; a sum of 2
    // would mean the old listener got both.
    server->onEvent = [&](const Server::Event&) {
        ++calls;
        server->onEvent = [&](const Server::Event&) { calls += 10; };
    };
    const std::string lines = "{\"status\":\"1\"}\n{\"status\":\"2\"}\n";
    server->append(lines.data(), lines.size());
    EXPECT_EQ(calls, 11);
}

TEST(LineBufferBound, MemoryStaysBoundedWithoutLineFeed)
{
    // The bound is 1 MiB and the chunks are 64 KiB, so the line passes the bound early in the loop
    // and nearly all of the input belongs to a line already too long.
    LineBuffer buffer(1024 * 1024);
    const std::string chunk(64 * 1024, 'x');
    std::size_t highest = 0;
    for (int i = 0; i < 1600; ++i) { // 100 MiB
        // The order for each chunk is push(), then nextLine() until it gives nothing, then
        // finishChunk(). The capacity is read after the last of these.
        buffer.push(chunk.data(), chunk.size());
        EXPECT_FALSE(buffer.nextLine());
        buffer.finishChunk();
        highest = std::max(highest, buffer.capacity());
    }
    // The allowance is the bound and two chunks, here 1 MiB + 128 KiB = 1179648 bytes, against 100
    // MiB pushed.
    EXPECT_LE(highest, buffer.maxLineLength() + 2 * chunk.size());
    // The x and the first line feed still belong to the line that grew too long, so they are
    // dropped with it. The first line handed out is the {} after them, which shows that the buffer
    // recovers.
    const std::string tail = "x\n{}\n";
    buffer.push(tail.data(), tail.size());
    std::optional<std::string_view> line = buffer.nextLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, "{}");
    EXPECT_FALSE(buffer.nextLine());
}

// What a whole document parsed by nlohmann/json says about a line: the
// reference the streaming reader behind decodeGeneral() is held against.
std::optional<LauncherMessage> fromDocument(const std::string& line)
{
    // No callback and no exceptions: a text that does not parse gives a discarded value, which is
    // not an object and so ends as nullopt below. For a repeated key the document keeps the last
    // value.
    const nlohmann::json document = nlohmann::json::parse(line, nullptr, false);
    if (!document.is_object())
        return std::nullopt;
    // A key the document lacks leaves its field as it was constructed, which is different from
    // Other.
    LauncherMessage message;
    const std::pair<const char*, LauncherMessage::Field*> fields[]
        = { { "status", &message.status }, { "ready", &message.ready }, { "url", &message.url }, { "open", &message.open },
              { "network", &message.network }, { "error", &message.error }, { "backupFailed", &message.backupFailed } };
    for (const auto& [key, field] : fields) {
        const auto value = document.find(key);
        if (value == document.end())
            continue;
        // Only a string carries text. Numbers, null, arrays and objects all become Other, so a key
        // that is present with an unusable value can be told from a missing one.
        if (value->is_string()) {
            field->kind = LauncherMessage::Field::Kind::String;
            field->text = value->get<std::string>();
        } else if (value->is_boolean()) {
            field->kind = value->get<bool>() ? LauncherMessage::Field::Kind::True : LauncherMessage::Field::Kind::False;
        } else {
            field->kind = LauncherMessage::Field::Kind::Other;
        }
    }
    return message;
}

// decodeGeneral() must answer what a whole parsed document says, and
// decodeSimple(), a shortcut for the common shape, must answer the same
// wherever it answers at all. Random lines built from JSON fragments, valid
// and not, nested and flat, hold the three against each other.
TEST(LauncherMessageDecoding, ShortcutAndStreamingReaderAgreeWithDocument)
{
    // Whole tokens stand beside broken ones, such as a cut literal, an open string, a raw tab, a
    // stray byte and half a surrogate pair, so that lines are refused for many reasons. None holds
    // a NUL, because fromDocument() does not look for one; that has a test of its own below.
    const std::vector<std::string> fragments = {
        "{",
        "}",
        "[",
        "]",
        ",",
        ":",
        " ",
        "\t",
        "\r",
        "\"status\"",
        "\"ready\"",
        "\"url\"",
        "\"open\"",
        "\"network\"",
        "\"error\"",
        "\"backupFailed\"",
        "\"other\"",
        "\"http://127.0.0.1:8080/\"",
        "\"text with spaces\"",
        "\"\"",
        "\"a\\\"b\"",
        "\"caf\xc3\xa9\"",
        "\"\xff\"",
        "true",
        "false",
        "null",
        "tru",
        "nul",
        "1",
        "-0.5e3",
        "\"unterminated",
        "\"tab\there\"",
        "\"\\u0041\"",
        "\"\\/\"",
        "x",
        "\"\x7f\"",
        "{\"status\":\"nested\"}",
        "[\"error\",true]",
        "\"\\u00e9\\ud83d\\ude00\"",
        "\"\\ud800\"",
    };
    // Keys are drawn with repeats, so a line often names one twice and the last must win. The last
    // two are not message keys and must change nothing.
    const std::vector<std::string> keys
        = { "\"status\"", "\"ready\"", "\"url\"", "\"open\"", "\"network\"", "\"error\"", "\"backupFailed\"", "\"other\"", "\"\"" };
    // Some values hold message keys inside them. Those must not be taken for keys of the outer
    // object.
    const std::vector<std::string> values = { "\"http://127.0.0.1:8080/\"", "\"text with spaces\"", "\"\"", "true", "false", "null",
        "\"a\\\"b\"", "1", "[]", "{\"status\":\"inner\",\"url\":[1,{\"ready\":true}]}", "[{\"error\":\"inner\"},[]]", "-2.5E-3" };
    const std::vector<std::string> spaces = { "", " ", "\t", "\r", "  " };
    // A fixed seed, so a line that fails comes back on the next run of the same build.
    std::mt19937 random(20261218);
    // Both ends of the distribution are included, hence size() - 1. The list must not be empty, or
    // that would wrap around to a huge index.
    auto any = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    std::uniform_int_distribution<int> length(0, 6);
    int accepted = 0;
    for (int i = 0; i < 200000; ++i) {
        std::string line;
        const int count = length(random);
        // Even numbers build an object from whole members, odd ones string fragments together at
        // random. The first kind supplies lines that get accepted, the second mostly lines that
        // must be refused.
        if (i % 2 == 0) {
            // A well-formed object, with one fragment sometimes put in
            // somewhere to break it.
            line = any(spaces) + "{";
            for (int j = 0; j < count; ++j)
                line += (j ? "," : "") + any(spaces) + any(keys) + any(spaces) + ":" + any(spaces) + any(values) + any(spaces);
            line += "}" + any(spaces);
            // Within the even numbers this picks every third, that is each multiple of 6. The
            // place may be anywhere from before the first character to after the last, so text
            // outside the object is tried too. The other two thirds stay well formed.
            if (i % 3 == 0)
                line.insert(std::uniform_int_distribution<std::size_t>(0, line.size())(random), any(fragments));
        } else {
            line = "{";
            // Up to 12 fragments between the braces; with none the line is the valid empty object.
            for (int j = 0; j < count * 2; ++j)
                line += any(fragments);
            line += "}";
        }
        std::optional<LauncherMessage> general = LauncherMessage::decodeGeneral(line);
        // Compares the optionals, so agreeing that a line is no message counts as well. The
        // assertion stops at the first difference and prints the line that caused it.
        ASSERT_EQ(general, fromDocument(line)) << line;
        std::optional<LauncherMessage> simple = LauncherMessage::decodeSimple(line);
        // The shortcut may decline any line, so having no answer is not compared with anything.
        if (!simple)
            continue;
        ++accepted;
        // Checked before the general result is dereferenced. It fails if the shortcut accepts a
        // line that is not a JSON object.
        ASSERT_TRUE(general) << line;
        ASSERT_EQ(*simple, *general) << line;
    }
    // The comparison means something only if the shortcut took many lines.
    EXPECT_GT(accepted, 1000);
}

// JSON text never holds a raw NUL, yet nlohmann/json's reader takes one for
// the end of its input: a line is one JSON text or nothing, whatever follows
// the NUL and whichever way decodes it.
TEST(LauncherMessageDecoding, LineWithANulIsNoMessage)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL, which a plain literal turned into a string would
    // lose. The NUL stands after the object, inside it and before it, with and without more text
    // behind.
    for (const std::string& line : { "{\"status\":\"x\"}\0garbage"s, "{\"status\":\"x\"}\0"s, "{\"status\":\"x\"}\0{\"status\":\"y\"}"s,
             "{\"status\":\"x\"} \0 "s, "{\"status\":\"x\",\0\"a\":1}"s, "\0{\"status\":\"x\"}"s, "{\"a\":[1,\0]}"s, "{}\0"s }) {
        // PrintToString() writes the NUL in escaped form, so a failure shows where it stood.
        EXPECT_FALSE(LauncherMessage::decode(line)) << ::testing::PrintToString(line);
        EXPECT_FALSE(LauncherMessage::decodeGeneral(line)) << ::testing::PrintToString(line);
        EXPECT_FALSE(LauncherMessage::decodeSimple(line)) << ::testing::PrintToString(line);
    }
}

TEST(LauncherMessageDecoding, ShortcutDeclinesWhatItCannotRead)
{
    // The first four are well-formed objects, with an escape, bytes beyond ASCII, a number and a
    // nested object. So nullopt from the shortcut does not mean that a line is no message, only
    // that it gives no answer.
    for (const char* line :
        { "{\"status\":\"a\\\"b\"}", "{\"status\":\"caf\xc3\xa9\"}", "{\"status\":1}", "{\"status\":{}}", "[]", "{\"a\":\"b\" x}", "" })
        EXPECT_FALSE(LauncherMessage::decodeSimple(line)) << line;
    // White space around the object and an object without keys are within its reach, so this line
    // must not be declined.
    EXPECT_TRUE(LauncherMessage::decodeSimple(" {} "));
}

} // namespace
} // namespace corvala
