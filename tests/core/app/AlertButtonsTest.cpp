/*
 * Checks alertButtonOrder for zero to four buttons: index 0, the default, comes last in the
 * returned order, so three buttons give 1, 2, 0.
 */
#include "core/app/Desktop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AlertButtons, TheDefaultStandsRightmostAndTheOthersToItsLeftInTheirOrder)
{
    struct Case {
        std::size_t count;
        std::vector<std::size_t> order;
    };
    for (const Case& c : { Case { 0, {} }, Case { 1, { 0 } }, Case { 2, { 1, 0 } }, Case { 3, { 1, 2, 0 } }, Case { 4, { 1, 2, 3, 0 } } })
        EXPECT_EQ(corvala::alertButtonOrder(c.count), c.order) << c.count << " buttons";
}

} // namespace
