/*
 * Checks where a printed page is saved and under which name. The check for existing files is
 * passed in as a function, so the last test describes the taken names with a set instead of a
 * disk.
 */
#include "core/browser/PrintOutput.h"

#include <gtest/gtest.h>

#include <set>

namespace PrintOutput = corvala::PrintOutput;

TEST(PrintOutput, WritesToTheDocumentsFolderElseHome)
{
    EXPECT_EQ(PrintOutput::folder("/home/u/Documents", "/home/u"), "/home/u/Documents");
    EXPECT_EQ(PrintOutput::folder("", "/home/u"), "/home/u");
    EXPECT_EQ(PrintOutput::folder(nullptr, "/home/u"), "/home/u");
}

TEST(PrintOutput, NamesTheFileAfterThePageTitle)
{
    // Slashes become dashes, leading dots go and control characters are dropped:
    // "../../etc/passwd" turns into "..-..-etc-passwd" and then "-..-etc-passwd". A title with
    // nothing left gets the fallback name.
    struct Case {
        const char* title;
        std::string name;
    } const cases[] = {
        { "Records", "Records.pdf" },
        { "Invoice 2026/12", "Invoice 2026-12.pdf" },
        { "../../etc/passwd", "-..-etc-passwd.pdf" },
        { "", "Corvala page.pdf" },
        { "...", "Corvala page.pdf" },
        { "\x01\x02", "Corvala page.pdf" },
        { "Tab\tand\nline", "Tabandline.pdf" },
        { "Café – März", "Café – März.pdf" },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(PrintOutput::fileName(entry.title), entry.name) << entry.title;
}

TEST(PrintOutput, ALongTitleKeepsItsExtensionWithinTheNameLimit)
{
    // The title is cut, not the extension.
    const std::string name = PrintOutput::fileName(std::string(400, 'a'));
    EXPECT_LE(name.size(), corvala::DownloadNames::maximumNameBytes);
    EXPECT_TRUE(name.ends_with("a.pdf")) << name;
}

TEST(PrintOutput, NeverOverwritesAnEarlierPrint)
{
    // With the plain name and number 2 taken, the next free one is 3.
    const std::set<std::filesystem::path> taken { "/docs/Records.pdf", "/docs/Records 2.pdf" };
    const auto exists = [&](const std::filesystem::path& path) { return taken.contains(path); };
    EXPECT_EQ(PrintOutput::destination("/docs", "Records", exists), "/docs/Records 3.pdf");
    EXPECT_EQ(PrintOutput::destination("/docs", "Other", exists), "/docs/Other.pdf");
}
