/*
 * Checks how a window's frame is turned into text, read back, and applied to a new window. A frame
 * passes through toSave and format when it is stored, and through parse and restore when it
 * returns; fitted then brings the result inside a work area. Size and position travel as separate
 * optional values, because a display server may allow the first and not the second. Most behaviour
 * is laid out in tables, each run by a parameterised fixture, with plain tests for the round trips
 * and for windows opened by a page.
 */
#include "core/browser/SavedFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace corvala;
using SavedFrame::Frame;

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    // No value means that the text is refused as a whole; there is no partly read frame.
    std::optional<Frame> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name, not the bytes of
// the struct, when a test fails.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFrameText : public ::testing::TestWithParam<ParseCase> { };

TEST_P(SavedFrameText, ParsesAsTheCLibraryReadsFourNumbers)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(SavedFrame::parse(c.text), c.expected);
}

// Text after the fourth number is ignored, but the short form of two numbers allows only white
// space after it. So "1 2 3 4px" is a frame, while "900 700 px" and "1 2 3" are refused. The short
// form gives a frame at 0, 0 whose last field is false. GoogleTest takes the case names as test
// names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, SavedFrameText,
    ::testing::Values(ParseCase { "Plain", "40 60 900 700", Frame { 40, 60, 900, 700 } },
        ParseCase { "NegativePosition", "-1280 -20 900 700", Frame { -1280, -20, 900, 700 } },
        ParseCase { "PlusSign", "+5 6 +7 8", Frame { 5, 6, 7, 8 } },
        ParseCase { "AnySpaceBetween", "  1\t2\n 3   4", Frame { 1, 2, 3, 4 } },
        ParseCase { "TrailingTextIgnored", "1 2 3 4 5 extra", Frame { 1, 2, 3, 4 } },
        ParseCase { "TrailingLettersAfterDigitsIgnored", "1 2 3 4px", Frame { 1, 2, 3, 4 } },
        ParseCase { "LargestInt", "2147483647 -2147483648 1 1", Frame { 2147483647, -2147483648, 1, 1 } },
        ParseCase { "Empty", "", std::nullopt }, ParseCase { "ThreeNumbers", "1 2 3", std::nullopt },
        ParseCase { "NotANumber", "1 two 3 4", std::nullopt }, ParseCase { "SignAlone", "1 - 3 4", std::nullopt },
        ParseCase { "TwoSigns", "1 +-2 3 4", std::nullopt }, ParseCase { "Commas", "1,2,3,4", std::nullopt },
        ParseCase { "BeyondInt", "2147483648 0 900 700", std::nullopt },
        ParseCase { "SizeWithoutPlace", "900 700", Frame { 0, 0, 900, 700, false } },
        ParseCase { "SizeWithoutPlaceAndSpace", " 900\t700 \n", Frame { 0, 0, 900, 700, false } },
        ParseCase { "SizeWithTrailingText", "900 700 px", std::nullopt }, ParseCase { "OneNumber", "900", std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

// Shares its name with the fixture above without using it: the table's tests run under the prefix
// "Table/", so the two suites stay apart.
TEST(SavedFrameText, FormatIsReadBackExactly)
{
    // The last frame has its flag off and must come back that way, which is why it is written with
    // two numbers and not as "0 0 900 700".
    for (const Frame& frame : { Frame { 40, 60, 900, 700 }, Frame { -3, -4, 480, 400 }, Frame {}, Frame { 0, 0, 900, 700, false } }) {
        EXPECT_EQ(SavedFrame::parse(SavedFrame::format(frame)), frame) << SavedFrame::format(frame);
    }
    EXPECT_EQ(SavedFrame::format(Frame { 40, 60, 900, 700 }), "40 60 900 700");
    EXPECT_EQ(SavedFrame::format(Frame { 0, 0, 900, 700, false }), "900 700");
}

TEST(SavedFrameSaving, WhereWindowsCannotBePlacedOnlyTheSizeIsSaved)
{
    struct Case {
        const char* name;
        Frame current;
        bool canPlace;
        const char* saved;
    };
    // A window that really stands at 0, 0 keeps its place, so zeros alone cannot stand for a
    // missing position. The last case has a position of 40, 60, which is dropped all the same
    // because windows cannot be placed there.
    for (const Case& c : { Case { "X11", { 40, 60, 900, 700 }, true, "40 60 900 700" },
             Case { "X11AtTheOrigin", { 0, 0, 900, 700 }, true, "0 0 900 700" }, Case { "Wayland", { 0, 0, 900, 700 }, false, "900 700" },
             Case { "WaylandWithAPositionRead", { 40, 60, 900, 700 }, false, "900 700" } }) {
        const Frame saved = SavedFrame::toSave(c.current, c.canPlace);
        EXPECT_EQ(SavedFrame::format(saved), c.saved) << c.name;
        // What a later X11 session makes of it: a Wayland frame never moves the window.
        const auto later = SavedFrame::restore(*SavedFrame::parse(SavedFrame::format(saved)), true);
        EXPECT_EQ(later.position.has_value(), c.canPlace) << c.name;
        // Ends the test here if there is no size, since the next lines dereference it.
        ASSERT_TRUE(later.size) << c.name;
        EXPECT_EQ(later.size->width, c.current.width) << c.name;
        EXPECT_EQ(later.size->height, c.current.height) << c.name;
    }
}

struct SaveCase {
    const char* name;
    SavedFrame::WindowState state;
    bool maySave;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFrameSaving : public ::testing::TestWithParam<SaveCase> { };

TEST_P(SavedFrameSaving, OnlyAFrameTheUserCanDragIsSaved)
{
    EXPECT_EQ(SavedFrame::maySave(GetParam().state), GetParam().maySave);
}

// Any one of the three flags is enough to refuse saving; only the state with none of them set is
// accepted.
INSTANTIATE_TEST_SUITE_P(Table, SavedFrameSaving,
    ::testing::Values(SaveCase { "Normal", { false, false, false }, true }, SaveCase { "Maximised", { true, false, false }, false },
        SaveCase { "Minimised", { false, true, false }, false }, SaveCase { "FullScreen", { false, false, true }, false },
        SaveCase { "MaximisedAndFullScreen", { true, false, true }, false }),
    [](const auto& row) { return std::string(row.param.name); });

struct RestoreCase {
    const char* name;
    Frame saved;
    bool canPlace;
    // Both results are whole frames. An empty size leaves the window at the size it has, and an
    // empty position leaves it where it is; one can be empty without the other.
    std::optional<Frame> size;
    std::optional<Frame> position;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFrameRestoring : public ::testing::TestWithParam<RestoreCase> { };

TEST_P(SavedFrameRestoring, BringsBackWhatTheDisplayServerAllows)
{
    const RestoreCase& c = GetParam();
    const auto restored = SavedFrame::restore(c.saved, c.canPlace);
    EXPECT_EQ(restored.size, c.size);
    EXPECT_EQ(restored.position, c.position);
}

// Stands for an ordinary window in this table and in the fitting table further down, so it has to
// stay at or above both minimums.
constexpr Frame usual { 40, 60, 900, 700 };
// This frame and the next two lie exactly at the minimum and one pixel below it in width or
// height. They are built from the constants, so the table still tests the limit if those change.
constexpr Frame smallest { 1, 2, SavedFrame::minimumWidth, SavedFrame::minimumHeight };
constexpr Frame narrow { 1, 2, SavedFrame::minimumWidth - 1, 700 };
constexpr Frame low { 1, 2, 900, SavedFrame::minimumHeight - 1 };

// The minimum decides about the size alone: the narrow frame loses its size but still gives its
// position. The last case may be placed, yet has no position to give because its flag is off.
INSTANTIATE_TEST_SUITE_P(Table, SavedFrameRestoring,
    ::testing::Values(RestoreCase { "X11SizeAndPlace", usual, true, usual, usual },
        RestoreCase { "WaylandSizeOnly", usual, false, usual, std::nullopt },
        RestoreCase { "TheMinimumIsRestored", smallest, false, smallest, std::nullopt },
        RestoreCase { "TooNarrowKeepsItsSizeButMoves", narrow, true, std::nullopt, narrow },
        RestoreCase { "TooLowKeepsItsSize", low, false, std::nullopt, std::nullopt },
        RestoreCase { "UnplacedOnX11SizeOnly", Frame { 0, 0, 900, 700, false }, true, Frame { 0, 0, 900, 700, false }, std::nullopt }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SavedFrameRestoring, APagesNewWindowTakesItsOpenersSizeAndStandsBesideItWhereItMay)
{
    const Frame opener { 100, 50, 800, 600 };
    const auto x11 = SavedFrame::besideOpener(opener, true);
    EXPECT_EQ(x11.size, opener);
    // The new window is moved 24 pixels right and down: 100 + 24 = 124 and 50 + 24 = 74.
    EXPECT_EQ(x11.position, (Frame { 124, 74, 800, 600 }));
    const auto wayland = SavedFrame::besideOpener(opener, false);
    EXPECT_EQ(wayland.size, opener);
    EXPECT_EQ(wayland.position, std::nullopt);
    // Any opener's size, even below the minimum a saved frame must reach.
    EXPECT_EQ(SavedFrame::besideOpener(narrow, false).size, narrow);
}

struct FirstSizeCase {
    const char* name;
    SavedFrame::Size workArea;
    SavedFrame::Size expected;
};

void PrintTo(const FirstSizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFrameFirstWindow : public ::testing::TestWithParam<FirstSizeCase> { };

TEST_P(SavedFrameFirstWindow, FitsTheWorkArea)
{
    EXPECT_EQ(SavedFrame::firstWindowSize(GetParam().workArea), GetParam().expected);
}

// The size is nine tenths of the work area, rounded down, and no larger than the default: 1366 by
// 741 gives 1229.4 by 666.9, so 1229 by 666. For 520 by 430 that would be 468 by 387, and the
// minimum is used instead. An area too small even for the minimum is filled completely. A width or
// height that is zero or negative counts as unknown and gives the default.
INSTANTIATE_TEST_SUITE_P(Table, SavedFrameFirstWindow,
    ::testing::Values(FirstSizeCase { "LargeScreen", { 1920, 1173 }, SavedFrame::defaultSize },
        FirstSizeCase { "JustRoomEnough", { 1423, 956 }, { 1280, 860 } },
        // A 1366x768 laptop under GNOME's top bar.
        FirstSizeCase { "Laptop", { 1366, 741 }, { 1229, 666 } },
        // 2560x1600 at twice the scale: the work area is in application pixels.
        FirstSizeCase { "ScaledScreen", { 1280, 773 }, { 1152, 695 } },
        FirstSizeCase { "SmallScreenKeepsTheMinimum", { 520, 430 }, { SavedFrame::minimumWidth, SavedFrame::minimumHeight } },
        FirstSizeCase { "TinyScreenTakesItAll", { 400, 300 }, { 400, 300 } },
        FirstSizeCase { "UnknownWorkArea", { 0, 0 }, SavedFrame::defaultSize },
        FirstSizeCase { "NegativeWorkArea", { -1, 700 }, SavedFrame::defaultSize }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

namespace {

struct FitCase {
    const char* name;
    SavedFrame::Restored restored;
    SavedFrame::Area area;
    SavedFrame::Restored expected;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SavedFrameFitting : public ::testing::TestWithParam<FitCase> { };

TEST_P(SavedFrameFitting, BringsTheFrameInsideItsMonitorsWorkArea)
{
    const auto fitted = SavedFrame::fitted(GetParam().restored, GetParam().area);
    // The two parts are compared separately because either may be missing, and a missing part has
    // to stay missing.
    EXPECT_EQ(fitted.size, GetParam().expected.size);
    EXPECT_EQ(fitted.position, GetParam().expected.position);
}

// The work area begins 27 pixels down and ends at 27 + 873 = 900. The one below begins at x =
// 1920, so a position has to be fitted against the area's own origin and not against zero.
constexpr SavedFrame::Area laptop { 0, 27, 1600, 873 };
constexpr SavedFrame::Area right { 1920, 0, 1280, 1000 };
constexpr Frame big { 0, 0, 1280, 860 };

// The size is cut to the area first, then the position is moved just far enough for the whole
// frame to fit. On the laptop, 3000, 200 with 1280 by 860 becomes 1600 - 1280 = 320 and 900 - 860
// = 40. A frame larger than the area ends up at the area's origin. Only the position part is
// moved: with the tiny area the size part keeps its 40, 60. An area of zero size leaves everything
// as it was.
INSTANTIATE_TEST_SUITE_P(Table, SavedFrameFitting,
    ::testing::Values(FitCase { "InsideStaysAsItIs", { usual, usual }, laptop, { usual, Frame { 40, 60, 900, 700 } } },
        // Saved on a wider screen, far to the right of this one.
        FitCase { "OffTheRightEdgeComesBack", { big, Frame { 3000, 200, 1280, 860 } }, laptop, { big, Frame { 320, 40, 1280, 860 } } },
        // A window beside one near the bottom of a 1000 px screen.
        FitCase {
            "BelowTheBottomMovesUp", { big, Frame { 24, 155, 1280, 860 } }, { 0, 27, 1600, 973 }, { big, Frame { 24, 140, 1280, 860 } } },
        FitCase { "AboveAndLeftMovesIn", { usual, Frame { -300, -50, 900, 700 } }, laptop, { usual, Frame { 0, 27, 900, 700 } } },
        FitCase { "LargerThanTheAreaShrinksToIt", { Frame { 0, 0, 2400, 1400 }, Frame { 100, 100, 2400, 1400 } }, laptop,
            { Frame { 0, 0, 1600, 873 }, Frame { 0, 27, 1600, 873 } } },
        FitCase { "ASecondMonitorsAreaIsItsOwn", { big, Frame { 3000, 500, 1280, 860 } }, right, { big, Frame { 1920, 140, 1280, 860 } } },
        FitCase { "SizeOnlyWhereWindowsCannotBePlaced", { Frame { 0, 0, 2400, 1400 }, std::nullopt }, laptop,
            { Frame { 0, 0, 1600, 873 }, std::nullopt } },
        FitCase { "PlaceOnlyUsesItsOwnSize", { std::nullopt, Frame { 1500, 800, 900, 700 } }, laptop,
            { std::nullopt, Frame { 700, 200, 900, 700 } } },
        FitCase { "ATinyAreaIsTakenWhole", { usual, usual }, { 0, 0, 400, 300 }, { Frame { 40, 60, 400, 300 }, Frame { 0, 0, 400, 300 } } },
        FitCase { "UnknownAreaChangesNothing", { big, Frame { 3000, 200, 1280, 860 } }, { 0, 0, 0, 0 },
            { big, Frame { 3000, 200, 1280, 860 } } }),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
