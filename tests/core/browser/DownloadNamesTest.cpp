#include "core/browser/DownloadNames.h"

#include "tests/support/TestSupport.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace corvala {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

struct NamingCase {
    const char* label;
    std::string suggested;
    std::vector<std::string> existingFiles;
    std::vector<std::string> existingFolders;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const NamingCase& c)
{
    return out << c.label;
}

class Numbering : public ::testing::TestWithParam<NamingCase> { };

TEST_P(Numbering, ChoosesTheFirstFreeName)
{
    const NamingCase& c = GetParam();
    TemporaryFolder folder;
    for (const auto& name : c.existingFiles)
        testing::writeFile(folder.path() / name, "taken");
    for (const auto& name : c.existingFolders)
        fs::create_directory(folder.path() / name);

    const fs::path chosen = DownloadNames::chooseDestination(folder.path(), c.suggested);
    EXPECT_EQ(chosen, folder.path() / c.expected);
    // Choosing writes nothing, and whatever was there is untouched.
    EXPECT_FALSE(fs::exists(chosen));
    for (const auto& name : c.existingFiles)
        EXPECT_EQ(testing::readFile(folder.path() / name), "taken");
}

INSTANTIATE_TEST_SUITE_P(DownloadNames, Numbering,
    ::testing::Values(NamingCase { "FreeNameIsKept", "report.pdf", {}, {}, "report.pdf" },
        NamingCase { "TakenTwiceGivesThree", "report.pdf", { "report.pdf", "report 2.pdf" }, {}, "report 3.pdf" },
        NamingCase { "GapIsFilledFirst", "report.pdf", { "report.pdf", "report 3.pdf" }, {}, "report 2.pdf" },
        NamingCase { "OnlyLastExtensionSplits", "photo.2024.jpg", { "photo.2024.jpg" }, {}, "photo.2024 2.jpg" },
        NamingCase { "CompressedTarKeepsBothExtensions", "backup.tar.gz", { "backup.tar.gz" }, {}, "backup 2.tar.gz" },
        NamingCase { "CompressedDumpKeepsBothExtensions", "item.sql.gz", { "item.sql.gz", "item 2.sql.gz" }, {}, "item 3.sql.gz" },
        NamingCase { "CompressionAloneIsTheExtension", "item.gz", { "item.gz" }, {}, "item 2.gz" },
        NamingCase { "NoExtension", "README", { "README" }, {}, "README 2" },
        NamingCase { "FolderCountsAsTaken", "report.pdf", {}, { "report.pdf" }, "report 2.pdf" },
        NamingCase { "FilesAndFoldersMixed", "report.pdf", { "report.pdf", "report 3.pdf" }, { "report 2.pdf" }, "report 4.pdf" },
        NamingCase { "EmptySuggestion", "", {}, {}, "Corvala download" },
        NamingCase { "EmptySuggestionTaken", "", { "Corvala download" }, {}, "Corvala download 2" },
        NamingCase { "EmptySuggestionTakenTwice", "", { "Corvala download", "Corvala download 2" }, {}, "Corvala download 3" },
        NamingCase { "EmptySuggestionFolderTaken", "", {}, { "Corvala download" }, "Corvala download 2" },
        NamingCase { "TrailingDotIsNoExtension", "notes.", { "notes." }, {}, "notes. 2" },
        NamingCase { "HiddenNameLosesItsDot", ".bashrc", { "bashrc" }, {}, "bashrc 2" },
        NamingCase { "SpacesInExtension", "a.b c", { "a.b c" }, {}, "a 2.b c" },
        NamingCase { "NumberedNameAlreadyFreeIsNotSkipped", "x.txt",
            { "x.txt", "x 2.txt", "x 3.txt", "x 4.txt", "x 5.txt", "x 6.txt", "x 7.txt", "x 8.txt", "x 9.txt", "x 10.txt" }, {},
            "x 11.txt" }),
    [](const auto& row) { return std::string(row.param.label); });

TEST(DownloadNames, DanglingLinkCountsAsTaken)
{
    TemporaryFolder folder;
    fs::create_symlink(folder.path() / "nowhere", folder.path() / "file.txt");
    EXPECT_EQ(DownloadNames::chooseDestination(folder.path(), "file.txt"), folder.path() / "file 2.txt");
}

TEST(DownloadNames, ExistenceTestIsAskedInOrder)
{
    std::vector<fs::path> asked;
    const auto chosen = DownloadNames::chooseDestination("/d", "a.txt", [&](const fs::path& path) {
        asked.push_back(path);
        return asked.size() < 4;
    });
    EXPECT_EQ(chosen, fs::path("/d/a 4.txt"));
    EXPECT_EQ(asked, (std::vector<fs::path> { "/d/a.txt", "/d/a 2.txt", "/d/a 3.txt", "/d/a 4.txt" }));
}

TEST(DownloadNames, SplitsLikeAFileManager)
{
    struct Row {
        const char* name;
        const char* base;
        const char* extension;
    };
    for (const Row& row :
        std::initializer_list<Row> { { "README", "README", "" }, { "report.pdf", "report", "pdf" }, { "notes.", "notes.", "" },
            { "a..b", "a.", "b" }, { "Corvala download", "Corvala download", "" }, { "photo.2024.jpg", "photo.2024", "jpg" },
            // A final compression suffix keeps the extension before it.
            { "archive.tar.gz", "archive", "tar.gz" }, { "item.sql.gz", "item", "sql.gz" }, { "dump.SQL.GZ", "dump", "SQL.GZ" },
            { "a.b.c.tar.bz2", "a.b.c", "tar.bz2" }, { "disk.img.xz", "disk", "img.xz" }, { "db.sql.zst", "db", "sql.zst" },
            { "old.tar.Z", "old", "tar.Z" },
            // A lower-case .z is not compress(1)'s, and .zip is an archive, not a compression.
            { "pack.tar.z", "pack.tar", "z" }, { "files.tar.zip", "files.tar", "zip" },
            // Compression alone, or with nothing usable before it, splits as any extension.
            { "item.gz", "item", "gz" }, { "tar.gz", "tar", "gz" }, { "a..gz", "a.", "gz" }, { "notes.gz.", "notes.gz.", "" } }) {
        const auto parts = DownloadNames::split(row.name);
        EXPECT_EQ(parts.base, row.base) << row.name;
        EXPECT_EQ(parts.extension, row.extension) << row.name;
    }
}

bool isValidUTF8(const std::string& text)
{
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct HostileCase {
    const char* label;
    std::string suggested;
    std::string expected; // empty: only the containment rules are checked
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c)
{
    return out << c.label;
}

class HostileNames : public ::testing::TestWithParam<HostileCase> { };

TEST_P(HostileNames, StayInsideTheFolder)
{
    const HostileCase& c = GetParam();
    TemporaryFolder folder;
    // A name that leaves the folder would land in one of these.
    fs::create_directories(folder.path() / "inside");
    const fs::path downloads = folder.path() / "inside";

    const std::string name = DownloadNames::safeName(c.suggested);
    if (!c.expected.empty()) {
        EXPECT_EQ(name, c.expected);
    }
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name.front(), '.');
    EXPECT_EQ(name.find('/'), std::string::npos);
    for (const unsigned char byte : name)
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "control byte " << int(byte);
    EXPECT_LE(name.size(), DownloadNames::longestSafeNameBytes);
    EXPECT_TRUE(isValidUTF8(name));

    // The same holds for every numbered form, even with many names taken.
    std::set<fs::path> taken;
    fs::path chosen;
    for (int round = 0; round < 12; ++round) {
        chosen = DownloadNames::chooseDestination(downloads, c.suggested, [&](const fs::path& path) { return taken.contains(path); });
        EXPECT_EQ(chosen.parent_path(), downloads);
        // The engine's temporary file fits the file system too.
        EXPECT_LE(DownloadNames::temporaryFile(chosen).filename().string().size(), DownloadNames::maximumNameBytes);
        EXPECT_TRUE(isValidUTF8(chosen.filename().string()));
        taken.insert(chosen);
    }
    // And the file can really be made there, in the folder and nowhere else.
    testing::writeFile(chosen, "x");
    EXPECT_TRUE(fs::exists(chosen));
    EXPECT_EQ(fs::weakly_canonical(chosen).parent_path(), fs::canonical(downloads));
}

const std::string snowman = "\xE2\x98\x83"; // three bytes

INSTANTIATE_TEST_SUITE_P(DownloadNames, HostileNames,
    ::testing::Values(HostileCase { "ParentSteps", "../../etc/passwd", "passwd" }, HostileCase { "AbsolutePath", "/abs/x", "x" },
        HostileCase { "TrailingSlash", "folder/", "folder" }, HostileCase { "OnlySlashes", "///", "Corvala download" },
        HostileCase { "NewLine", "a\nb", "ab" }, HostileCase { "NulByte", std::string("a\0b.txt", 7), "ab.txt" },
        HostileCase { "ControlBytes",
            "\x01r"
            "\x1F"
            "ep"
            "\x7F"
            "ort.pdf",
            "report.pdf" },
        HostileCase { "C1Control",
            "a\xC2\x85"
            "b",
            "ab" },
        HostileCase { "Dot", ".", "Corvala download" }, HostileCase { "DotDot", "..", "Corvala download" },
        HostileCase { "DotDotAfterFolder", "x/..", "Corvala download" }, HostileCase { "ThreeDots", "...", "Corvala download" },
        HostileCase { "HiddenFile", ".bashrc", "bashrc" }, HostileCase { "HiddenAfterSteps", "../.ssh", "ssh" },
        HostileCase { "InvalidUTF8",
            "a\xFF"
            "b",
            "a\xEF\xBF\xBD"
            "b" },
        HostileCase { "LongASCIIKeepsExtension", repeated("a", 300) + ".pdf", repeated("a", 238) + ".pdf" },
        HostileCase { "LongUTF8KeepsExtension", repeated(snowman, 100) + ".pdf", repeated(snowman, 79) + ".pdf" },
        HostileCase { "LongUTF8NoExtension", repeated(snowman, 100), repeated(snowman, 80) },
        HostileCase { "LongExtensionIsCutWhole", "a." + repeated(snowman, 100), "a." + repeated(snowman, 80) },
        HostileCase { "LongFourByteCharacters", repeated("\xF0\x9F\x98\x80", 80), repeated("\xF0\x9F\x98\x80", 60) },
        // Names of 245 to 255 bytes fit the file system but not the engine's temporary file.
        HostileCase { "JustBelowTheFileSystemLimit", repeated("b", 247) + ".pdf", repeated("b", 238) + ".pdf" }),
    [](const auto& row) { return std::string(row.param.label); });

TEST(DownloadNames, NumberedLongNameStaysWithinTheLimit)
{
    const std::string name = DownloadNames::safeName(repeated(snowman, 100) + ".pdf");
    const std::string numbered = DownloadNames::numberedName(DownloadNames::split(name), 12345);
    EXPECT_LE(numbered.size(), DownloadNames::longestDestinationBytes);
    EXPECT_TRUE(isValidUTF8(numbered));
    EXPECT_TRUE(numbered.ends_with(" 12345.pdf"));
}

TEST(DownloadFolder, IsTheConfiguredDirectoryElseDownloadsInHome)
{
    EXPECT_EQ(DownloadNames::downloadFolderLocation("/home/u/Fichiers", "/home/u"), fs::path("/home/u/Fichiers"));
    EXPECT_EQ(DownloadNames::downloadFolderLocation(nullptr, "/home/u"), fs::path("/home/u/Downloads"));
    EXPECT_EQ(DownloadNames::downloadFolderLocation("", "/home/u"), fs::path("/home/u/Downloads"));
}

TEST(DownloadFolder, IsMadePrivateWhenMissing)
{
    TemporaryFolder home;
    const fs::path wanted = home.path() / "My Downloads" / "here";
    const auto folder = DownloadNames::makeFolder(wanted);
    ASSERT_TRUE(folder.ok()) << folder.error().description;
    EXPECT_EQ(folder.value(), wanted);
    struct stat info { };
    ASSERT_EQ(::stat(wanted.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // An existing folder is used as it is.
    ::chmod(wanted.c_str(), 0755);
    ASSERT_TRUE(DownloadNames::makeFolder(wanted).ok());
    ASSERT_EQ(::stat(wanted.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(DownloadFolder, AFileInTheWayIsAnError)
{
    TemporaryFolder home;
    const fs::path wanted = home.path() / "blocked";
    testing::writeFile(wanted, "not a folder");
    const auto folder = DownloadNames::makeFolder(wanted);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().description, "“" + wanted.string() + "” is not a folder.");
    EXPECT_EQ(testing::readFile(wanted), "not a folder");

    // A folder that cannot be made under a file says so with the system's reason.
    const auto below = DownloadNames::makeFolder(wanted / "below");
    ASSERT_FALSE(below.ok());
    EXPECT_TRUE(below.error().description.starts_with("The folder “" + (wanted / "below").string() + "” cannot be made: "))
        << below.error().description;
}

} // namespace
} // namespace corvala
