#include "core/browser/PageDialogLimit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvala;
using namespace std::chrono_literals;

namespace {

using Reaction = PageDialogLimit::Reaction;

// One step of a page's life: a dialog asked for at a time (in milliseconds
// from the start), with the reaction it must meet, answered some time later
// with or without the offer ticked; or a new page, or a silencing.
struct Step {
    enum Kind { Dialog, PageLoaded, Silence } kind = Dialog;
    int at = 0;
    Reaction expected = Reaction::Show;
    int answeredAfter = 0;
    bool ticked = false;
};

Step dialog(int at, Reaction expected, int answeredAfter = 100, bool ticked = false)
{
    return { Step::Dialog, at, expected, answeredAfter, ticked };
}

Step pageLoaded()
{
    return { Step::PageLoaded };
}

Step silence()
{
    return { Step::Silence };
}

TEST(PageDialogLimit, ASecondDialogInAShortTimeOffersToStopAndTheOfferHoldsUntilTheNextPage)
{
    struct Row {
        const char* label;
        std::vector<Step> steps;
    };
    for (const Row& row : std::initializer_list<Row> {
             { "TheFirstDialogIsPlain", { dialog(0, Reaction::Show) } },
             { "OneRightAfterTheLastOffersToStop",
                 { dialog(0, Reaction::Show), dialog(200, Reaction::ShowWithStopOffer), dialog(400, Reaction::ShowWithStopOffer) } },
             // The time runs from the end of the last dialog, however long the user read it.
             { "ALongReadDialogStillCountsFromItsEnd", { dialog(0, Reaction::Show, 60000), dialog(61000, Reaction::ShowWithStopOffer) } },
             { "JustBeforeTheShortTimeEnds", { dialog(0, Reaction::Show, 0), dialog(2999, Reaction::ShowWithStopOffer) } },
             { "OnceTheShortTimeHasPassedPlainAgain", { dialog(0, Reaction::Show, 0), dialog(3000, Reaction::Show) } },
             { "TickedTheRestAnswerAtOnce",
                 { dialog(0, Reaction::Show), dialog(150, Reaction::ShowWithStopOffer, 100, true), dialog(300, Reaction::AnswerAtOnce),
                     dialog(90000, Reaction::AnswerAtOnce) } },
             { "ANewPageStartsAfresh",
                 { dialog(0, Reaction::Show), dialog(150, Reaction::ShowWithStopOffer, 100, true), pageLoaded(),
                     dialog(300, Reaction::Show), dialog(500, Reaction::ShowWithStopOffer) } },
             { "SilencedAsTheWindowClosesAnswersAtOnce", { dialog(0, Reaction::Show), silence(), dialog(5000, Reaction::AnswerAtOnce) } },
             { "ANewPageEndsASilence", { silence(), pageLoaded(), dialog(0, Reaction::Show) } },
         }) {
        PageDialogLimit limit;
        const auto start = PageDialogLimit::Clock::time_point {} + 1h;
        int index = 0;
        for (const Step& step : row.steps) {
            ++index;
            switch (step.kind) {
            case Step::PageLoaded:
                limit.pageLoaded();
                continue;
            case Step::Silence:
                limit.silence();
                continue;
            case Step::Dialog:
                break;
            }
            const auto asked = start + std::chrono::milliseconds(step.at);
            EXPECT_EQ(limit.requested(asked), step.expected) << row.label << ", step " << index;
            if (step.expected != Reaction::AnswerAtOnce)
                limit.answered(asked + std::chrono::milliseconds(step.answeredAfter), step.ticked);
        }
    }
}

} // namespace
