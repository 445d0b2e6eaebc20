#include "core/settings/SettingsFile.h"
#include "core/base/Paths.h"
#include "tests/core/settings/SettingsReadingCases.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using corvala::SettingsFile;
using corvala::testing::modeOf;
using corvala::testing::readFile;
using corvala::testing::TemporaryFolder;
using corvala::testing::writeFile;
using Map = std::map<std::string, std::string>;

std::set<std::string> entries(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        names.insert(entry.path().filename().string());
    return names;
}

// Every case works in a package and data folder of its own:
// <temporary>/support/Corvala is the data folder.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        corvala::Paths::overrideRootsForTesting(root.path() / "package", root.path() / "support");
        ASSERT_EQ(corvala::Paths::data(), data());
    }
    fs::path data() const { return root.path() / "support/Corvala"; }
    fs::path settings() const { return data() / "settings.env"; }

    TemporaryFolder root;
};

struct FileCase {
    const char* name;
    std::optional<std::string> before; // absent: no file
    Map loaded;
    Map changes;
    std::string after;
};

void PrintTo(const FileCase& row, std::ostream* out)
{
    *out << row.name;
}

class SettingsFileTable : public SettingsFileTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(SettingsFileTable, ReadsAndRewritesInPlace)
{
    const FileCase& row = GetParam();
    if (row.before)
        writeFile(settings(), *row.before, 0600);

    SettingsFile file = SettingsFile::load();
    EXPECT_EQ(file.values, row.loaded);
    for (const auto& [key, value] : row.loaded)
        EXPECT_EQ(file[key], value);
    EXPECT_EQ(file["NOT_IN_THE_FILE"], "");

    Map expected = row.loaded;
    for (const auto& [key, value] : row.changes) {
        if (value.empty())
            expected.erase(key);
        else
            expected[key] = value;
    }
    const corvala::Result<void> saved = file.save(row.changes);
    ASSERT_TRUE(saved) << saved.error().description;
    EXPECT_EQ(readFile(settings()), row.after);
    EXPECT_EQ(file.values, expected);
    EXPECT_EQ(SettingsFile::load().values, expected);
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });

    // Saving again without changes writes the same text: what was written is
    // what the file's lines now hold.
    ASSERT_TRUE(file.save({}));
    EXPECT_EQ(readFile(settings()), row.after);
}

const std::string fiveKeys = "ANTHROPIC_API_KEY=sk-1\nANTHROPIC_BASE_URL=http://ai.local:11434/"
                             "v1\nANTHROPIC_MODEL=local-model\nPORT=9100\nSHARE_ON_NETWORK=true\n";

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileTable,
    ::testing::Values(FileCase { "NoFile", std::nullopt, {}, { { "PORT", "9100" } }, "PORT=9100\n" },
        FileCase { "NoFileNothingToWrite", std::nullopt, {}, { { "PORT", "" } }, "" },
        FileCase { "FirstDuplicateReplacedLaterDropped", "# The port\nPORT=9000\nPORT=9001\n", { { "PORT", "9001" } },
            { { "PORT", "9100" } }, "# The port\nPORT=9100\n" },
        FileCase { "EmptyValueRemovesTheKey", "PORT=9000\nX=1\n", { { "PORT", "9000" }, { "X", "1" } }, { { "PORT", "" } }, "X=1\n" },
        FileCase { "EmptyValueRemovesEveryLineOfTheKey", "A=1\nB=2\nA=3\n", { { "A", "3" }, { "B", "2" } }, { { "A", "" } }, "B=2\n" },
        FileCase { "RemovingAnAbsentKeyChangesNothing", "A=1\n", { { "A", "1" } }, { { "Z", "" } }, "A=1\n" },
        FileCase { "NewKeyAfterTheFinalLineFeed", "A=1\n", { { "A", "1" } }, { { "B", "2" } }, "A=1\nB=2\n" },
        FileCase { "NewKeyAfterATextWithoutFinalLineFeed", "A=1", { { "A", "1" } }, { { "B", "2" } }, "A=1\nB=2\n" },
        FileCase { "FiveKeysInOrder", std::nullopt, {},
            { { "SHARE_ON_NETWORK", "true" }, { "PORT", "9100" }, { "ANTHROPIC_MODEL", "local-model" },
                { "ANTHROPIC_BASE_URL", "http://ai.local:11434/v1" }, { "ANTHROPIC_API_KEY", "sk-1" } },
            fiveKeys },
        FileCase { "FiveKeysOnlyTheNonEmpty", std::nullopt, {},
            { { "SHARE_ON_NETWORK", "" }, { "PORT", "" }, { "ANTHROPIC_MODEL", "m" }, { "ANTHROPIC_BASE_URL", "" },
                { "ANTHROPIC_API_KEY", "k" } },
            "ANTHROPIC_API_KEY=k\nANTHROPIC_MODEL=m\n" },
        FileCase { "NewKeysSortedByCodePoint", std::nullopt, {},
            { { "b", "1" }, { "B", "2" }, { "\u00C9", "3" }, { "a", "4" }, { "_", "5" } }, "B=2\n_=5\na=4\nb=1\n\u00C9=3\n" },
        FileCase { "ReplacedInPlaceNewAppended", "A=1\nB=2\nC=3\n", { { "A", "1" }, { "B", "2" }, { "C", "3" } },
            { { "D", "4" }, { "B", "9" } }, "A=1\nB=9\nC=3\nD=4\n" },
        FileCase { "ZeroBytesHoldNoLine", "", {}, { { "A", "1" } }, "A=1\n" },
        FileCase { "ZeroBytesStayZeroBytes", "", {}, { { "A", "" } }, "" },
        FileCase { "SpacesAroundKeyAndEquals", "   PORT = 9000\n", { { "PORT", "9000" } }, { { "PORT", "9100" } }, "PORT=9100\n" },
        FileCase { "UnicodeSpacesAndTabsAroundKeyAndValue", "\t\u00A0PORT\u2003=\u3000 9000\t\n", { { "PORT", "9000" } },
            { { "PORT", "9100" } }, "PORT=9100\n" },
        FileCase { "UnchangedSpacedLineStaysAsWritten", "  A = 1 \n", { { "A", "1" } }, { { "B", "2" } }, "  A = 1 \nB=2\n" },
        FileCase {
            "KeysAreCaseSensitive", "port=1\nPORT=2\n", { { "port", "1" }, { "PORT", "2" } }, { { "PORT", "3" } }, "port=1\nPORT=3\n" },
        FileCase { "KeyWithInnerSpaces", "MY KEY = v\n", { { "MY KEY", "v" } }, { { "MY KEY", "w" } }, "MY KEY=w\n" },
        FileCase { "QuotesStrippedAtBothEnds", "A=\"x\"\nB='y'\nC=a\"b'c\nD=\"\"\nE='\"mixed\"''\nF=\" spaced \"\n",
            { { "A", "x" }, { "B", "y" }, { "C", "a\"b'c" }, { "D", "" }, { "E", "mixed" }, { "F", " spaced " } }, {},
            "A=\"x\"\nB='y'\nC=a\"b'c\nD=\"\"\nE='\"mixed\"''\nF=\" spaced \"\n" },
        FileCase { "ValueWrittenExactlyAsPassed", "A=\"old\"\n", { { "A", "old" } }, { { "A", "x \"y\" =z" } }, "A=x \"y\" =z\n" },
        FileCase { "EverythingAfterTheFirstEquals", "ANTHROPIC_BASE_URL=http://ai.local/v1?a=1&b=2\n",
            { { "ANTHROPIC_BASE_URL", "http://ai.local/v1?a=1&b=2" } }, {}, "ANTHROPIC_BASE_URL=http://ai.local/v1?a=1&b=2\n" },
        FileCase {
            "HashAfterEqualsIsPartOfTheValue", "A=1 # not a comment\n", { { "A", "1 # not a comment" } }, {}, "A=1 # not a comment\n" },
        FileCase { "CommentsAndNonSettingsStay", "  # PORT=1\njust text\n=5\n \t= 6\nPORT=9000\n", { { "PORT", "9000" } },
            { { "PORT", "9100" }, { "X", "1" } }, "  # PORT=1\njust text\n=5\n \t= 6\nPORT=9100\nX=1\n" },
        FileCase { "CarriageReturnLineFeedEndingsStay", "# c\r\nPORT=9000\r\n", { { "PORT", "9000" } }, { { "PORT", "9001" } },
            "# c\r\nPORT=9001\r\n" },
        FileCase {
            "NewKeysEndAsTheFirstLineDoes", "A=1\r\nB=2\n", { { "A", "1" }, { "B", "2" } }, { { "C", "3" } }, "A=1\r\nB=2\nC=3\r\n" },
        FileCase { "EachLineKeepsItsOwnEnding", "A=1\nB=2\r\nC=3", { { "A", "1" }, { "B", "2" }, { "C", "3" } },
            { { "B", "9" }, { "D", "4" } }, "A=1\nB=9\r\nC=3\nD=4\n" },
        FileCase { "ALastLineWithoutLineFeedIsReplacedWithout", "A=1\nB=2", { { "A", "1" }, { "B", "2" } }, { { "B", "3" } }, "A=1\nB=3" },
        FileCase { "ACarriageReturnEndingTheLastLineStaysInIt", "A=1\r", { { "A", "1\r" } }, { { "B", "2" } }, "A=1\r\r\nB=2\n" },
        FileCase { "ALastLineWithoutLineFeedIsRemoved", "A=1\nB=2", { { "A", "1" }, { "B", "2" } }, { { "B", "" } }, "A=1\n" },
        FileCase { "OtherLineBreaksStayInsideTheirLine", "# c\u2028PORT=1\nA=1\vB=2\rC\n", { { "A", "1\vB=2\rC" } }, { { "PORT", "9100" } },
            "# c\u2028PORT=1\nA=1\vB=2\rC\nPORT=9100\n" },
        FileCase { "TrailingEmptyLinesStay", "A=1\n  \n\n\n", { { "A", "1" } }, { { "B", "2" } }, "A=1\n  \n\n\nB=2\n" },
        FileCase { "ALineWithANulByteStays", std::string("A=1\n\0\nB=x\0y\n", 12), { { "A", "1" }, { "B", std::string("x\0y", 3) } },
            { { "A", "2" } }, std::string("A=2\n\0\nB=x\0y\n", 12) }),
    [](const auto& row) { return std::string(row.param.name); });

class Reading : public SettingsFileTest, public ::testing::WithParamInterface<corvala::testing::SettingsReadingCase> { };

TEST_P(Reading, AgreesWithTheLaunchersReader)
{
    const auto& row = GetParam();
    writeFile(settings(), row.file, 0600);
    SettingsFile file = SettingsFile::load();
    EXPECT_EQ(file.values, row.values);
    // A save without changes leaves a readable file byte for byte.
    if (!file.readProblem()) {
        ASSERT_TRUE(file.save({}));
        EXPECT_EQ(readFile(settings()), row.file);
    }
}

INSTANTIATE_TEST_SUITE_P(SharedTable, Reading, ::testing::ValuesIn(corvala::testing::settingsReadingCases()),
    [](const auto& row) { return std::string(row.param.name); });

// A file that is there but cannot be read as text is the user's: it shows what
// it can and is never replaced.
struct UnreadableCase {
    const char* name;
    std::string before;
    Map loaded;
};

class UndecodableFiles : public SettingsFileTest, public ::testing::WithParamInterface<UnreadableCase> { };

TEST_P(UndecodableFiles, ShowWhatTheyCanAndAreNeverReplaced)
{
    const auto& row = GetParam();
    writeFile(settings(), row.before, 0600);
    SettingsFile file = SettingsFile::load();
    EXPECT_EQ(file.values, row.loaded);
    ASSERT_TRUE(file.readProblem());

    const corvala::Result<void> saved = file.save({ { "PORT", "9001" }, { "ANTHROPIC_MODEL", "m" } });
    ASSERT_FALSE(saved);
    const std::string& problem = saved.error().description;
    EXPECT_NE(problem.find("could not be read as text"), std::string::npos) << problem;
    EXPECT_NE(problem.find(settings().string()), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    EXPECT_EQ(readFile(settings()), row.before);
    EXPECT_EQ(file.values, row.loaded);
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
    // Even a save of nothing leaves it alone.
    EXPECT_FALSE(file.save({}));
    EXPECT_EQ(readFile(settings()), row.before);
}

INSTANTIATE_TEST_SUITE_P(Files, UndecodableFiles,
    ::testing::Values(UnreadableCase { "OneLatin1ByteInAComment", "# caf\xe9 notes\nMY_KEY=keep me\nPORT=9000\n",
                          { { "MY_KEY", "keep me" }, { "PORT", "9000" } } },
        UnreadableCase { "InvalidBytesInAValue", "A=1\n\xff\xfe bad\nB=\xff\n", { { "A", "1" } } },
        UnreadableCase { "ATruncatedSequenceAtTheEnd", "A=\xE2\x82", {} }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsFileTest, AMissingFileIsNoProblem)
{
    SettingsFile file = SettingsFile::load();
    EXPECT_FALSE(file.readProblem());
    ASSERT_TRUE(file.save({ { "PORT", "9001" } }));
    EXPECT_EQ(readFile(settings()), "PORT=9001\n");
}

// The folders and the file are private whatever the umask says: the file
// holds the AI key.
class PrivateModes : public SettingsFileTest, public ::testing::WithParamInterface<mode_t> { };

TEST_P(PrivateModes, FoldersAre0700AndTheFileIs0600)
{
    const mode_t previous = ::umask(GetParam());
    SettingsFile file = SettingsFile::load();
    const corvala::Result<void> saved = file.save({ { "PORT", "9100" } });
    ::umask(previous);
    ASSERT_TRUE(saved) << saved.error().description;
    EXPECT_EQ(modeOf(root.path() / "support"), 0700);
    EXPECT_EQ(modeOf(data()), 0700);
    EXPECT_EQ(modeOf(settings()), 0600);
    EXPECT_EQ(readFile(settings()), "PORT=9100\n");
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateModes, ::testing::Values(mode_t(000), mode_t(022), mode_t(0777)),
    [](const auto& row) { return "Umask" + std::to_string(row.param); });

TEST_F(SettingsFileTest, AnExistingFileBecomesPrivateAndAnExistingFolderKeepsItsMode)
{
    writeFile(settings(), "A=1\n", 0644);
    ::chmod(data().c_str(), 0750);
    SettingsFile file = SettingsFile::load();
    ASSERT_TRUE(file.save({ { "B", "2" } }));
    EXPECT_EQ(modeOf(settings()), 0600);
    EXPECT_EQ(modeOf(data()), 0750);
}

struct InjectionCase {
    const char* name;
    Map changes;
};

// Changes that would not read back as given: a line break could set other
// keys, and the readers drop spaces and quotation marks around a value.
class Refusals : public SettingsFileTest, public ::testing::WithParamInterface<InjectionCase> { };

TEST_P(Refusals, AreMadeBeforeAnythingIsWritten)
{
    const std::string before = "# mine\nPORT=9000\n";
    writeFile(settings(), before, 0600);
    SettingsFile file = SettingsFile::load();
    const corvala::Result<void> saved = file.save(GetParam().changes);
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.error().description.empty());
    EXPECT_EQ(readFile(settings()), before);
    EXPECT_EQ(file.values, (Map { { "PORT", "9000" } }));
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
}

INSTANTIATE_TEST_SUITE_P(Values, Refusals,
    ::testing::Values(InjectionCase { "LineFeedInValue", { { "ANTHROPIC_API_KEY", "sk\nSHARE_ON_NETWORK=true" } } },
        InjectionCase { "CarriageReturnInValue", { { "ANTHROPIC_API_KEY", "sk\rPORT=80" } } },
        InjectionCase { "LineSeparatorInValue", { { "ANTHROPIC_MODEL", "m\u2028PORT=80" } } },
        InjectionCase { "NextLineInValue", { { "ANTHROPIC_MODEL", "m\u0085PORT=80" } } },
        InjectionCase { "LineFeedInKey", { { "A\nPORT", "80" } } },
        InjectionCase { "OneBadAmongGoodOnes", { { "PORT", "9100" }, { "ANTHROPIC_API_KEY", "trailing\n" } } },
        InjectionCase { "QuotedValue", { { "ANTHROPIC_MODEL", "\"quoted-model\"" } } },
        InjectionCase { "ApostropheAtTheEnd", { { "ANTHROPIC_API_KEY", "sk-abc'" } } },
        InjectionCase { "QuoteAtTheStartOnly", { { "ANTHROPIC_MODEL", "\"m" } } },
        InjectionCase { "SpaceAtTheEnd", { { "ANTHROPIC_MODEL", "m " } } },
        InjectionCase { "UnicodeSpaceAtTheStart", { { "ANTHROPIC_MODEL", "\u00A0m" } } },
        InjectionCase { "NotUtf8", { { "ANTHROPIC_MODEL", "caf\xe9" } } }, InjectionCase { "EqualsInTheKey", { { "A=B", "1" } } },
        InjectionCase { "KeyThatIsAComment", { { "#A", "1" } } }, InjectionCase { "SpacedKey", { { " A", "1" } } },
        InjectionCase { "EmptyKey", { { "", "1" } } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsFileTest, AReplaceThatFailsLeavesNoTemporaryFile)
{
    // A folder in the place of the file stops the rename, even for root.
    fs::create_directories(settings() / "inside");
    SettingsFile file;
    file.values["X"] = "1";
    const corvala::Result<void> saved = file.save({ { "PORT", "9100" } });
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().description.find(settings().string()), std::string::npos) << saved.error().description;
    EXPECT_EQ(file.values, (Map { { "X", "1" } }));
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
    EXPECT_EQ(entries(settings()), std::set<std::string> { "inside" });
}

TEST_F(SettingsFileTest, AWriteThatFailsHalfwayLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string before = "# mine\nPORT=9000\nX=1\n";
    writeFile(settings(), before, 0600);
    SettingsFile file = SettingsFile::load();

    // A regular file may not grow beyond a few bytes, so the write of the new
    // text stops partway with EFBIG, as on a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const corvala::Result<void> saved = file.save({ { "PORT", "9100" }, { "ANTHROPIC_API_KEY", "a-key-longer-than-the-limit" } });
    ::setrlimit(RLIMIT_FSIZE, &previous);

    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().description.find("settings.env"), std::string::npos) << saved.error().description;
    EXPECT_NE(saved.error().description.find(g_strerror(EFBIG)), std::string::npos) << saved.error().description;
    EXPECT_EQ(readFile(settings()), before);
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
    EXPECT_EQ(file.values, (Map { { "PORT", "9000" }, { "X", "1" } }));

    // The lines are unchanged too: a save without changes rewrites the old text.
    ASSERT_TRUE(file.save({}));
    EXPECT_EQ(readFile(settings()), before);
}

TEST_F(SettingsFileTest, ADataFolderThatCannotBeCreatedIsReported)
{
    // A file where a parent folder should be stops even root.
    writeFile(root.path() / "support", "not a folder");
    SettingsFile file;
    const corvala::Result<void> saved = file.save({ { "PORT", "9100" } });
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().description.find((root.path() / "support").string()), std::string::npos) << saved.error().description;
    EXPECT_NE(saved.error().description.find(g_strerror(ENOTDIR)), std::string::npos) << saved.error().description;
    EXPECT_TRUE(file.values.empty());
    EXPECT_EQ(readFile(root.path() / "support"), "not a folder");
}

// Runs the body as an unprivileged user when the test runs as root, where a
// read-only folder would not stop anything; answers what the body answered.
std::string asUnprivileged(const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
        return body();
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = (::setgid(65534) == 0 && ::setuid(65534) == 0) ? body() : "could not drop privileges";
        ssize_t ignored = ::write(channel[1], answer.data(), answer.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[512];
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(count));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

TEST_F(SettingsFileTest, AReadOnlyDataFolderIsReportedAndTheFileStays)
{
    const std::string before = "# mine\nPORT=9000\n";
    writeFile(settings(), before, 0600);
    if (::geteuid() == 0) {
        // The unprivileged user owns the data and may reach it, but may not
        // write into its read-only folder.
        ::chmod(root.path().c_str(), 0755);
        ::chmod((root.path() / "support").c_str(), 0755);
        ASSERT_EQ(::chown(data().c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(settings().c_str(), 65534, 65534), 0);
    }
    ::chmod(data().c_str(), 0500);

    const std::string answer = asUnprivileged([] {
        SettingsFile file = SettingsFile::load();
        if (file["PORT"] != "9000")
            return std::string("could not read the file");
        corvala::Result<void> saved = file.save({ { "PORT", "9100" } });
        if (saved)
            return std::string("saved");
        if (file["PORT"] != "9000")
            return std::string("fields changed");
        return saved.error().description;
    });
    EXPECT_NE(answer.find("settings.env"), std::string::npos) << answer;
    EXPECT_NE(answer.find(g_strerror(EACCES)), std::string::npos) << answer;
    EXPECT_EQ(readFile(settings()), before);
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNeverReplaced)
{
    const std::string before = "# mine\nPORT=9000\n";
    writeFile(settings(), before, 0600);
    if (::geteuid() == 0) {
        // The unprivileged user may write into the data folder but may not
        // read the file, which root keeps.
        ::chmod(root.path().c_str(), 0755);
        ::chmod((root.path() / "support").c_str(), 0755);
        ASSERT_EQ(::chown(data().c_str(), 65534, 65534), 0);
    } else {
        ::chmod(settings().c_str(), 0);
    }

    const std::string answer = asUnprivileged([] {
        SettingsFile file = SettingsFile::load();
        if (!file.values.empty())
            return std::string("read the file");
        corvala::Result<void> saved = file.save({ { "PORT", "9100" } });
        return saved ? std::string("saved") : saved.error().description;
    });
    EXPECT_NE(answer.find("could not be read as text"), std::string::npos) << answer;
    EXPECT_NE(answer.find(g_strerror(EACCES)), std::string::npos) << answer;
    ::chmod(settings().c_str(), 0600);
    EXPECT_EQ(readFile(settings()), before);
    EXPECT_EQ(entries(data()), std::set<std::string> { "settings.env" });
}

} // namespace
