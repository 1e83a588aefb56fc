/*
 * Checks the two-way mapping between positions 0 to 5 and the ids with raw values 20000 to 20005
 * (position 3 is 20003), and that a position or id outside it gives the empty id instead of a
 * wrong position.
 */
#include "BattleRecord/CBatPositionId.h"

#include <gtest/gtest.h>

namespace {

TEST(CBatPositionIdTest, OnlyPositionsZeroToFiveHaveAnIdAndAnyOtherIdBecomesEmpty) {
    for (int position = 0; position < 6; ++position) {
        const CBatPositionId id(position);
        EXPECT_EQ(id.GetRaw(), 20000u + position);
        EXPECT_EQ(id.GetPosition(), position);
        EXPECT_TRUE(CBatPositionId::IsPositionId(id));
        EXPECT_EQ(CBatPositionId(static_cast<const CNorvastID&>(id)), id);
    }
    // The range has to be checked on the position itself: 20000 is a good raw id but no position,
    // and -20000 added to the base would give 0.
    for (int position : {-1, 6, 7, 20000, -20000})
        EXPECT_TRUE(CBatPositionId(position).IsEmpty()) << position;

    EXPECT_EQ(CBatPositionId(CNorvastID::FromRaw(20003)).GetPosition(), 3);
    // Near misses: the counters either side, the same counter under another type, the empty and
    // the invalid id.
    const CNorvastID others[] = {CNorvastID::FromRaw(19999),
                                 CNorvastID::FromRaw(20006),
                                 CNorvastID::FromParts(2, 143, 36, 20001),
                                 CNorvastID::FromParts(1, 0, 0, 20001),
                                 CNorvastID(),
                                 CNorvastID::MakeInvalid()};
    for (const CNorvastID& other : others) {
        EXPECT_FALSE(CBatPositionId::IsPositionId(other)) << other.GetRaw();
        EXPECT_TRUE(CBatPositionId(other).IsEmpty()) << other.GetRaw();
    }
}

} // namespace
