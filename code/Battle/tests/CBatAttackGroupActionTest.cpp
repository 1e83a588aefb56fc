// The end-of-battle actions: the experience pass with its two bonuses, the cap at the next level, the
// units that earn nothing and a leader kind that never grows; the battle counter of a stack.
#include "BatDamageFixture.h"

#include "Battle/CBatAttackGroupAction.h"
#include "BattleRecord/CBatActionResult.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"

using namespace batdamagetest;

namespace {

// Runs the end-of-battle actions on small stacks and compares two records of a unit's experience:
// the total on the map's unit and the gain counted in the battle state. A test places its units
// first, starts the battle, then writes the counters and statuses that the pass reads. The counter
// is both input and output, since the pass overwrites it with what the unit really received.
// DistributeExperience is called for one side, while one OnHit of CBatAttackGroupUpgrade covers
// both. The battle count test leaves experience aside and follows a number kept on the stack
// itself.
class CBatAttackGroupActionTest : public BatDamageTest {
protected:
    int Xp(const CNorvastID& unit) const { return GetUnit(m_map.get(), unit)->GetExperience(); }
    // The threshold comes from the unit's type, so units of one type at the same level share it.
    // The unit must be on the map and its type must answer the soldier query, as the result is
    // used directly.
    int XpNext(const CNorvastID& unit) const {
        return QueryIUsSoldier(GetUnit(m_map.get(), unit)->GetType())->GetXpNext();
    }
};

struct GroupBonusCase {
    const char* name;
    const char* leader;
    bool human;
    // Holds the address of the static level object, which is read only when the test body
    // dereferences it, not while this table is being initialised.
    const LDifficultyLevel* difficulty;
    // Expected both as the unit's total and as the battle's counter, which agree only because the
    // unit starts with no experience.
    int expected;
};
const GroupBonusCase kGroupBonusCases[] = {
    {"weapon master, human on easy: 10, 12, 14", kMasterLeader, true, &LDifficultyLevel::L_EASY, 14},
    {"weapon master only", kMasterLeader, false, &LDifficultyLevel::L_EASY, 12},
    {"human on easy only", kPlainLeader, true, &LDifficultyLevel::L_EASY, 12},
    {"human on average", kPlainLeader, true, &LDifficultyLevel::L_AVERAGE, 10},
};
class CBatAttackGroupBonusTest : public CBatAttackGroupActionTest,
                                 public testing::WithParamInterface<GroupBonusCase> {};

TEST_P(CBatAttackGroupBonusTest, WeaponMasterAndEasyRaiseTheExperienceInTurn) {
    const GroupBonusCase& c = GetParam();
    // Replaces the fixture's attackers, so the unit, the owner and the battle have to be set up
    // after it.
    m_attackers = NewStack(c.leader);
    const CNorvastID unit = AddUnit(m_attackers, kFighter, 0);
    OwnAttackers(c.human, *c.difficulty);
    StartBattle();
    m_battle.SetUnitXp(unit, 10);
    // 14 is the largest expected value; a lower threshold would let the level cap hide a bonus.
    ASSERT_GT(XpNext(unit), 14);
    CBatActionResult result;
    DistributeExperience(m_map.get(), m_battle, m_attackers, result);
    EXPECT_EQ(Xp(unit), c.expected);
    EXPECT_EQ(m_battle.GetUnitXp(unit), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackGroupBonusTest, testing::ValuesIn(kGroupBonusCases),
                         kytest::CaseName());

TEST_F(CBatAttackGroupActionTest, ExperienceStopsAtTheNextLevelAndSkipsTheFallen) {
    const CNorvastID fresh = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID veteran = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID dead = AddUnit(m_attackers, kFighter, 1);
    const CNorvastID keptOut = AddUnit(m_attackers, kFighter, 3);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    // Death is entered twice, as lost hit points on the map and as a status in the battle state.
    ChangeHp(dead, -kFighterHp);
    m_battle.SetStatus(dead, CBattleState::kStatusDead, true);
    m_battle.SetStatus(keptOut, CBattleState::kStatusKeptOut, true);
    const int next = XpNext(veteran);
    ASSERT_GT(next, 3);
    // Leaves the veteran 3 points short of its next level, so the 50 counted for it below must be
    // cut.
    ASSERT_TRUE(VisitorChangeUnitXP(veteran, next - 3, m_map.get(), kVisitorApply));
    for (const CNorvastID& unit : {fresh, veteran, dead, keptOut, enemy})
        m_battle.SetUnitXp(unit, 0);
    m_battle.SetUnitXp(veteran, 50);
    m_battle.SetUnitXp(dead, 20);
    m_battle.SetUnitXp(keptOut, 20);
    m_battle.SetUnitXp(enemy, 7);

    // Built for the attackers and applied to them, yet the enemy's 7 points further down are paid
    // by this same call.
    CBatAttackGroupUpgrade upgrade(m_attackers);
    CBatActionResult result;
    upgrade.OnHit(m_map.get(), m_battle, m_attackers, result);
    // Nothing gained still counts 1.
    EXPECT_EQ(Xp(fresh), 1);
    EXPECT_EQ(m_battle.GetUnitXp(fresh), 1);
    // The veteran gets what reaches its next level (or one point short where it cannot grow), and
    // the battle keeps what it really got.
    EXPECT_GE(Xp(veteran), next - 1);
    EXPECT_LE(Xp(veteran), next);
    // The counter must equal the real growth: 3 if the veteran reached the threshold, 2 if it
    // stopped one point short, never the 50 put in.
    EXPECT_EQ(m_battle.GetUnitXp(veteran), Xp(veteran) - (next - 3));
    EXPECT_LE(m_battle.GetUnitXp(veteran), 3);
    for (const CNorvastID& unit : {dead, keptOut}) {
        EXPECT_EQ(Xp(unit), 0);
        // The 20 counted for each of them is wiped, not merely left unpaid.
        EXPECT_EQ(m_battle.GetUnitXp(unit), 0);
    }
    // The defenders' pass ran too.
    EXPECT_EQ(Xp(enemy), 7);
}

struct GroupEarnsNothingCase {
    const char* name;
    // Tested with >= 0 below, so a status numbered 0 would still be set.
    int status; // -1: none
    int gained;
};
const GroupEarnsNothingCase kGroupEarnsNothingCases[] = {
    {"in the battle to its end", -1, 20},
    {"dead", CBattleState::kStatusDead, 0},
    {"kept out", CBattleState::kStatusKeptOut, 0},
    {"summoned", CBattleState::kStatusSummoned, 0},
    {"unsummoned", CBattleState::kStatusUnsummoned, 0},
};
class CBatAttackGroupEarnsNothingTest : public CBatAttackGroupActionTest,
                                        public testing::WithParamInterface<GroupEarnsNothingCase> {};

// Of the units of a side, the dead, the kept out, the summoned and the unsummoned earn nothing from
// the pass, whatever the battle counted for them; a unit that fought gets what it gained.
TEST_P(CBatAttackGroupEarnsNothingTest, OnlyUnitsThatFoughtToTheEndEarnExperience) {
    const GroupEarnsNothingCase& c = GetParam();
    const CNorvastID unit = AddUnit(m_attackers, kFighter, 0);
    StartBattle();
    if (c.status >= 0) m_battle.SetStatus(unit, c.status, true);
    m_battle.SetUnitXp(unit, 20);
    // Keeps the gain of 20 under the level cap, so a smaller result can only come from the unit's
    // status.
    ASSERT_GT(XpNext(unit), 20);
    const int before = Xp(unit);
    CBatActionResult result;
    DistributeExperience(m_map.get(), m_battle, m_attackers, result);
    EXPECT_EQ(Xp(unit), before + c.gained);
    EXPECT_EQ(m_battle.GetUnitXp(unit), c.gained);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackGroupEarnsNothingTest, testing::ValuesIn(kGroupEarnsNothingCases),
                         kytest::CaseName());

struct GroupNeverGrowsCase {
    const char* name;
    const char* leader;
};
const GroupNeverGrowsCase kGroupNeverGrowsCases[] = {{"noble", kNobleLeader}, {"summon", kSummonLeader}};
class CBatAttackGroupNeverGrowsTest : public CBatAttackGroupActionTest,
                                      public testing::WithParamInterface<GroupNeverGrowsCase> {};

TEST_P(CBatAttackGroupNeverGrowsTest, AStackLedByAKindThatNeverGrowsGainsNothing) {
    const char* leader = GetParam().leader;
    m_attackers = NewStack(leader);
    ASSERT_FALSE(m_attackers.IsEmpty());
    const CNorvastID unit = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    // A human owner on easy would raise 10 to 12 for an ordinary leader, so the zeros below show
    // that the leader's kind overrides the bonus.
    OwnAttackers(true, LDifficultyLevel::L_EASY);
    StartBattle();
    // The leader is a unit with its own counter, and is checked along with the unit it leads.
    const CNorvastID chief = GetStack(m_map.get(), m_attackers)->GetLeader();
    for (const CNorvastID& id : {unit, chief, enemy})
        m_battle.SetUnitXp(id, 10);
    // Built for the defenders this time, and the attackers' counters are still brought to 0 by the
    // one call.
    CBatAttackGroupUpgrade upgrade(m_defenders);
    CBatActionResult result;
    upgrade.OnHit(m_map.get(), m_battle, m_defenders, result);
    for (const CNorvastID& id : {unit, chief}) {
        EXPECT_EQ(Xp(id), 0);
        EXPECT_EQ(m_battle.GetUnitXp(id), 0);
    }
    // The other side's pass is not touched by it.
    EXPECT_EQ(Xp(enemy), 10);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackGroupNeverGrowsTest, testing::ValuesIn(kGroupNeverGrowsCases),
                         kytest::CaseName());

TEST_F(CBatAttackGroupActionTest, BattleCountCountsStacksOnly) {
    StartBattle();
    const int before = GetStack(m_map.get(), m_defenders)->GetBattleCount();
    CBatAttackGroupBattleCount count(m_defenders);
    CNorvastID group;
    // The action reports the group it was constructed with; the same id is then passed to OnHit by
    // hand.
    EXPECT_EQ(count.GetTargetGroupId(m_battle, group), m_defenders);
    EXPECT_TRUE(count.IsValidTarget(m_map.get(), m_battle, m_defenders));
    CBatActionResult result;
    count.OnHit(m_map.get(), m_battle, m_defenders, result);
    EXPECT_EQ(GetStack(m_map.get(), m_defenders)->GetBattleCount(), before + 1);
    // A unit id is no stack: nothing happens.
    const CNorvastID leader = GetStack(m_map.get(), m_defenders)->GetLeader();
    // The action still belongs to the defenders here, so the unchanged count shows that OnHit goes
    // by the id it is given, not by the stored group.
    count.OnHit(m_map.get(), m_battle, leader, result);
    EXPECT_EQ(GetStack(m_map.get(), m_defenders)->GetBattleCount(), before + 1);
}

} // namespace
