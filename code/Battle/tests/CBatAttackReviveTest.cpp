// The helping actions besides healing: revival (half the type's hit points, at least 1, once a
// battle, only after the death is counted), cure (poison and frostbite at once, the rest pending) and
// the extra turn (right behind the current slot, the last slot of a full queue dropped).
#include "BatDamageFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackBase.h"
#include "BattleRecord/CBatActionResult.h"
#include "ScenLib/CNorUnit.h"
#include "TestSupport/KyTestCaseName.h"

#include <algorithm>
#include <string>
#include <vector>

namespace batrevivetest {

using namespace batdamagetest;

// First attacks: the sample's revival, cure and extra turn, all reaching any place of the group.
constexpr const char kReviver[] = "G000UU0090";
constexpr const char kCurer[] = "G000UU0091";
constexpr const char kGiver[] = "G000UU0092";
// Plain fighters of 75 and of 1 hit point, and one that attacks twice.
constexpr const char kFighter75[] = "G000UU0093";
constexpr const char kFighter1[] = "G000UU0094";
constexpr const char kTwiceFighter[] = "G000UU0095";

// Gives the tests their unit types and two helpers: Action builds what the actor's first attack
// does, and Kill leaves a unit in the state a revival needs. The two parameterized suites below
// derive from it and so use the same set-up.
class CBatAttackReviveTest : public BatDamageTest {
public:
    // The base set-up runs first because s_world is dereferenced right after it, and LoadWorld
    // comes last so that the added types are in the tables it loads.
    static void SetUpTestSuite() {
        BatDamageTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        // Each new type starts as kFighter's row with four columns replaced. The twice flag
        // defaults to "F", so kTwiceFighter is the one type here that attacks twice.
        auto copy = [&](const char* id, int hp, const char* attack, const char* twice = "F") {
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", kFighter}},
                      {{"UNIT_ID", id},
                       {"HIT_POINT", std::to_string(hp)},
                       {"ATTACK_ID", attack},
                       {"ATCK_TWICE", twice}});
        };
        copy(kReviver, kFighterHp, "G000AA0010");
        copy(kCurer, kFighterHp, "G000AA0011");
        copy(kGiver, kFighterHp, "G000AA0014");
        copy(kFighter75, 75, "G000AA0001");
        copy(kFighter1, 1, "G000AA0001");
        copy(kTwiceFighter, kFighterHp, "G000AA0001", "T");
        LoadWorld();
    }

protected:
    // The actor is passed in both unit places. The tests call this after StartBattle and check the
    // result for null before they use it.
    std::unique_ptr<IBatAttack> Action(const CNorvastID& actor) {
        return CreateBatAttack(m_map.get(), kBatActionAttack, m_battle, actor, actor, 1, false);
    }
    // Kills the unit and counts its death, as the round flow does after the blow.
    void Kill(const CNorvastID& unit) {
        // Taking off exactly the current hit points brings the unit to 0, for example 75 - 75.
        // This must come before MarkDeadIfKilled, which marks only a killed unit. The counted flag
        // is set by hand because marking alone leaves the death uncounted, and then a revival is
        // refused.
        ChangeHp(unit, -Hp(unit));
        MarkDeadIfKilled(m_map.get(), m_battle, unit);
        m_battle.SetStatus(unit, CBattleState::kStatusDeathCounted, true);
    }
};

struct ReviveHpCase {
    const char* name;
    const char* type;
    int expected;
};
// Halves round down, so 75 gives 37. For 1 the half would be 0, which would leave the unit dead,
// so the minimum of 1 applies.
const ReviveHpCase kReviveHpCases[] = {
    {"75 hit points", kFighter75, 37}, {"1 hit point", kFighter1, 1}, {"100 hit points", kFighter, 50}};
// WithParamInterface only adds GetParam. The fixture already brings testing::Test, and
// TestWithParam would bring it a second time.
class CBatAttackReviveHpTest : public CBatAttackReviveTest,
                               public testing::WithParamInterface<ReviveHpCase> {};

TEST_P(CBatAttackReviveHpTest, RevivesWithHalfTheTypesHitPointsAtLeastOneOnceABattle) {
    const ReviveHpCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kReviver, 1);
    const CNorvastID ally = AddUnit(m_attackers, c.type, 0);
    ASSERT_FALSE(ally.IsEmpty());
    // The enemy has the ally's type and place and is killed the same way, so its side alone can
    // explain why it is refused.
    const CNorvastID enemy = AddUnit(m_defenders, c.type, 0);
    StartBattle();
    Kill(ally);
    Kill(enemy);
    const auto action = Action(actor);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsRevive(m_battle));
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, enemy));
    ASSERT_TRUE(action->IsValidTarget(m_map.get(), m_battle, ally));
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_battle, targets);
    // Targets are listed by place: 0 is the dead ally, and the living actor on place 1 is left
    // out.
    EXPECT_EQ(targets, (CBatTargetList{0}));

    CBatActionResult result;
    action->OnHit(m_map.get(), m_battle, ally, result);
    EXPECT_EQ(Hp(ally), c.expected);
    // The unit in the map and its entry in the battle are separate objects, so the revival has to
    // bring back both.
    EXPECT_TRUE(GetUnit(m_map.get(), ally)->IsAlive());
    EXPECT_EQ(m_battle.GetUnitHp(ally), c.expected);
    EXPECT_FALSE(m_battle.HasStatus(ally, CBattleState::kStatusDead));
    // The counted flag goes with the dead one, while the revived mark stays for the rest of the
    // battle.
    EXPECT_FALSE(m_battle.HasStatus(ally, CBattleState::kStatusDeathCounted));
    EXPECT_TRUE(m_battle.WasRevived(ally));
    ASSERT_EQ(result.GetTargets().size(), 1u);
    EXPECT_EQ(result.GetTargets()[0].amount, c.expected); // the new total

    // Dead again: no second revival in this battle.
    Kill(ally);
    // Kill has set the same dead and counted state as before the first revival, so only the
    // revived mark can cause this refusal.
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, ally));
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackReviveHpTest, testing::ValuesIn(kReviveHpCases),
                         kytest::CaseName());

TEST_F(CBatAttackReviveTest, RevivesOnlyADeathAlreadyCounted) {
    const CNorvastID actor = AddUnit(m_attackers, kReviver, 1);
    const CNorvastID ally = AddUnit(m_attackers, kFighter75, 0);
    ASSERT_FALSE(ally.IsEmpty());
    const CNorvastID living = AddUnit(m_attackers, kFighter, 3);
    AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    // A wounded but living ally shows that missing hit points do not make a unit a target for
    // revival.
    ChangeHp(living, -30);
    // These are the steps of Kill without the last one; 75 is all that kFighter75 has.
    ChangeHp(ally, -75);
    MarkDeadIfKilled(m_map.get(), m_battle, ally);
    const auto action = Action(actor);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, ally));
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, living));
    m_battle.SetStatus(ally, CBattleState::kStatusDeathCounted, true);
    // The same action object now accepts the ally, so the check follows the battle's current
    // statuses, not those at its creation.
    EXPECT_TRUE(action->IsValidTarget(m_map.get(), m_battle, ally));
}

TEST_F(CBatAttackReviveTest, CureEndsPoisonAndFrostbiteAndLeavesTheRestPending) {
    const CNorvastID actor = AddUnit(m_attackers, kCurer, 1);
    const CNorvastID poisoned = AddUnit(m_attackers, kFighter, 0);
    const CNorvastID paralysed = AddUnit(m_attackers, kFighter, 3);
    const CNorvastID healthy = AddUnit(m_attackers, kFighter, 4);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    for (int status : {CBattleState::kStatusPoisoned, CBattleState::kStatusPoisonLasting,
                       CBattleState::kStatusFrostbitten, CBattleState::kStatusFrostbiteLasting})
        m_battle.SetStatus(poisoned, status, true);
    m_battle.SetStatus(paralysed, CBattleState::kStatusParalyzed, true);
    // Poison would make an ally a target, so this enemy is refused for its side.
    m_battle.SetStatus(enemy, CBattleState::kStatusPoisoned, true);
    ChangeHp(healthy, -20); // wounded, but a cure does not heal

    const auto action = Action(actor);
    ASSERT_NE(action, nullptr);
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, enemy));
    EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_battle, healthy));
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_battle, targets);
    // Places 0 and 3 hold the afflicted allies; the actor on 1 and the merely wounded unit on 4
    // are not listed.
    EXPECT_EQ(targets, (CBatTargetList{0, 3}));

    CBatActionResult result;
    // Both hits write to one result, which therefore ends with two targets, in the order of the
    // hits.
    action->OnHit(m_map.get(), m_battle, poisoned, result);
    action->OnHit(m_map.get(), m_battle, paralysed, result);
    for (int status : {CBattleState::kStatusPoisoned, CBattleState::kStatusPoisonLasting,
                       CBattleState::kStatusFrostbitten, CBattleState::kStatusFrostbiteLasting})
        EXPECT_FALSE(m_battle.HasStatus(poisoned, status)) << status;
    EXPECT_TRUE(m_battle.HasStatus(paralysed, CBattleState::kStatusParalyzed));
    // The pending mark is set even on the unit whose poison and frostbite have already ended.
    for (const CNorvastID& unit : {poisoned, paralysed})
        EXPECT_TRUE(m_battle.HasStatus(unit, CBattleState::kStatusCurePending));
    ASSERT_EQ(result.GetTargets().size(), 2u);
    EXPECT_EQ(result.GetTargets()[0].amount, 0);
    EXPECT_EQ(result.GetTargets()[1].amount, 0);
}

TEST_F(CBatAttackReviveTest, ExtraTurnTargetsAlliesThatGiveNoExtraTurnsThemselves) {
    const CNorvastID actor = AddUnit(m_attackers, kGiver, 1);
    const CNorvastID ally = AddUnit(m_attackers, kFighter, 0);
    ASSERT_FALSE(ally.IsEmpty());
    const CNorvastID giver = AddUnit(m_attackers, kGiver, 4);
    const CNorvastID retreating = AddUnit(m_attackers, kFighter, 5);
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    m_battle.SetStatus(retreating, CBattleState::kStatusRetreating, true);
    const auto action = Action(actor);
    ASSERT_NE(action, nullptr);
    struct Case {
        const char* name;
        CNorvastID target;
        bool valid;
    };
    // The actor is a giver too, so its case does not separate a ban on itself from the ban on
    // givers.
    const Case cases[] = {{"ally", ally, true},
                          {"itself", actor, false},
                          {"another giver", giver, false},
                          {"retreating ally", retreating, false},
                          {"enemy", enemy, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(action->IsValidTarget(m_map.get(), m_battle, c.target), c.valid);
    }
}

struct ReviveExtraTurnCase {
    const char* name;
    const char* type;
    int queued; // slots filled before the extra turn
    int actions;
};
// A type that attacks twice gets both actions in its one extra slot.
const ReviveExtraTurnCase kReviveExtraTurnCases[] = {
    {"a few slots, one action", kFighter, 4, 1},
    {"full queue, attacks twice", kTwiceFighter, CBattleState::kQueueSlotCount, 2}};
class CBatAttackExtraTurnTest : public CBatAttackReviveTest,
                                public testing::WithParamInterface<ReviveExtraTurnCase> {};

TEST_P(CBatAttackExtraTurnTest, ExtraTurnGoesRightBehindTheCurrentSlot) {
    const ReviveExtraTurnCase& c = GetParam();
    const CNorvastID actor = AddUnit(m_attackers, kGiver, 1);
    const CNorvastID ally = AddUnit(m_attackers, c.type, 0);
    ASSERT_FALSE(ally.IsEmpty());
    const CNorvastID enemy = AddUnit(m_defenders, kFighter, 0);
    StartBattle();
    // Clears the queue so that it holds just the slots appended below.
    m_battle.QueueClear();
    // Slot i holds the actor and the enemy by turns, with i + 1 actions.
    const CNorvastID others[] = {actor, enemy};
    std::vector<CBattleQueueSlot> before;
    for (int i = 0; i < c.queued; ++i) {
        // Two units alternate, so slots 0 and 2 hold the same one; the differing action counts, 1
        // and 3, tell them apart and would reveal a wrong order.
        m_battle.QueueAppend(others[i % 2], i + 1);
        // The slot is copied now because the extra turn shifts the queue.
        before.push_back(m_battle.GetQueueSlot(i));
    }
    const auto action = Action(actor);
    ASSERT_NE(action, nullptr);
    CBatActionResult result;
    action->OnHit(m_map.get(), m_battle, ally, result);

    EXPECT_EQ(m_battle.GetQueueSlot(0).unitId, before[0].unitId);
    EXPECT_EQ(m_battle.GetQueueSlot(0).actions, before[0].actions);
    EXPECT_EQ(m_battle.GetQueueSlot(1).unitId, ally);
    EXPECT_EQ(m_battle.GetQueueSlot(1).actions, c.actions);
    // Counts the old slots that survive. Of 4 queued all 4 stay: old slots 1 to 3 move to 2 to 4,
    // and 5 are filled. A full queue loses its last slot, so its filled count does not change.
    const int kept = std::min(c.queued, CBattleState::kQueueSlotCount - 1);
    for (int i = 1; i < kept; ++i) {
        EXPECT_EQ(m_battle.GetQueueSlot(i + 1).unitId, before[i].unitId) << i;
        EXPECT_EQ(m_battle.GetQueueSlot(i + 1).actions, before[i].actions) << i;
    }
    EXPECT_EQ(m_battle.CountQueuedSlots(), kept + 1);
    ASSERT_EQ(result.GetTargets().size(), 1u);
    // The ally is recorded as a target with amount 0, since no hit points change.
    EXPECT_EQ(result.GetTargets()[0].amount, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, CBatAttackExtraTurnTest, testing::ValuesIn(kReviveExtraTurnCases),
                         kytest::CaseName());

} // namespace batrevivetest
