/*
 * Feeds each reveal step an outcome and checks the step that comes next: a failed file manager
 * falls back to opening the folder, and the other rows all end in Done. A second test pins the
 * starting step and the file addresses made from a path.
 */
#include "core/browser/DownloadReveal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace corvala;

namespace {

struct RevealCase {
    const char* name;
    Reveal::Step step;
    bool succeeded;
    Reveal::Step next;
};

void PrintTo(const RevealCase& c, std::ostream* os)
{
    *os << c.name;
}

class RevealOrder : public ::testing::TestWithParam<RevealCase> { };

TEST_P(RevealOrder, TheFileManagerFirstThenTheFolder)
{
    EXPECT_EQ(Reveal::next(GetParam().step, GetParam().succeeded), GetParam().next);
}

using S = Reveal::Step;

INSTANTIATE_TEST_SUITE_P(Table, RevealOrder,
    ::testing::Values(RevealCase { "FileManagerShowedIt", S::ShowInFileManager, true, S::Done },
        RevealCase { "NoFileManagerOpensTheFolder", S::ShowInFileManager, false, S::OpenFolder },
        RevealCase { "FolderOpened", S::OpenFolder, true, S::Done }, RevealCase { "FolderDidNotOpen", S::OpenFolder, false, S::Done },
        RevealCase { "DoneStaysDone", S::Done, false, S::Done }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RevealOrder, StartsWithTheFileManagerAndNamesTheFileAndItsFolder)
{
    EXPECT_EQ(Reveal::first, S::ShowInFileManager);
    // For this path the space becomes %20 in the file address, and the folder address is the part
    // before the last slash, without a slash of its own at the end.
    const auto addresses = Reveal::addressesOf("/home/user/Downloads/a b.txt");
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->file, "file:///home/user/Downloads/a%20b.txt");
    EXPECT_EQ(addresses->folder, "file:///home/user/Downloads");
    EXPECT_FALSE(Reveal::addressesOf("relative/a.txt"));
}

} // namespace
