// The hit-point actions on a small battle with scripted draws: the damage after armour and the real
// loss, death, the drain of a damage attack's modifier, drain and its half, the spread of a drain
// overflow over the actor's group, resisted targets and the doubled bonus of a human side on easy.
#include "BatDamageFixture.h"

#include "Battle/CBatAttackDamage.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBatPositionId.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/UnitGroupHolders.h"
#include "TestSupport/KyTestCaseName.h"

#include <algorithm>

#include <memory>
#include <string>

using namespace batdamagetest;

namespace {

// Sends single hits through the damage, drain and drain overflow actions and compares the reported
// entries with the hit points left on the map and in the battle state. Tests add their units, call
// StartBattle, and only then wound units through ChangeHp, so the battle starts with healthy
// units. Hit replaces the random draws with a fixed list, which makes each loss an exact number.
// Entry builds the expected report lines, and ExpectRecordAgrees checks that the two records of a
// unit's health have not drifted apart.
class CBatAttackDamageTest : public BatDamageTest {
protected:
    std::unique_ptr<CBatAttackHitPoints> Make(const LAttackClass& attackClass, const CNorvastID& actor,
                                              const IAttack* attack) {
        // Only the two drain classes are picked out; any other class becomes a plain damage
        // action. The attack is handed over as a bare pointer, so callers declare it before the
        // action and it outlives it.
        if (attackClass == LAttackClass::L_DRAIN)
            return std::make_unique<CBatAttackDrain>(actor, actor, 1, attack);
        if (attackClass == LAttackClass::L_DRAIN_OVERFLOW)
            return std::make_unique<CBatAttackDrainOverflow>(actor, actor, 1, attack);
        return std::make_unique<CBatAttackDamage>(actor, actor, 1, attack);
    }
    // A hit with the draws scripted; every draw must be used.
    CBatActionResult Hit(IBatAttack& action, const CNorvastID& target, std::deque<uint32_t> draws) {
        // The script is declared before the scope that refers to it, so the scope is destroyed
        // first. An empty draw list stands for a hit that should need no random number.
        BatDamageScript script(std::move(draws));
        CBattleRandomScope scope(script);
        CBatActionResult result;
        action.OnHit(m_map.get(), m_battle, target, result);
        EXPECT_TRUE(script.Spent());
        return result;
    }
    CBatTargetResult Entry(const CNorvastID& unit, int amount) {
        CBatTargetResult entry;
        entry.target = unit;
        // The type is read from the unit on the map, so the unit must exist there when the
        // expected entry is built.
        entry.type = GetUnit(m_map.get(), unit)->GetTypeId();
        entry.amount = amount;
        return entry;
    }
    // The battle's hit points and death match the units'.
    void ExpectRecordAgrees(const CNorvastID& unit) {
        // Hit points are held by both the unit and the battle state; an action that updates just
        // one of them fails here. Dead must be set at exactly 0 hit points and clear above it.
        EXPECT_EQ(m_battle.GetUnitHp(unit), Hp(unit));
        EXPECT_EQ(m_battle.HasStatus(unit, CBattleState::kStatusDead), Hp(unit) == 0);
    }
};

TEST_F(CBatAttackDamageTest, DamageLessArmourTakesTheRealLoss) {
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    struct Case {
        const char* name;
        const char* type;
        int32_t place;
        int hpBefore;
        bool defending;
        uint32_t draw;
        // Hit points really lost, not the damage computed: a draw of 3 gives 53, but a target with
        // 20 left loses 20.
        int loss;
    };
    const Case cases[] = {
        {"50 + 0, no armour", kFighter, 0, 100, false, 0, 50},
        {"50 + 9, no armour", kFighter, 4, 100, false, 9, 59},
        {"55 less 50 percent (27)", kArmored, 1, 100, false, 5, 28},
        {"defending: 50 less 75 percent (37)", kArmored, 3, 100, true, 0, 13},
        {"20 hit points left: the loss is 20 and it dies", kFighter, 5, 20, false, 3, 20},
    };
    // The targets are added in a loop of their own because they must be in the group before
    // StartBattle; each row therefore uses a different place.
    CNorvastID targets[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
        targets[i] = AddUnit(m_defenders, cases[i].type, cases[i].place);
    StartBattle();
    const BatDamageFakeAttack attack(LAttackClass::L_DAMAGE, 50);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const CNorvastID target = targets[i];
        ASSERT_FALSE(target.IsEmpty());
        // ChangeHp takes a difference, so 20 hit points before the hit means a change of 20 - 100
        // = -80.
        ChangeHp(target, c.hpBefore - kFighterHp);
        m_battle.SetStatus(target, CBattleState::kStatusDefending, c.defending);
        // Gives the target turns to lose; without this the queue check below could not tell a
        // killed unit from a living one.
        m_battle.QueueAppend(target, 2);
        CBatAttackDamage action(actor, actor, 1, &attack);
        const CBatActionResult result = Hit(action, target, {c.draw});
        EXPECT_EQ(Hp(target), c.hpBefore - c.loss);
        ASSERT_EQ(result.GetTargets().size(), 1u);
        EXPECT_EQ(result.GetTargets()[0], Entry(target, c.loss));
        ExpectRecordAgrees(target);
        // A killed unit loses its turns at once; a living one keeps them.
        KyVector<CNorvastID> queued;
        m_battle.GetQueuedUnits(queued);
        const bool stillQueued = std::find(queued.begin(), queued.end(), target) != queued.end();
        EXPECT_EQ(stillQueued, Hp(target) > 0);
        // A plain damage attack without a drain modifier leaves the actor's hit points alone.
        EXPECT_EQ(Hp(actor), kFighterHp);
    }
}

struct DamageDrainCase {
    const char* name;
    // Held by address and read only in the test body, so building the table does not depend on the
    // LAttackClass objects having been constructed already.
    const LAttackClass* attackClass;
    int drainModifier;
    // Hit points the actor lacks before the hit, which is the upper limit of its gain: half of 40
    // is 20, but a wound of 10 takes only 10.
    int actorWound;
    int targetHp;
    int loss;
    // Kept apart from gain because an entry with amount 0 differs from no entry: an unhurt actor
    // with a drain of 7 is still reported.
    bool actorRecorded;
    int gain;
};
const DamageDrainCase kDamageDrainCases[] = {
    {"damage without a drain modifier: the actor is not recorded", &LAttackClass::L_DAMAGE, 0, 20, 100, 40,
     false, 0},
    {"damage with a drain of 7", &LAttackClass::L_DAMAGE, 7, 20, 100, 40, true, 7},
    {"damage with a drain of 7 on an unhurt actor: recorded with 0", &LAttackClass::L_DAMAGE, 7, 0, 100, 40,
     true, 0},
    {"drain: half the loss", &LAttackClass::L_DRAIN, 0, 30, 100, 40, true, 20},
    {"drain: no more than the actor lacks", &LAttackClass::L_DRAIN, 0, 10, 100, 40, true, 10},
    {"drain plus its modifier", &LAttackClass::L_DRAIN, 3, 30, 100, 40, true, 23},
    {"drain of a target with 1 hit point: 1 / 2 = 0, still recorded", &LAttackClass::L_DRAIN, 0, 30, 1, 1,
     true, 0},
    {"drain of a target with 1 hit point plus the modifier", &LAttackClass::L_DRAIN, 3, 30, 1, 1, true, 3},
};
class CBatAttackDrainTest : public CBatAttackDamageTest,
                            public testing::WithParamInterface<DamageDrainCase> {};

TEST_P(CBatAttackDrainTest, DrainsHealTheActorByWhatItCouldTake) {
    const DamageDrainCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID target = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    ChangeHp(actor, -c.actorWound);
    ChangeHp(target, c.targetHp - kFighterHp);
    // The power is 40 and the scripted draw 0, so an unarmoured target loses 40, or its last hit
    // point if it has just 1. A drain with modifier 3 then gives 40 / 2 + 3 = 23.
    const BatDamageFakeAttack attack(*c.attackClass, 40, c.drainModifier);
    const auto action = Make(*c.attackClass, actor, &attack);
    const CBatActionResult result = Hit(*action, target, {0});
    KyVector<CBatTargetResult> expected;
    expected.push_back(Entry(target, c.loss));
    // The order matters in the comparison: the target's loss comes first, the actor's gain second.
    if (c.actorRecorded) expected.push_back(Entry(actor, c.gain));
    EXPECT_EQ(result.GetTargets(), expected);
    EXPECT_EQ(Hp(actor), kFighterHp - c.actorWound + c.gain);
    ExpectRecordAgrees(actor);
    ExpectRecordAgrees(target);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackDrainTest, testing::ValuesIn(kDamageDrainCases),
                         kytest::CaseName());

TEST_F(CBatAttackDamageTest, OverflowSpreadsOverTheWoundedOfTheActorsGroup) {
    // The group's list: the leader (unhurt), the actor, then a, b and c in this order.
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID a = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID b = AddUnit(m_attackers, kFighter, 1);
    const CNorvastID c = AddUnit(m_attackers, kFighter, 3);
    const CNorvastID dead = AddUnit(m_attackers, kFighter, 5);
    const CNorvastID target = AddUnit(m_defenders, kFighter, 0);
    const CNorvastID leader = GetStack(m_map.get(), m_attackers)->GetLeader();
    StartBattle();
    // The dead unit lacks the most hit points of the group, so a spread that looked only at
    // missing hit points would choose it. It is brought to 0 first and then marked, so that unit
    // and battle agree before the hit.
    ChangeHp(dead, -kFighterHp);
    MarkDeadIfKilled(m_map.get(), m_battle, dead);
    ChangeHp(actor, -5);
    ChangeHp(a, -30);
    ChangeHp(b, -4);
    const BatDamageFakeAttack attack(LAttackClass::L_DRAIN_OVERFLOW, 50);
    CBatAttackDrainOverflow action(actor, actor, 1, &attack);
    // Loss 50, heal 25, the actor takes 5: 20 to spread over a and b, 10 each, b takes only 4; the
    // 6 left go to a in a second round. The plan heals in the order of unit ids.
    const CBatActionResult result = Hit(action, target, {0});
    // Unit a gets one entry of 16 for both rounds, not one of 10 and one of 6. The unhurt c, the
    // leader and the dead unit get no entry.
    KyVector<CBatTargetResult> expected;
    expected.push_back(Entry(target, 50));
    expected.push_back(Entry(actor, 5));
    expected.push_back(Entry(a, 16));
    expected.push_back(Entry(b, 4));
    EXPECT_EQ(result.GetTargets(), expected);
    EXPECT_EQ(Hp(a), 86);
    EXPECT_EQ(Hp(b), 100);
    EXPECT_EQ(Hp(c), 100);
    EXPECT_EQ(Hp(dead), 0);
    // Compared with the leader's own maximum, since this test did not create the leader and does
    // not assume a fighter's hit points.
    EXPECT_EQ(Hp(leader), GetUnit(m_map.get(), leader)->GetHitPointMax());
    for (const CNorvastID& unit : {actor, a, b, c, dead})
        ExpectRecordAgrees(unit);
}

TEST_F(CBatAttackDamageTest, OverflowOfOneGoesToTheFirstWoundedAndNobodyLosesIt) {
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID a = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID b = AddUnit(m_attackers, kFighter, 1);
    const CNorvastID c = AddUnit(m_attackers, kFighter, 3);
    const CNorvastID target = AddUnit(m_defenders, kFighter, 0);
    const CNorvastID spare = AddUnit(m_defenders, kFighter, 4);
    StartBattle();
    const BatDamageFakeAttack attack(LAttackClass::L_DRAIN_OVERFLOW, 50);
    // Nobody wounded: the heal of 25 is lost.
    {
        // This hit uses the spare defender, so the second part still has an untouched target to
        // bring down to 2 hit points.
        CBatAttackDrainOverflow action(actor, actor, 1, &attack);
        const CBatActionResult result = Hit(action, spare, {0});
        KyVector<CBatTargetResult> expected;
        expected.push_back(Entry(spare, 50));
        expected.push_back(Entry(actor, 0));
        EXPECT_EQ(result.GetTargets(), expected);
    }
    // A target with 2 hit points: heal 1 for an unhurt actor, 1 to spread over three wounded units.
    ChangeHp(target, -98);
    // Wounded in the reverse of the order they were added, so the point going to a shows that the
    // order of wounding does not decide. One point cannot be split over three units: a goes from
    // 90 to 91 while b and c stay at 90.
    for (const CNorvastID& unit : {c, b, a})
        ChangeHp(unit, -10);
    CBatAttackDrainOverflow action(actor, actor, 1, &attack);
    const CBatActionResult result = Hit(action, target, {0});
    KyVector<CBatTargetResult> expected;
    expected.push_back(Entry(target, 2));
    expected.push_back(Entry(actor, 0));
    expected.push_back(Entry(a, 1));
    EXPECT_EQ(result.GetTargets(), expected);
    EXPECT_EQ(Hp(a), 91);
    EXPECT_EQ(Hp(b), 90);
    EXPECT_EQ(Hp(c), 90);
}

TEST_F(CBatAttackDamageTest, ResistedTargetsTakeNothingAndDrawNothing) {
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID proof = AddUnit(m_defenders, kWeaponProof, 0);
    const CNorvastID ward = AddUnit(m_defenders, kWeaponWard, 4);
    StartBattle();
    // The actor is wounded so that a wrongly granted drain would show as more than 70 hit points;
    // an unhurt actor would hide it.
    ChangeHp(actor, -30);
    for (const LAttackClass& attackClass :
         {LAttackClass::L_DAMAGE, LAttackClass::L_DRAIN, LAttackClass::L_DRAIN_OVERFLOW}) {
        SCOPED_TRACE(attackClass.GetText());
        // The modifier of 5 gives the plain damage attack something to drain as well, so the check
        // on the actor means something for each of the three classes.
        const BatDamageFakeAttack attack(attackClass, 40, 5);
        const auto action = Make(attackClass, actor, &attack);
        for (const CNorvastID& target : {proof, ward}) {
            // The ward is still reported as immune in the later rounds, after earlier hits were
            // resisted, so OnHit does not use it up itself.
            EXPECT_TRUE(action->IsImmune(m_map.get(), m_battle, target));
            const CBatActionResult result = Hit(*action, target, {});
            EXPECT_TRUE(result.GetTargets().empty());
            EXPECT_EQ(Hp(target), kFighterHp);
            EXPECT_EQ(Hp(actor), 70);
        }
    }
    // Once the ward is spent the next attack hits.
    m_battle.MarkSourceWardUsed(ward, LAttackSource::L_WEAPON);
    const BatDamageFakeAttack attack(LAttackClass::L_DAMAGE, 40);
    CBatAttackDamage action(actor, actor, 1, &attack);
    EXPECT_FALSE(action.IsImmune(m_map.get(), m_battle, ward));
    EXPECT_EQ(Hit(action, ward, {0}).GetTargets().size(), 1u);
    EXPECT_EQ(Hp(ward), 60);
    // Spending the ward of one unit leaves the lasting immunity of the other as it was.
    EXPECT_TRUE(action.IsImmune(m_map.get(), m_battle, proof));
}

struct DamageBonusCase {
    const char* name;
    bool human;
    const LDifficultyLevel* difficulty;
    // Number of possible draws, counted from 0, so the highest bonus is range - 1.
    uint32_t range;
};
const DamageBonusCase kDamageBonusCases[] = {
    {"human on easy", true, &LDifficultyLevel::L_EASY, 2 * kBatDamageRange},
    {"computer on easy", false, &LDifficultyLevel::L_EASY, kBatDamageRange},
    {"human on average", true, &LDifficultyLevel::L_AVERAGE, kBatDamageRange},
};
class CBatAttackBonusTest : public CBatAttackDamageTest,
                            public testing::WithParamInterface<DamageBonusCase> {};

TEST_P(CBatAttackBonusTest, HumanSideOnEasyDoublesTheBonusRange) {
    const DamageBonusCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID target = AddUnit(m_defenders, kFighter, 0);
    OwnAttackers(c.human, *c.difficulty);
    StartBattle();
    // Without an owner on the attacking side the human and difficulty columns would have nothing
    // to act on, and the two rows with the plain range could pass for the wrong reason.
    ASSERT_FALSE(m_battle.GetAttackerPlayerId().IsEmpty());
    // Scripts the highest draw of the expected range, so on easy the human side reaches 40 + 2 *
    // kBatDamageRange - 1.
    BatDamageScript script({c.range - 1});
    CBattleRandomScope scope(script);
    const BatDamageFakeAttack attack(LAttackClass::L_DAMAGE, 40);
    EXPECT_EQ(ComputeBattleDamage(m_map.get(), m_battle, &attack, actor, target),
              40 + static_cast<int>(c.range) - 1);
    // The script records the range of each request, so a list of one element also proves that one
    // damage calculation draws exactly once.
    EXPECT_EQ(script.ranges, std::vector<uint32_t>{c.range});
    // The defenders have no owner: their draws keep the plain range.
    BatDamageScript back({0});
    CBattleRandomScope inner(back);
    // The roles are swapped and the damage is ignored, as only the requested range counts. In the
    // first row this shows that the doubling follows the side that strikes, not the mere presence
    // of a human.
    ComputeBattleDamage(m_map.get(), m_battle, &attack, target, actor);
    EXPECT_EQ(back.ranges, std::vector<uint32_t>{kBatDamageRange});
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackBonusTest, testing::ValuesIn(kDamageBonusCases),
                         kytest::CaseName());

TEST_F(CBatAttackDamageTest, TargetsAreTheOppositeGroupsUnits) {
    const CNorvastID actor = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID ally = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    const BatDamageFakeAttack attack(LAttackClass::L_DRAIN, 40);
    CBatAttackDrain action(actor, actor, 1, &attack);
    CNorvastID group;
    // The actor stands among the attackers, so its targets are looked for in the defenders' group,
    // unlike the choices that are no attack, which answer with the actor's own group.
    EXPECT_EQ(action.GetTargetGroupId(m_battle, group), m_defenders);
    EXPECT_TRUE(action.IsValidTarget(m_map.get(), m_battle, enemy));
    EXPECT_FALSE(action.IsValidTarget(m_map.get(), m_battle, ally));
    // Ids without an entry, empty cells among them, are no targets even when they would count as
    // defenders.
    EXPECT_FALSE(action.IsValidTarget(m_map.get(), m_battle, CBatPositionId(1)));
    EXPECT_FALSE(action.IsValidTarget(m_map.get(), m_battle, kytest::Id("S143UN0fff")));
    EXPECT_TRUE(action.UsesHitRoll(m_battle, enemy));
    LAttackClass reported;
    // An assert, because the reported class is worth comparing only when the call says it has one.
    ASSERT_TRUE(action.GetAttackClass(enemy, m_battle, reported));
    EXPECT_EQ(reported, LAttackClass::L_DRAIN);
}

} // namespace
