// The healing attack: which allies it may target (wounded ones, and through the second attack those a
// cure or a revival would serve), its targets by reach, and the real gain it records.
#include "BatDamageFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackHeal.h"
#include "BattleRecord/CBatActionResult.h"
#include "ScenLib/CNorUnit.h"
#include "TestSupport/KyTestCaseName.h"

#include <tuple>
#include <vector>

using namespace batdamagetest;

namespace {

// Builds each healing action through the factory and checks it on a live battle in two ways. The
// table test crosses healer types with ally conditions and asks only whether one target is valid;
// the other test lets a plain healer gather its targets, then applies hits and compares recorded
// gains with the hit points. Both add every unit before StartBattle and wound or mark them after
// it.
class CBatAttackHealTest : public BatDamageTest {};

// The ally's condition, and whether each healer may target it.
struct HealCondition {
    const char* name;
    // Applied once the battle has started; 0 skips the change, and -kFighterHp takes the fighter
    // down to 0.
    int hpChange;
    std::vector<int> statuses;
    // The only difference between the last row and the counted death, and enough to turn the
    // reviving healer's answer from true to false.
    bool revived;
    // Valid for the plain healer, the one that also cures, the one that also revives.
    bool plain, cure, revive;
};
const HealCondition kHealConditions[] = {
    {"wounded", -10, {}, false, true, true, true},
    {"unhurt", 0, {}, false, false, false, false},
    {"unhurt, poisoned", 0, {kStatusPoisoned}, false, false, true, false},
    {"unhurt, frostbitten", 0, {kStatusFrostbitten}, false, false, true, false},
    {"unhurt, paralysed", 0, {kStatusParalyzed}, false, false, true, false},
    {"unhurt, petrified", 0, {kStatusPetrified}, false, false, true, false},
    {"unhurt, transformed by another", 0, {kStatusTransformedByOther}, false, false, true, false},
    {"dead, its death counted", -kFighterHp, {kStatusDead, kStatusDeathCounted}, false, false, false, true},
    {"dead, its death not counted yet", -kFighterHp, {kStatusDead}, false, false, false, false},
    {"dead, revived once already",
     -kFighterHp,
     {kStatusDead, kStatusDeathCounted},
     true,
     false,
     false,
     false},
};
struct HealHealer {
    const char* name;
    const char* type;
    // Selects the column of HealCondition that holds this healer's expected answer. For the
    // counted death, the cure healer reads cure, false, and the revive healer reads revive, true.
    bool HealCondition::*valid;
};
const HealHealer kHealHealers[] = {{"plain", kHealer, &HealCondition::plain},
                                   {"cure", kCureHealer, &HealCondition::cure},
                                   {"revive", kReviveHealer, &HealCondition::revive}};
class CBatAttackHealTargetTest : public CBatAttackHealTest,
                                 public testing::WithParamInterface<std::tuple<HealHealer, HealCondition>> {};

TEST_P(CBatAttackHealTargetTest, TargetsByTheHealersSecondAttack) {
    const auto& [healer, c] = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, healer.type, 1);
    const CNorvastID ally = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    if (c.hpChange != 0) ChangeHp(ally, c.hpChange);
    // Wounded like a valid ally, so a refusal can't be put down to full health.
    ChangeHp(enemy, -10);
    for (int status : c.statuses)
        m_battle.SetStatus(ally, status, true);
    m_battle.SetRevived(ally, c.revived);
    // The actor's id goes in twice, as the acting unit and as the source of the attack, where an
    // item action passes its item.
    const auto action = CreateBatAttack(m_map.get(), kBatActionAttack, m_battle, actor, actor, 1, false);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsHeal(m_battle));
    EXPECT_EQ(action->IsValidTarget(m_map.get(), m_battle, ally), c.*healer.valid);
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, enemy));
}
// Three healers by ten conditions give 30 cases.
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackHealTargetTest,
                         testing::Combine(testing::ValuesIn(kHealHealers),
                                          testing::ValuesIn(kHealConditions)),
                         kytest::CaseName());

TEST_F(CBatAttackHealTest, FillsTheAlliesItCanServeAndRecordsTheRealGain) {
    const CNorvastID actor = AddUnit(m_attackers, kHealer, 1);
    const CNorvastID scratched = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID unhurt = AddUnit(m_attackers, kFighter, 3);
    const CNorvastID hurt = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID dead = AddUnit(m_attackers, kFighter, 5);
    AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    ChangeHp(scratched, -10);
    ChangeHp(hurt, -60);
    ChangeHp(dead, -kFighterHp);
    MarkDeadIfKilled(m_map.get(), m_battle, dead);
    ChangeHp(actor, -5);

    const auto action = CreateBatAttack(m_map.get(), kBatActionAttack, m_battle, actor, actor, 1, false);
    ASSERT_NE(action, nullptr);
    CNorvastID group;
    EXPECT_EQ(action->GetTargetGroupId(m_battle, group), m_attackers);
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_battle, targets);
    // Targets are places in the group, not unit ids: 0 is scratched, 1 the healer and 4 hurt,
    // while unhurt at 3 and dead at 5 stay out.
    EXPECT_EQ(targets, (CBatTargetList{0, 1, 4})); // the healer itself is wounded too
    (void)unhurt;

    CBatActionResult result;
    // The dead unit is hit although FillTargets left it out, to show that a plain heal applied
    // anyway neither raises it nor records a gain.
    for (const CNorvastID& target : {scratched, hurt, dead})
        action->OnHit(m_map.get(), m_battle, target, result);
    ASSERT_EQ(result.GetTargets().size(), 3u);
    // Only 10 hit points were lost, so the gain stops at the maximum; hurt, at 40, has room for
    // the full kHealAmount.
    EXPECT_EQ(result.GetTargets()[0].amount, 10);
    EXPECT_EQ(result.GetTargets()[1].amount, kHealAmount);
    EXPECT_EQ(result.GetTargets()[2].amount, 0);
    EXPECT_EQ(Hp(scratched), kFighterHp);
    EXPECT_EQ(Hp(hurt), 40 + kHealAmount);
    EXPECT_EQ(Hp(dead), 0);
    // The battle state's hit points must follow each heal too.
    for (const CNorvastID& unit : {scratched, hurt, dead})
        EXPECT_EQ(m_battle.GetUnitHp(unit), Hp(unit));
}

} // namespace
