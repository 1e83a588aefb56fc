// The helping actions in the round flow: a revival waits for the death to be counted and comes once
// a battle; a cure leaves a paralysis pending and the next turn start ends it.
#include "BattleFlowFixture.h"

#include "Battle/CBatAttackBase.h"

#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

namespace battletest {
namespace batreviveflow {

// A small unit whose first attack is the sample's cure (initiative 20, any place of its group).
constexpr const char kCurer[] = "G000UU0096";
// The same with the sample's revival, and a plain fighter of 75 hit points.
constexpr const char kReviver[] = "G000UU0097";
constexpr const char kFighter75[] = "G000UU0098";

class BatReviveFlowTest : public BattleFlowTest {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        s_world->AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}},
                         {{"UNIT_ID", kCurer}, {"ATTACK_ID", "G000AA0011"}});
        s_world->AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}},
                         {{"UNIT_ID", kReviver}, {"ATTACK_ID", "G000AA0010"}});
        s_world->AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, {{"UNIT_ID", kFighter75}, {"HIT_POINT", "75"}});
        LoadWorld();
    }
};

TEST_F(BatReviveFlowTest, ARevivalWaitsForTheCountedDeathAndComesOnce) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const int leaderPlace = GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la);
    const CNorvastID reviver = AddUnit(a, kReviver, CNorUnitGroup::PartnerPosition(leaderPlace));
    const CNorvastID fallen = AddUnit(a, kFighter75, leaderPlace == 0 ? 2 : 0);
    ASSERT_FALSE(reviver.IsEmpty());
    ASSERT_FALSE(fallen.IsEmpty());
    Start(a, d);
    auto kill = [&](bool counted) {
        ASSERT_TRUE(VisitorChangeUnitHP(fallen, -UnitHp(fallen), m_map.get(), kVisitorApply));
        m_state.SetUnitHp(fallen, 0);
        MarkDeadIfKilled(m_map.get(), m_state, fallen);
        m_state.SetStatus(fallen, kStatusDeathCounted, counted);
    };
    kill(false);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(reviver, 2);
    m_state.QueueAppend(ld, 1);
    TurnStart();
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), reviver);

    // Not before the death is counted.
    Act(kBatActionAttack, fallen, reviver);
    EXPECT_TRUE(m_sender.results.empty());
    EXPECT_TRUE(m_state.HasStatus(fallen, kStatusDead));

    m_state.SetStatus(fallen, kStatusDeathCounted, true);
    Act(kBatActionAttack, fallen, reviver);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].attackClass, "L_REVIVE");
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].target, fallen);
    EXPECT_EQ(m_sender.results[0].targets[0].amount, 37);
    EXPECT_EQ(UnitHp(fallen), 37);
    EXPECT_EQ(m_state.GetUnitHp(fallen), 37);
    EXPECT_FALSE(m_state.HasStatus(fallen, kStatusDeathCounted));
    EXPECT_FALSE(m_state.HasStatus(fallen, kStatusDead));

    // Dead and counted again: no second revival in this battle.
    kill(true);
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), reviver);
    Act(kBatActionAttack, fallen, reviver);
    EXPECT_EQ(m_sender.results.size(), 1u);
    EXPECT_TRUE(m_state.HasStatus(fallen, kStatusDead));
    EXPECT_TRUE(m_script.draws.empty());
}

TEST_F(BatReviveFlowTest, ACureEndsAParalysisAtTheNextTurnStart) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const int leaderPlace = GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la);
    const CNorvastID curer = AddUnit(a, kCurer, CNorUnitGroup::PartnerPosition(leaderPlace));
    ASSERT_FALSE(curer.IsEmpty());
    Start(a, d);
    // A lasting paralysis by the defender, which would not end at the defender's turn by itself.
    m_state.SetStatus(la, kStatusParalyzed, true);
    m_state.SetStatus(la, kStatusDisableLasting, true);
    m_state.SetDisablerId(la, ld);
    m_state.SetDisableRound(la, 1);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(curer, 1);
    m_state.QueueAppend(ld, 1);

    TurnStart();
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), curer);
    Act(kBatActionAttack, la, curer);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].actor, curer);
    EXPECT_EQ(m_sender.results[0].attackClass, "L_CURE");
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].target, la);
    // Nothing ends at once: the cure is pending.
    EXPECT_TRUE(m_state.HasStatus(la, kStatusParalyzed));
    EXPECT_TRUE(m_state.HasStatus(la, kStatusCurePending));

    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), ld);
    TurnStart();
    EXPECT_FALSE(m_state.HasStatus(la, kStatusParalyzed));
    EXPECT_FALSE(m_state.HasStatus(la, kStatusDisableLasting));
    EXPECT_FALSE(m_state.HasStatus(la, kStatusCurePending));
    ASSERT_EQ(m_sender.results.size(), 2u);
    EXPECT_EQ(m_sender.results[1].code, kBatResultParalysisEnded);
    EXPECT_EQ(m_sender.results[1].actor, la);
    EXPECT_TRUE(m_script.draws.empty());
}

} // namespace batreviveflow
} // namespace battletest
