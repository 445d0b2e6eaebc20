#include "core/settings/SettingsModel.h"
#include "core/base/Paths.h"
#include "tests/core/settings/PortCases.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvala::SettingsModel;
using corvala::testing::readFile;
using corvala::testing::TemporaryFolder;
using corvala::testing::writeFile;

const std::string portProblem = "The port is a number from 1024 to 65535.";

class SettingsModelTest : public ::testing::Test {
protected:
    void SetUp() override { corvala::Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support"); }
    fs::path settings() const { return root.path() / "support/Corvala/settings.env"; }
    void givenFile(const std::string& text) { writeFile(settings(), text, 0600); }

    TemporaryFolder root;
};

TEST_F(SettingsModelTest, AMissingFileGivesTheDefaults)
{
    SettingsModel model;
    EXPECT_FALSE(model.share());
    EXPECT_EQ(model.port(), "8080");
    EXPECT_EQ(model.apiKey(), "");
    EXPECT_EQ(model.baseURL(), "");
    EXPECT_EQ(model.model(), "");
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_FALSE(fs::exists(settings().parent_path()));
}

TEST_F(SettingsModelTest, LoadsEveryKey)
{
    givenFile("SHARE_ON_NETWORK=true\nPORT=9000\nANTHROPIC_API_KEY='sk-1'\nANTHROPIC_BASE_URL=http://ai.local:11434/"
              "v1?x=1\nANTHROPIC_MODEL=local\n");
    SettingsModel model;
    EXPECT_TRUE(model.share());
    EXPECT_EQ(model.port(), "9000");
    EXPECT_EQ(model.apiKey(), "sk-1");
    EXPECT_EQ(model.baseURL(), "http://ai.local:11434/v1?x=1");
    EXPECT_EQ(model.model(), "local");
}

struct LoadCase {
    const char* name;
    std::string file;
    bool share;
    std::string port;
};

class Loading : public SettingsModelTest, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(Loading, ReadsShareAndPort)
{
    givenFile(GetParam().file);
    SettingsModel model;
    EXPECT_EQ(model.share(), GetParam().share);
    EXPECT_EQ(model.port(), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Values, Loading,
    ::testing::Values(LoadCase { "ShareLowerCase", "SHARE_ON_NETWORK=true\n", true, "8080" },
        LoadCase { "ShareUpperCase", "SHARE_ON_NETWORK=TRUE\n", true, "8080" },
        LoadCase { "ShareCapitalised", "SHARE_ON_NETWORK=True\n", true, "8080" },
        LoadCase { "ShareQuotedAndSpaced", "SHARE_ON_NETWORK = \"tRuE\" \n", true, "8080" },
        LoadCase { "ShareYes", "SHARE_ON_NETWORK=yes\n", false, "8080" }, LoadCase { "ShareOne", "SHARE_ON_NETWORK=1\n", false, "8080" },
        LoadCase { "ShareOn", "SHARE_ON_NETWORK=on\n", false, "8080" }, LoadCase { "ShareEmpty", "SHARE_ON_NETWORK=\n", false, "8080" },
        LoadCase { "ShareWithMore", "SHARE_ON_NETWORK=true!\n", false, "8080" }, LoadCase { "PortEmpty", "PORT=\n", false, "8080" },
        LoadCase { "PortInvalidShownAsIs", "PORT=abc\n", false, "abc" }, LoadCase { "PortOutOfRangeShownAsIs", "PORT=80\n", false, "80" },
        LoadCase { "LaterLineWins", "PORT=9000\nPORT=9001\nSHARE_ON_NETWORK=true\nSHARE_ON_NETWORK=no\n", false, "9001" },
        LoadCase { "NotUtf8ShowsTheLinesThatAre",
            "SHARE_ON_NETWORK=true\nPORT=9000\n\xff\nPORT=\xff"
            "9001\n",
            true, "9000" }),
    [](const auto& row) { return std::string(row.param.name); });

struct PortCase {
    const char* name;
    std::string typed;
    bool valid;
    std::optional<std::string> written; // the PORT line's value; absent: no line
};

void PrintTo(const PortCase& row, std::ostream* out)
{
    *out << row.name;
}

class Ports : public SettingsModelTest, public ::testing::WithParamInterface<PortCase> { };

TEST_P(Ports, AreValidatedOnSave)
{
    const std::string before = "# by hand\nPORT=9000\nOTHER=x\n";
    givenFile(before);
    SettingsModel model;
    model.setPort(GetParam().typed);
    // Other edits must not reach the file when the port is refused.
    model.setAPIKey("sk-new");
    model.setShare(true);

    EXPECT_EQ(model.save(), GetParam().valid);
    EXPECT_EQ(model.port(), GetParam().typed);
    if (!GetParam().valid) {
        EXPECT_EQ(model.problem(), portProblem);
        EXPECT_EQ(readFile(settings()), before);
        return;
    }
    EXPECT_EQ(model.problem(), std::nullopt);
    const std::string portLine = GetParam().written ? "PORT=" + *GetParam().written + "\n" : "";
    EXPECT_EQ(readFile(settings()), "# by hand\n" + portLine + "OTHER=x\nANTHROPIC_API_KEY=sk-new\nSHARE_ON_NETWORK=true\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Ports,
    ::testing::Values(PortCase { "Default", "8080", true, std::nullopt }, PortCase { "DefaultWithSpaces", "  8080  ", true, std::nullopt },
        PortCase { "DefaultWithTabsAndUnicodeSpaces", "\t\u00A08080\u3000\u2009", true, std::nullopt },
        PortCase { "DefaultWithLeadingZero", "08080", true, std::nullopt }, PortCase { "Lowest", "1024", true, "1024" },
        PortCase { "Highest", "65535", true, "65535" }, PortCase { "PlusSign", "+3000", true, "3000" },
        PortCase { "PlusSignLeadingZero", "+09000", true, "9000" }, PortCase { "LeadingZeros", "0009000", true, "9000" },
        PortCase { "JustBelow", "1023", false }, PortCase { "JustAbove", "65536", false }, PortCase { "Zero", "0", false },
        PortCase { "MinusOne", "-1", false }, PortCase { "NegativeInRange", "-3000", false }, PortCase { "InnerSpace", "80 80", false },
        PortCase { "Empty", "", false }, PortCase { "SpacesOnly", "   ", false }, PortCase { "Letters", "abc", false },
        PortCase { "DigitsAndLetters", "8080a", false }, PortCase { "LonePlus", "+", false }, PortCase { "LoneMinus", "-", false },
        PortCase { "TwoSigns", "+-3000", false }, PortCase { "DoublePlus", "++3000", false },
        PortCase { "TrailingLineBreak", "8080\n", false }, PortCase { "LeadingCarriageReturn", "\r8080", false },
        PortCase { "Decimal", "3000.0", false }, PortCase { "Hexadecimal", "0x1F90", false }, PortCase { "Exponent", "1e4", false },
        PortCase { "NonAsciiDigits", "\u0663\u0660\u0660\u0660", false }, PortCase { "FullWidthDigits", "\uFF13\uFF10\uFF10\uFF10", false },
        PortCase { "BeyondSigned64Bits", "9223372036854775808", false }, PortCase { "FarBeyond64Bits", "99999999999999999999999", false },
        PortCase { "Signed64BitMinimum", "-9223372036854775808", false }, PortCase { "Signed64BitMaximum", "9223372036854775807", false }),
    [](const auto& row) { return std::string(row.param.name); });

struct CleanCase {
    const char* name;
    std::string typed;
    std::optional<std::string> written; // absent: the line is removed
};

void PrintTo(const CleanCase& row, std::ostream* out)
{
    *out << row.name;
}

class Cleaning : public SettingsModelTest, public ::testing::WithParamInterface<CleanCase> { };

TEST_P(Cleaning, RemovesLineBreaksThenSurroundingSpaces)
{
    givenFile("ANTHROPIC_API_KEY=old-key\nANTHROPIC_BASE_URL=http://old/\nANTHROPIC_MODEL=old-model\n");
    SettingsModel model;
    model.setAPIKey(GetParam().typed);
    model.setBaseURL(GetParam().typed);
    model.setModel(GetParam().typed);
    ASSERT_TRUE(model.save());
    // The model keeps the text as typed; only the file gets the cleaned form.
    EXPECT_EQ(model.apiKey(), GetParam().typed);
    const std::string expected = GetParam().written ? "ANTHROPIC_API_KEY=" + *GetParam().written
            + "\nANTHROPIC_BASE_URL=" + *GetParam().written + "\nANTHROPIC_MODEL=" + *GetParam().written + "\n"
                                                    : "";
    EXPECT_EQ(readFile(settings()), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Cleaning,
    ::testing::Values(CleanCase { "Unchanged", "abc", "abc" }, CleanCase { "ClearedRemovesTheLine", "", std::nullopt },
        CleanCase { "SpacesOnlyRemovesTheLine", "   \t ", std::nullopt },
        CleanCase { "LineBreaksOnlyRemoveTheLine", "\n\r\n\u2028", std::nullopt },
        CleanCase { "TrailingLineFeed", "sk-ant-123\n", "sk-ant-123" }, CleanCase { "SpacesAndLineFeed", "  abc\n", "abc" },
        CleanCase { "InnerLineFeedJoins", "ab\ncd", "abcd" },
        CleanCase { "EveryNewlineCharacter", "a\vb\fc\rd\u0085e\u2028f\u2029g", "abcdefg" },
        CleanCase { "SpacesAroundALineBreakGoAfterJoining", " ab \n cd ", "ab  cd" },
        CleanCase { "UnicodeSpacesTrimmed", "\u3000key\u00A0", "key" }, CleanCase { "InnerSpacesKept", "a b", "a b" }),
    [](const auto& row) { return std::string(row.param.name); });

struct QuoteCase {
    const char* name;
    std::string key;
    std::string baseURL;
    std::string model;
    std::string problem;
};

void PrintTo(const QuoteCase& row, std::ostream* out)
{
    *out << row.name;
}

class Quotes : public SettingsModelTest, public ::testing::WithParamInterface<QuoteCase> { };

// The readers drop quotation marks around a value, so such a value would not
// read back as typed; it is refused rather than changed.
TEST_P(Quotes, AroundAValueAreRefusedAndNothingIsWritten)
{
    const std::string before = "# by hand\nANTHROPIC_MODEL=old\n";
    givenFile(before);
    SettingsModel model;
    model.setAPIKey(GetParam().key);
    model.setBaseURL(GetParam().baseURL);
    model.setModel(GetParam().model);
    model.setPort("9100");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), GetParam().problem);
    EXPECT_EQ(readFile(settings()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, Quotes,
    ::testing::Values(QuoteCase { "QuotedModel", "", "", "\"quoted-model\"", SettingsModel::modelQuoteProblem },
        QuoteCase { "KeyEndingInAnApostrophe", "sk-abc'", "", "m", SettingsModel::apiKeyQuoteProblem },
        QuoteCase { "AddressStartingWithAQuote", "", "\"http://ai.local/", "", SettingsModel::baseURLQuoteProblem },
        QuoteCase { "QuoteBehindSpacesAndALineBreak", "", "", "  m'\n ", SettingsModel::modelQuoteProblem },
        QuoteCase { "TheKeyIsNamedFirst", "'k'", "'u'", "'m'", SettingsModel::apiKeyQuoteProblem }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsModelTest, InnerQuotesAreSavedAndReadBack)
{
    SettingsModel model;
    model.setModel("a\"b'c");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(SettingsModel().model(), "a\"b'c");
}

TEST_F(SettingsModelTest, AFileThatIsNotTextShowsWhatItCanAndIsNeverOverwritten)
{
    const std::string before = "# caf\xe9 notes\nMY_KEY=keep me\nPORT=9000\n";
    givenFile(before);
    SettingsModel model;
    EXPECT_EQ(model.port(), "9000");
    model.setPort("9001");
    model.setModel("m");
    EXPECT_FALSE(model.save());
    ASSERT_TRUE(model.problem());
    EXPECT_TRUE(model.problem()->starts_with(SettingsModel::saveProblemPrefix)) << *model.problem();
    EXPECT_NE(model.problem()->find("could not be read as text"), std::string::npos) << *model.problem();
    EXPECT_EQ(model.problem()->find('\n'), std::string::npos) << *model.problem();
    EXPECT_EQ(readFile(settings()), before);
}

TEST_F(SettingsModelTest, DefaultsLeaveNoLinesBehind)
{
    givenFile("# mine\nSHARE_ON_NETWORK=true\nPORT=9000\nANTHROPIC_API_KEY=k\nUNKNOWN=stays\n");
    SettingsModel model;
    model.setShare(false);
    model.setPort("8080");
    model.setAPIKey("");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(readFile(settings()), "# mine\nUNKNOWN=stays\n");
}

TEST_F(SettingsModelTest, SavingWithNoFileWritesTheNonDefaultKeysInOrder)
{
    SettingsModel model;
    model.setShare(true);
    model.setPort("9100");
    model.setModel("claude");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(readFile(settings()), "ANTHROPIC_MODEL=claude\nPORT=9100\nSHARE_ON_NETWORK=true\n");
}

TEST_F(SettingsModelTest, SaveReadsTheFileAfresh)
{
    givenFile("PORT=9000\n");
    SettingsModel model;
    // Another writer (the server, or the user) adds lines while the form is open.
    givenFile("PORT=9000\nADDED_LATER=1\n");
    model.setPort("9001");
    ASSERT_TRUE(model.save());
    EXPECT_EQ(readFile(settings()), "PORT=9001\nADDED_LATER=1\n");
}

TEST_F(SettingsModelTest, WithSharingOffAnInvalidPortIsStillRefused)
{
    givenFile("PORT=abc\n");
    SettingsModel model;
    ASSERT_FALSE(model.share());
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), portProblem);
    EXPECT_EQ(readFile(settings()), "PORT=abc\n");
}

TEST_F(SettingsModelTest, AFailedWriteIsReportedAndALaterGoodSaveClearsIt)
{
    // A file where the data folder's parent should be: the folder cannot be made.
    writeFile(root.path() / "support", "in the way");
    SettingsModel model;
    model.setPort("9100");
    EXPECT_FALSE(model.save());
    ASSERT_TRUE(model.problem());
    EXPECT_TRUE(model.problem()->starts_with("The settings could not be saved: ")) << *model.problem();
    EXPECT_GT(model.problem()->size(), std::string("The settings could not be saved: ").size());
    EXPECT_NE(model.problem()->find((root.path() / "support").string()), std::string::npos) << *model.problem();

    // A second failure replaces the message; editing does not clear it.
    model.setPort("1");
    EXPECT_FALSE(model.save());
    EXPECT_EQ(model.problem(), portProblem);
    model.setPort("9100");
    EXPECT_EQ(model.problem(), portProblem);

    fs::remove(root.path() / "support");
    EXPECT_TRUE(model.save());
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_EQ(readFile(settings()), "PORT=9100\n");
}

TEST_F(SettingsModelTest, EveryWriteIsAnnouncedOnceItIsStored)
{
    SettingsModel model;
    int announcements = 0;
    // What each announcement saw, in the order of the writes below.
    std::vector<std::string> seen;
    model.observe([&] {
        ++announcements;
        seen.push_back(std::string(model.share() ? "share " : "") + model.port() + " " + model.apiKey() + " " + model.baseURL() + " "
            + model.model() + " " + model.problem().value_or("-"));
    });
    model.setShare(true);
    model.setPort("1");
    model.setAPIKey("k");
    model.setBaseURL("b");
    model.setModel("m");
    model.setProblem("p", SettingsModel::Field::model);
    EXPECT_EQ(model.problemField(), SettingsModel::Field::model);
    model.setProblem(std::nullopt, SettingsModel::Field::port);
    EXPECT_EQ(model.problemField(), std::nullopt) << "no field without a problem";
    EXPECT_EQ(announcements, 7);
    EXPECT_EQ(seen,
        (std::vector<std::string> { "share 8080    -", "share 1    -", "share 1 k   -", "share 1 k b  -", "share 1 k b m -",
            "share 1 k b m p", "share 1 k b m -" }));
}

struct UntouchedCase {
    const char* name;
    std::string file;
    // Applied to the model as read; each writes one property.
    std::vector<std::pair<const char*, std::string>> edits;
    std::string written;
};

void PrintTo(const UntouchedCase& row, std::ostream* out)
{
    *out << row.name;
}

class Untouched : public SettingsModelTest, public ::testing::WithParamInterface<UntouchedCase> { };

// A save passes only the settings whose value the user changed, so every
// other line keeps its bytes: its spelling, its quotes, its spaces.
TEST_P(Untouched, LinesKeepTheirBytes)
{
    givenFile(GetParam().file);
    SettingsModel model;
    for (const auto& [property, value] : GetParam().edits) {
        const std::string name = property;
        if (name == "share")
            model.setShare(value == "true");
        else if (name == "port")
            model.setPort(value);
        else if (name == "key")
            model.setAPIKey(value);
        else if (name == "address")
            model.setBaseURL(value);
        else
            model.setModel(value);
    }
    ASSERT_TRUE(model.save()) << model.problem().value_or("");
    EXPECT_EQ(readFile(settings()), GetParam().written);
    // A second save with nothing changed since changes nothing either.
    ASSERT_TRUE(model.save());
    EXPECT_EQ(readFile(settings()), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Table, Untouched,
    ::testing::Values(
        UntouchedCase { "OnlyTheModelChanged", "SHARE_ON_NETWORK=false\nANTHROPIC_BASE_URL = \"http://ai.local/v1\"\nANTHROPIC_MODEL=old\n",
            { { "model", "new" } }, "SHARE_ON_NETWORK=false\nANTHROPIC_BASE_URL = \"http://ai.local/v1\"\nANTHROPIC_MODEL=new\n" },
        UntouchedCase {
            "SharingTurnedOnBesideASpacedPort", "PORT = 9000 \r\n", { { "share", "true" } }, "PORT = 9000 \r\nSHARE_ON_NETWORK=true\r\n" },
        UntouchedCase { "ThePortWrittenWithALeadingZero", "PORT=09000\nANTHROPIC_API_KEY='sk-1'\n",
            { { "port", "9000" }, { "key", " sk-1 " } }, "PORT=09000\nANTHROPIC_API_KEY='sk-1'\n" },
        UntouchedCase { "TheDefaultPortWrittenOut", "PORT=8080\n", { { "share", "true" }, { "share", "false" } }, "PORT=8080\n" },
        UntouchedCase {
            "EditedAndEditedBack", "ANTHROPIC_MODEL=\"m\"\n", { { "model", "x" }, { "model", "m" } }, "ANTHROPIC_MODEL=\"m\"\n" },
        UntouchedCase { "AChangedPortIsRewritten", "PORT = 9000\nSHARE_ON_NETWORK=TRUE\n", { { "port", "9001" } },
            "PORT=9001\nSHARE_ON_NETWORK=TRUE\n" },
        UntouchedCase { "AClearedKeyGoes", "ANTHROPIC_API_KEY = k\nANTHROPIC_MODEL = m\n", { { "key", "" } }, "ANTHROPIC_MODEL = m\n" }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

namespace {

TEST(SettingsModelPort, ReadsThePortAsTheLauncherDoes)
{
    for (const auto& row : corvala::testing::portCases()) {
        const auto number = corvala::SettingsModel::portNumber(row.text);
        EXPECT_EQ(number ? std::optional<int>(static_cast<int>(*number)) : std::nullopt, row.number) << row.name;
    }
}

} // namespace
