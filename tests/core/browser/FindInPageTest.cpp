/*
 * Drives the find-in-page match counter through scripted steps and compares its label after each
 * one. A search clears the place and shows nothing until a count or a not-found arrives; from then
 * on next and previous move the place and wrap at both ends. Further tests read the place, total
 * and text directly and map the field's keys to actions.
 */
#include "core/browser/FindInPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala::FindInPage;

namespace {

// One step of what the engine and the user do, and the label after it.
struct Step {
    // Counted is the one step that reads the count below; the helpers pass 0 for the others.
    enum class Op { Search, Counted, NotFound, Next, Previous, Reset } op;
    unsigned count = 0;
    std::string expected;
};

// With no argument it expects an empty label, which also holds for a search that follows an
// already counted one.
Step search(std::string expected = {})
{
    return { Step::Op::Search, 0, std::move(expected) };
}
Step counted(unsigned count, std::string expected)
{
    return { Step::Op::Counted, count, std::move(expected) };
}
Step notFound(std::string expected)
{
    return { Step::Op::NotFound, 0, std::move(expected) };
}
Step next(std::string expected)
{
    return { Step::Op::Next, 0, std::move(expected) };
}
Step previous(std::string expected)
{
    return { Step::Op::Previous, 0, std::move(expected) };
}
Step reset(std::string expected)
{
    return { Step::Op::Reset, 0, std::move(expected) };
}

struct SequenceCase {
    const char* name;
    std::string text;
    std::vector<Step> steps;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindSequence : public ::testing::TestWithParam<SequenceCase> { };

TEST_P(FindSequence, LabelsEachStep)
{
    const SequenceCase& c = GetParam();
    Matches matches;
    // Steps build on each other, so checking inside the loop shows a wrong move at its own step
    // and not just in the last label.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        switch (step.op) {
        case Step::Op::Search:
            matches.search(c.text);
            break;
        case Step::Op::Counted:
            matches.counted(step.count);
            break;
        case Step::Op::NotFound:
            matches.notFound();
            break;
        case Step::Op::Next:
            matches.next();
            break;
        case Step::Op::Previous:
            matches.previous();
            break;
        case Step::Op::Reset:
            matches.reset();
            break;
        }
        EXPECT_EQ(matches.label(), step.expected) << "step " << i;
    }
}

// From "3 of 3" next gives 1, and from "1 of 3" previous gives 3. A next before the count does not
// move the place, so a count of 2 still starts at 1. Above maximumCount there is no place and
// moving changes nothing; ~0u, the largest unsigned value, is read as such a count too.
INSTANTIATE_TEST_SUITE_P(Table, FindSequence,
    ::testing::Values(SequenceCase { "NextWrapsFromTheLastToTheFirst", "apple",
                          { search(), counted(3, "1 of 3"), next("2 of 3"), next("3 of 3"), next("1 of 3"), next("2 of 3") } },
        SequenceCase { "PreviousWrapsFromTheFirstToTheLast", "apple",
            { search(), counted(3, "1 of 3"), previous("3 of 3"), previous("2 of 3"), previous("1 of 3"), previous("3 of 3") } },
        SequenceCase { "OneMatchStaysTheOne", "apple", { search(), counted(1, "1 of 1"), next("1 of 1"), previous("1 of 1") } },
        SequenceCase { "NoMatchesByCount", "zzz", { search(), counted(0, "No matches"), next("No matches"), previous("No matches") } },
        SequenceCase { "NoMatchesByTheFind", "zzz", { search(), notFound("No matches"), counted(0, "No matches") } },
        SequenceCase { "NothingIsShownUntilTheCountArrives", "apple", { search(), next(""), counted(2, "1 of 2") } },
        SequenceCase { "ANewSearchStartsAgainAtTheFirst", "apple",
            { search(), counted(5, "1 of 5"), next("2 of 5"), next("3 of 5"), search(""), counted(4, "1 of 4") } },
        SequenceCase { "AnEmptyFieldShowsNothing", "", { search(), counted(3, ""), notFound(""), next("") } },
        SequenceCase {
            "ALoadForgetsTheMatches", "apple", { search(), counted(3, "1 of 3"), next("2 of 3"), reset(""), counted(2, "1 of 2") } },
        SequenceCase { "MoreThanAreCountedShowNoPlace", "e",
            { search(), counted(maximumCount + 1, "More than 1000 matches"), next("More than 1000 matches"),
                previous("More than 1000 matches") } },
        SequenceCase { "TheEnginesCountAsAllOnesIsMoreThanCounted", "e", { search(), counted(~0u, "More than 1000 matches") } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FindMatches, CurrentFollowsTheLabelAndTheTextIsKept)
{
    Matches matches;
    EXPECT_EQ(matches.current(), std::nullopt);
    matches.search("Apple");
    EXPECT_EQ(matches.text(), "Apple");
    EXPECT_EQ(matches.current(), std::nullopt) << "before the count";
    matches.counted(4);
    EXPECT_EQ(matches.current(), 1u);
    EXPECT_EQ(matches.total(), 4u);
    // Wraps backwards from 1 to 4, which sets up the smaller count below.
    matches.previous();
    EXPECT_EQ(matches.current(), 4u);
    // A new count without a new search keeps the place but caps it at the count: 4 becomes 2. A
    // new search would start at 1 again.
    matches.counted(2);
    EXPECT_EQ(matches.current(), 2u) << "a smaller count keeps the place within it";
    // Zero matches give no place at all instead of a place 0.
    matches.counted(0);
    EXPECT_EQ(matches.current(), std::nullopt);
    matches.reset();
    EXPECT_EQ(matches.text(), "Apple") << "the text stays for the next search";
}

struct KeyCase {
    FieldKey key;
    bool shift;
    FieldAction expected;
};

TEST(FindField, ReturnGoesForwardShiftReturnBackAndEscapeCloses)
{
    // Shift changes the action for Return alone; Escape closes and other keys do nothing either
    // way.
    const KeyCase cases[] = {
        { FieldKey::Return, false, FieldAction::Next },
        { FieldKey::Return, true, FieldAction::Previous },
        { FieldKey::Escape, false, FieldAction::Close },
        { FieldKey::Escape, true, FieldAction::Close },
        { FieldKey::Other, false, FieldAction::None },
        { FieldKey::Other, true, FieldAction::None },
    };
    for (const auto& c : cases)
        EXPECT_EQ(actionForKey(c.key, c.shift), c.expected) << static_cast<int>(c.key) << " shift " << c.shift;
}

} // namespace
