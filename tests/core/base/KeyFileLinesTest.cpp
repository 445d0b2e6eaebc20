/*
 * Checks reading and editing one key, "address" in the group "Corvala", in key-file text held in
 * memory. The reading table pairs each text with the value found and the number of its first
 * unreadable line. The editing table gives the whole text expected after a value is set or
 * removed, then reads that text back through the same value() the first table tests. Damaged lines
 * appear in both tables, because neither reading nor editing may depend on the whole text being
 * well formed.
 */
#include "core/base/KeyFileLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace KeyFileLines = corvala::KeyFileLines;
using namespace std::string_literals;

struct ReadCase {
    // Becomes the end of the test's name too, so it must be unique in its table and made of
    // letters, digits or underscores.
    const char* name;
    // A std::string and not a C string, because one row holds a NUL inside a line.
    std::string text;
    std::optional<std::string> address;
    // Counted from 1 over all lines, group headers included; nullopt when no line is refused.
    std::optional<std::size_t> unreadable;
};

// googletest finds this by the argument's type and prints the row's name instead of the bytes of
// the struct.
void PrintTo(const ReadCase& row, std::ostream* out)
{
    *out << row.name;
}

class Reading : public ::testing::TestWithParam<ReadCase> { };

// A line the key-file reader refuses costs its own key alone.
TEST_P(Reading, GivesTheKeysOfTheLinesThatRead)
{
    const ReadCase& row = GetParam();
    EXPECT_EQ(KeyFileLines::value(row.text, "Corvala", "address"), row.address);
    EXPECT_EQ(KeyFileLines::firstUnreadableLine(row.text), row.unreadable);
    EXPECT_EQ(KeyFileLines::readsWhole(row.text), !row.unreadable.has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, Reading,
    ::testing::Values(ReadCase { "Plain", "[Corvala]\naddress=https://a.example/\n", "https://a.example/", std::nullopt },
        ReadCase {
            "BadLineBeforeTheKey", "[Corvala]\nthis line has no equals sign\naddress=https://a.example/\n", "https://a.example/", 2 },
        ReadCase { "KeyBeforeAnyGroup", "frame=1 2 3 4\n[Corvala]\naddress=https://a.example/\n", "https://a.example/", 1 },
        ReadCase { "BrokenHeaderHidesNothingAfterAGoodOne", "[Corvala]\n[Broken\naddress=https://a.example/\n", "https://a.example/", 2 },
        ReadCase { "OtherGroupsKeyIsNotOurs", "[Other]\naddress=https://other.example/\n", std::nullopt, std::nullopt },
        ReadCase {
            "LastLineWins", "[Corvala]\naddress=https://a.example/\naddress=https://b.example/\n", "https://b.example/", std::nullopt },
        ReadCase { "EscapesUndone", "[Corvala]\naddress=\\sline\\none\n", " line\none", std::nullopt },
        ReadCase { "SpacesAroundTheEquals", "[Corvala]\naddress = https://a.example/\n", "https://a.example/", std::nullopt },
        ReadCase { "LocalisedKeyIsAnother", "[Corvala]\naddress[de]=https://de.example/\n", std::nullopt, std::nullopt },
        ReadCase { "CarriageReturns", "[Corvala]\r\naddress=https://a.example/\r\n", "https://a.example/", std::nullopt },
        ReadCase { "NotUtf8Line", "[Corvala]\nnote=caf\xe9\naddress=https://a.example/\n", "https://a.example/", std::nullopt },
        ReadCase { "NulInALine", "[Corvala]\nx=a\0b\naddress=https://a.example/\n"s, "https://a.example/", 2 },
        ReadCase { "CommentsAndBlanks", "# mine\n\n[Corvala]\n# more\naddress=https://a.example/", "https://a.example/", std::nullopt },
        ReadCase { "Empty", "", std::nullopt, std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

struct EditCase {
    const char* name;
    std::string text;
    // The value to set; nullopt asks for the key to be removed.
    std::optional<std::string> value;
    std::string edited;
};

void PrintTo(const EditCase& row, std::ostream* out)
{
    *out << row.name;
}

class Editing : public ::testing::TestWithParam<EditCase> { };

// An edit changes the lines of its key and keeps every other line's bytes,
// in a file that reads or one that does not.
TEST_P(Editing, ChangesOnlyTheKeysLines)
{
    const EditCase& row = GetParam();
    const std::string edited = KeyFileLines::withValue(row.text, "Corvala", "address", row.value);
    EXPECT_EQ(edited, row.edited);
    // Reading back shows that escaping and unescaping agree: " two\nlines" is written as
    // "\stwo\nlines" on one line and comes back with its space and line feed.
    EXPECT_EQ(KeyFileLines::value(edited, "Corvala", "address"), row.value);
}

// An existing key is rewritten where it stands, without the spaces around its equals sign, and
// later lines of the same key are dropped. A new key goes after the last line of its group, before
// the blank line that parts it from the next one, as AtTheEndOfItsGroup shows. The added line ends
// as the file's lines do, with "\r\n" in CarriageReturnsKept, and a last line without a feed gets
// one first so that the two do not run together.
INSTANTIATE_TEST_SUITE_P(Table, Editing,
    ::testing::Values(EditCase { "IntoNothing", "", "https://a.example/", "[Corvala]\naddress=https://a.example/\n" },
        EditCase { "ReplacedInPlace", "# mine\n[Corvala]\naddress = https://old.example/\nframe.Corvala=1 2 3 4\n", "https://a.example/",
            "# mine\n[Corvala]\naddress=https://a.example/\nframe.Corvala=1 2 3 4\n" },
        EditCase { "BesideABadLine", "[Corvala]\nnot a key\nframe.Corvala=1 2 3 4\n", "https://a.example/",
            "[Corvala]\nnot a key\nframe.Corvala=1 2 3 4\naddress=https://a.example/\n" },
        EditCase { "AtTheEndOfItsGroup", "[Corvala]\nframe.Corvala=1 2 3 4\n\n[Other]\nx=1\n", "https://a.example/",
            "[Corvala]\nframe.Corvala=1 2 3 4\naddress=https://a.example/\n\n[Other]\nx=1\n" },
        EditCase { "GroupAddedAfterOthers", "[Other]\naddress=keep\n", "https://a.example/",
            "[Other]\naddress=keep\n[Corvala]\naddress=https://a.example/\n" },
        EditCase { "LastLineWithoutAFeed", "[Corvala]\nframe.Corvala=1 2 3 4", "https://a.example/",
            "[Corvala]\nframe.Corvala=1 2 3 4\naddress=https://a.example/\n" },
        EditCase { "CarriageReturnsKept", "[Corvala]\r\nframe.Corvala=1\r\n", "https://a.example/",
            "[Corvala]\r\nframe.Corvala=1\r\naddress=https://a.example/\r\n" },
        EditCase { "LaterDuplicatesGo", "[Corvala]\naddress=one\nx=1\naddress=two\n", "https://a.example/",
            "[Corvala]\naddress=https://a.example/\nx=1\n" },
        EditCase { "Removed", "[Corvala]\nbad line\naddress=one\nx=1\n", std::nullopt, "[Corvala]\nbad line\nx=1\n" },
        EditCase { "RemovingWhatIsNotThere", "[Corvala]\nbad line\n", std::nullopt, "[Corvala]\nbad line\n" },
        EditCase { "ValueEscaped", "[Corvala]\n", " two\nlines", "[Corvala]\naddress=\\stwo\\nlines\n" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
