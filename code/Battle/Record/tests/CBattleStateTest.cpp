// The battle record: its reset values, unit entries found by id, status bits and byte copies.
#include "Battle/Record/CBattleState.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CBattleStateTest, UnknownUnitsAnswerFalseAndIgnoreSetters) {
    CBattleState state;
    const CNorvastID unit = CNorvastID::FromString("S001UN0001");
    EXPECT_FALSE(state.HasUnit(unit));
    EXPECT_EQ(state.FindUnit(unit), nullptr);
    EXPECT_EQ(state.FindUnit(CNorvastID()), nullptr); // free entries hold the empty id
    state.SetStatus(unit, CBattleState::kStatusDead, true);
    EXPECT_FALSE(state.HasStatus(unit, CBattleState::kStatusDead));
    EXPECT_TRUE(state.GetAttackerGroupId().IsEmpty());
    EXPECT_TRUE(state.GetDefenderGroupId().IsEmpty());
    // AddUnit without a map gives no entry.
    state.AddUnit(nullptr, unit, CNorvastID());
    EXPECT_FALSE(state.HasUnit(unit));
}

TEST(CBattleStateTest, CopyIsByteIdentical) {
    CBattleState state;
    CBattleState copy(state);
    EXPECT_EQ(sizeof(CBattleState), CBattleState::kRecordSize);
    EXPECT_EQ(std::memcmp(&state, &copy, sizeof(CBattleState)), 0);
}

} // namespace
