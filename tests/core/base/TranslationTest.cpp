#include "core/base/Translation.h"

#include "core/base/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FillCase {
    const char* name;
    const char* text;
    std::vector<std::string> values;
    const char* filled;
};

void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class Filling : public ::testing::TestWithParam<FillCase> { };

TEST_P(Filling, PutsEachValueAtItsNumberAndLeavesEverythingElseAsWritten)
{
    const FillCase& c = GetParam();
    std::vector<std::string_view> views(c.values.begin(), c.values.end());
    // fill() takes an initializer list; the table's vectors are spread over one here.
    std::string filled;
    switch (views.size()) {
    case 0:
        filled = corvala::fill(c.text, {});
        break;
    case 1:
        filled = corvala::fill(c.text, { views[0] });
        break;
    default:
        filled = corvala::fill(c.text, { views[0], views[1] });
        break;
    }
    EXPECT_EQ(filled, c.filled);
}

INSTANTIATE_TEST_SUITE_P(Table, Filling,
    ::testing::Values(FillCase { "one", "About {1}", { "Corvala" }, "About Corvala" },
        FillCase { "reordered", "{2} auf {1}", { "host", "page" }, "page auf host" },
        FillCase { "repeated", "{1} and {1}", { "x" }, "x and x" }, FillCase { "beyond the values", "{1} {3}", { "a", "b" }, "a {3}" },
        FillCase { "zero", "{0}", { "a" }, "{0}" }, FillCase { "empty braces", "{} {x} {1", { "a" }, "{} {x} {1" },
        FillCase { "unclosed at the end", "a {", { "a" }, "a {" },
        // A value that looks like a placeholder is not filled in turn.
        FillCase { "value with braces", "{1}{2}", { "{2}", "b" }, "{2}b" }, FillCase { "long number", "{00001}", { "a" }, "{00001}" },
        FillCase { "no values", "Close Window", {}, "Close Window" },
        FillCase { "multibyte text", "„{1}“ öffnen", { "ä" }, "„ä“ öffnen" }));

// Without a catalogue, as in every core test, the English text of the source
// is the text; the context and the plural follow English.
TEST(Translation, WithoutACatalogueEveryTextIsTheEnglishOne)
{
    EXPECT_EQ(corvala::tr("Close Window"), "Close Window");
    EXPECT_EQ(corvala::trc("menu", "Zoom"), "Zoom");
    EXPECT_EQ(corvala::trn("{1} download", "{1} downloads", 1), "{1} download");
    EXPECT_EQ(corvala::trn("{1} download", "{1} downloads", 0), "{1} downloads");
    EXPECT_EQ(corvala::trn("{1} download", "{1} downloads", 2), "{1} downloads");
    EXPECT_STREQ(corvala::N_("Starting Corvala"), "Starting Corvala");
}

TEST(Translation, CataloguesAreBesideTheResources)
{
    corvala::Paths::overrideRootsForTesting("/pkg/share/corvala", "/home/u/data");
    EXPECT_EQ(corvala::Translation::localeFolder(), "/pkg/share/locale");
}

} // namespace
