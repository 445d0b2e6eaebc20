/*
 * Checks the two halves of turning a page's accept list into a filter: splitAccept() cuts the raw
 * text into entries, and fromAccept() sorts such entries into MIME types and file name patterns.
 * They are tested apart, so no text runs through both here. Both lists empty means no filter,
 * which is what an any-file entry gives even beside a narrower one.
 */
#include "core/browser/UploadFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala;

namespace {

TEST(UploadFilter, OffersThePagesTypesAndExtensions)
{
    using List = std::vector<std::string>;
    // Each letter of an extension becomes a bracket holding both cases, while other characters
    // stand as they are: .c++ gives *.[cC]++.
    struct Row {
        List accepted;
        List mimeTypes;
        List patterns;
    };
    for (const Row& row :
        std::initializer_list<Row> {
            { { ".csv", "image/*" }, { "image/*" }, { "*.[cC][sS][vV]" } },
            { { " text/CSV ", "application/vnd.ms-excel", ".XLSX" }, { "text/csv", "application/vnd.ms-excel" }, { "*.[xX][lL][sS][xX]" } },
            { { ".tar.gz", ".c++", "image/svg+xml" }, { "image/svg+xml" }, { "*.[tT][aA][rR].[gG][zZ]", "*.[cC]++" } },
            // The same twice is offered once.
            { { "image/png", "IMAGE/PNG", ".png", ".PNG" }, { "image/png" }, { "*.[pP][nN][gG]" } },
            // What is neither is left out; a pattern never takes a page's wildcard or path.
            { { "", ".", "image", "a/b/c", "*/png", ".c*v", "./x", "../x", ".a b", "text/ht ml" }, {}, {} },
            // Any file: no filter at all.
            { { "image/png", "*/*" }, {}, {} },
            { {}, {}, {} },
        }) {
        const auto filter = UploadFilter::fromAccept(row.accepted);
        EXPECT_EQ(filter.mimeTypes, row.mimeTypes);
        EXPECT_EQ(filter.patterns, row.patterns);
    }
}

TEST(UploadFilter, ReadsAnInputsAcceptList)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(UploadFilter::splitAccept(".csv,image/*"), (List { ".csv", "image/*" }));
    // Blank entries vanish and the others are trimmed, but case is kept: .PDF only turns into a
    // pattern for both cases in fromAccept().
    EXPECT_EQ(UploadFilter::splitAccept(" image/png , , .PDF ,"), (List { "image/png", ".PDF" }));
    EXPECT_EQ(UploadFilter::splitAccept(""), List {});
    EXPECT_EQ(UploadFilter::splitAccept(",,"), List {});
}

} // namespace
