// The launcher's reading of settings.env, through the same PHP code it runs.
#include "tests/core/app/NetworkNameCases.h"
#include "tests/core/settings/PortCases.h"
#include "tests/core/settings/SettingsReadingCases.h"
#include "tests/demo/DemoSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <optional>

using namespace corvala::testing;
using namespace corvala::testing::demo;

namespace {

// One text of settings.env and what the launcher must make of it. portNumber is empty where the
// text gives no usable number; port is compared even then, since a refused port keeps its text.
struct SettingsCase {
    const char* name;
    std::string file;
    bool share;
    std::string port;
    std::optional<int> portNumber;
    bool aiConfigured;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SettingsCase; without it a failure prints the struct as raw bytes.
void PrintTo(const SettingsCase& sample, std::ostream* out)
{
    *out << sample.name;
}

// Runs the PHP code on the file; $argv[1] is the library, $argv[2] the file.
nlohmann::json runOnFile(const std::string& file, const std::string& code)
{
    TemporaryFolder folder;
    auto path = folder.path() / "settings.env";
    writeFile(path, file, 0600);
    return runPhp(code, { (resources() / "app" / "lib" / "settings.php").string(), path.string() });
}

// What the launcher makes of the file: sharing, port text, port number, key set.
nlohmann::json readSettings(const std::string& file)
{
    // Tells only whether a key is set, so the key's own text stays out of failure messages.
    return runOnFile(file,
        "require $argv[1]; $s = Corvala\\Demo\\Settings::load($argv[2]);"
        "echo json_encode(['share' => $s->share, 'port' => $s->port, 'number' => $s->portNumber(), 'ai' => $s->apiKey !== '']);");
}

class SettingsReader : public ::testing::TestWithParam<SettingsCase> { };

TEST_P(SettingsReader, ReadsTheFileAsCorvalaWritesIt)
{
    const auto& sample = GetParam();
    auto read = readSettings(sample.file);
    // Indexing with a key throws on arrays, strings and numbers, so an answer that is no object
    // ends the test here and is printed.
    ASSERT_TRUE(read.is_object()) << read.dump();
    EXPECT_EQ(read["share"], sample.share);
    EXPECT_EQ(read["port"], sample.port);
    if (sample.portNumber)
        EXPECT_EQ(read["number"], *sample.portNumber);
    else
        EXPECT_TRUE(read["number"].is_null()) << read.dump();
    EXPECT_EQ(read["ai"], sample.aiConfigured);
}

// The port text and its number are checked apart: "+09006" stays as written but counts as 9006,
// while 1023 and 65536 keep their text and give no number. U+2028 does not end a line, so in that
// row the sharing setting becomes part of the port's value and sharing stays off. Both layers of
// quotes go from "'9001'", leaving 9001.
INSTANTIATE_TEST_SUITE_P(Demo, SettingsReader,
    ::testing::Values(SettingsCase { "NoFile", "", false, "8080", 8080, false },
        SettingsCase { "EmptyPortIsTheDefault", "PORT=\n", false, "8080", 8080, false },
        SettingsCase { "SpacesAroundKeyAndValue", "  PORT = 9000  \n", false, "9000", 9000, false },
        SettingsCase { "QuotesAnyMixStripped", "PORT=\"'9001'\"\nSHARE_ON_NETWORK='TRUE'\n", true, "9001", 9001, false },
        SettingsCase { "SharingOnlyForTrueInAnyCase", "SHARE_ON_NETWORK=True\n", true, "8080", 8080, false },
        SettingsCase { "YesIsNotTrue", "SHARE_ON_NETWORK=yes\n", false, "8080", 8080, false },
        SettingsCase { "LaterLineWins", "PORT=9000\nPORT=9002\n", false, "9002", 9002, false },
        SettingsCase {
            "CommentsAndLinesWithoutEquals", "# PORT=9000\n   # SHARE_ON_NETWORK=true\nPORT\n=9000\n", false, "8080", 8080, false },
        SettingsCase { "CarriageReturnsEndLines", "PORT=9003\r\nANTHROPIC_API_KEY=sk-x\r\n", false, "9003", 9003, true },
        SettingsCase { "UnicodeLineSeparatorIsPartOfTheLine", "PORT=9004\u2028SHARE_ON_NETWORK=true", false,
            "9004\u2028SHARE_ON_NETWORK=true", std::nullopt, false },
        SettingsCase { "HashAfterEqualsBelongsToTheValue", "PORT=9005#x\n", false, "9005#x", std::nullopt, false },
        SettingsCase { "PlusSignAndLeadingZeros", "PORT=+09006\n", false, "+09006", 9006, false },
        SettingsCase { "BelowTheRange", "PORT=1023\n", false, "1023", std::nullopt, false },
        SettingsCase { "AboveTheRange", "PORT=65536\n", false, "65536", std::nullopt, false },
        SettingsCase { "EmptyKeyIsNoKey", "ANTHROPIC_API_KEY=''\n", false, "8080", 8080, false },
        SettingsCase { "ALineThatIsNotUtf8IsSkipped", "PORT=9007\n\xff\nSHARE_ON_NETWORK=\xfftrue\n", false, "9007", 9007, false }),
    [](const auto& sample) { return std::string(sample.param.name); });

class SharedReading : public ::testing::TestWithParam<corvala::testing::SettingsReadingCase> { };

TEST_P(SharedReading, GivesEveryKeyTheValueCorvalaReads)
{
    const auto& row = GetParam();
    // Without JSON_FORCE_OBJECT a file with no settings would encode as [] and fail the object
    // check below; with it the answer is {}. A value that cannot be encoded throws instead of
    // printing false.
    auto read = runOnFile(row.file,
        "require $argv[1]; echo json_encode(Corvala\\Demo\\readSettingsFile($argv[2]), JSON_FORCE_OBJECT | JSON_THROW_ON_ERROR);");
    ASSERT_TRUE(read.is_object()) << read.dump();
    // Collected into a map so that one comparison catches missing keys, extra keys and wrong
    // values, whatever their order.
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : read.items()) {
        ASSERT_TRUE(value.is_string()) << key;
        values[key] = value.get<std::string>();
    }
    EXPECT_EQ(values, row.values);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Demo, SharedReading, ::testing::ValuesIn(corvala::testing::settingsReadingCases()),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

// The launcher names the computer in its network address as Corvala's form does.
TEST(NetworkName, IsTheSameRuleAsCorvalas)
{
    for (const auto& row : networkNameCases()) {
        TemporaryFolder folder;
        const auto hostFile = folder.path() / "host";
        writeFile(hostFile, row.hostName, 0600);
        // The host name travels in a file and not as an argument, so that networkName() gets the
        // row's bytes without passing them through a command line.
        const auto answer = runPhp("require $argv[1]; echo json_encode(Corvala\\Demo\\networkName(file_get_contents($argv[2])));",
            { (resources() / "app" / "lib" / "network-name.php").string(), hostFile.string() });
        EXPECT_EQ(answer, row.label) << row.name << ": " << answer.dump();
    }
}

// The launcher reads a port as Corvala's form does.
TEST(SettingsPort, IsTheSameRuleAsCorvalas)
{
    for (const auto& row : portCases()) {
        // The text passes through the whole file reading first, so spaces and quotes around it are
        // gone before the number is judged.
        const auto read = readSettings("PORT=" + row.text + "\n");
        ASSERT_TRUE(read.is_object()) << row.name << ": " << read.dump();
        if (row.number)
            EXPECT_EQ(read["number"], *row.number) << row.name;
        else
            EXPECT_TRUE(read["number"].is_null()) << row.name << ": " << read.dump();
    }
}
