// The shared operations of the battle actions: targets by reach on the battlefield grid, the filter
// of targets that cannot be harmed, the immunity test, the death of a unit, and the engine's test of
// whether an id may be targeted at all.
#include "BatTargetFixture.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatPositionId.h"
#include "GlobalData/IAttack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/CScenarioVisitor.h"

#include <string>

namespace battarget {
namespace {

// A status of the unit on a place of one side.
struct BatTargetStatus {
    // True picks the unit from the actor's stack, false from the enemy's.
    bool own;
    int place;
    int status;
};

// One row of the reach table. The statuses are laid on units of either side once the battle has
// started, and `expected` holds places in the enemy group, not unit ids.
struct BatTargetReachCase {
    const char* name;
    int actorPlace;
    std::vector<BatTargetStatus> statuses;
    CBatTargetList expected;
};

// Both sides: the leader on 1, fighters on 0, 2, 4 and 3; the enemy has a fighter on 5 as well. The
// actor is the own unit on `actorPlace`.
TEST_F(BatTargetTest, AdjacentReachTakesTheNearestCellsAndHoldsTheBackLineWhileItsFrontFights) {
    // Even places form the front line and odd ones the back line. The rows take units out of play
    // and watch the reach move on: with enemy 0 and 2 gone, front 0 gets only 4, and with the
    // whole enemy front dead it gets 1 and 3 but not 5, which is too far. The actor's own front
    // matters only when the actor stands behind it.
    const std::vector<BatTargetReachCase> cases = {
        {"front 0 reaches enemy 0 and 2, not 4", 0, {}, {0, 2}},
        {"front 4 reaches enemy 2 and 4, not 0", 4, {}, {2, 4}},
        {"front 2 reaches the whole enemy front", 2, {}, {0, 2, 4}},
        {"back line waits behind a fighting front", 3, {}, {}},
        {"back line with one front unit still fighting",
         3,
         {{true, 0, CBattleState::kStatusDead}, {true, 4, CBattleState::kStatusKeptOut}},
         {}},
        {"back line reaches once its front is out of play",
         3,
         {{true, 0, CBattleState::kStatusDead},
          {true, 2, CBattleState::kStatusRetreated},
          {true, 4, CBattleState::kStatusKeptOut}},
         {0, 2, 4}},
        {"back 1 past an empty front reaches the nearest",
         1,
         {{true, 0, CBattleState::kStatusDead},
          {true, 2, CBattleState::kStatusDead},
          {true, 4, CBattleState::kStatusDead}},
         {0, 2}},
        {"front 0 reaches the back line past a dead front",
         0,
         {{false, 0, CBattleState::kStatusDead},
          {false, 2, CBattleState::kStatusDead},
          {false, 4, CBattleState::kStatusDead}},
         {1, 3}},
        {"front 0 skips a dead neighbour for the next nearest",
         0,
         {{false, 0, CBattleState::kStatusDead}, {false, 2, CBattleState::kStatusRetreated}},
         {4}},
    };
    for (const BatTargetReachCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Statuses and stacks of one row must not leak into the next, so the scenario is loaded
        // again before any stack is made.
        FreshMap();
        const CNorvastID own = NewStack(1, {{0, kFighter}, {2, kFighter}, {4, kFighter}, {3, kFighter}});
        const CNorvastID enemy =
            NewStack(1, {{0, kFighter}, {2, kFighter}, {4, kFighter}, {3, kFighter}, {5, kFighter}});
        // Statuses belong to the battle record, so the battle has to be started before the loop
        // below can set them.
        StartBattle(own, enemy);
        for (const BatTargetStatus& s : c.statuses)
            m_battle.SetStatus(UnitAt(s.own ? own : enemy, s.place), s.status, true);
        EXPECT_EQ(TargetsOf(UnitAt(own, c.actorPlace)), c.expected);
    }
}

// With `own` set, the probe looks for targets in the actor's own group, and the actor itself can
// be among them.
TEST_F(BatTargetTest, AdjacentReachOnTheOwnGroupCountsDistancesInsideItAndAddsTheActorWhenValid) {
    const CNorvastID own = NewStack(1, {{0, kFighter}, {2, kFighter}, {4, kFighter}});
    const CNorvastID enemy = NewStack(1, {{0, kFighter}});
    StartBattle(own, enemy);
    const CNorvastID actor = UnitAt(own, 0);
    // Place 2 stands beside 0 in the same column; 1 and 4 are one step further.
    EXPECT_EQ(TargetsOf(actor, true), (CBatTargetList{0, 2}));

    // TargetsOf builds its own probe and leaves no room to change it, so this one is made by hand
    // to refuse the actor. Place 0 then drops out of {0, 2}, while 2 stays, which shows that the
    // actor is asked about like any other target.
    BatTargetProbe probe(actor, true);
    probe.invalidTarget = actor;
    CBatTargetList targets;
    probe.FillTargets(m_map.get(), m_battle, targets);
    EXPECT_EQ(targets, (CBatTargetList{2}));
}

// The enemy has its leader on 1 and units on 0, 2 and 4, with the big one on 2. Distance plays no
// part here: the archer on 0 gets all four places, and the empty place 5 is not listed.
TEST_F(BatTargetTest, AllReachListsEveryTargetableUnitAndASummonTheCellBehindABigOne) {
    const CNorvastID own = NewStack(1, {{0, kArcher}});
    const CNorvastID enemy = NewStack(1, {{2, kGiant}, {4, kFighter}, {0, kFighter}});
    StartBattle(own, enemy);
    const CNorvastID archer = UnitAt(own, 0);
    EXPECT_EQ(TargetsOf(archer), (CBatTargetList{0, 1, 2, 4}));

    // A dead unit leaves the list of an ordinary action, even a big one.
    m_battle.SetStatus(UnitAt(enemy, 2), CBattleState::kStatusDead, true);
    EXPECT_EQ(TargetsOf(archer), (CBatTargetList{0, 1, 4}));

    // The same battle seen by a summoning action: the dead giant's place 2 comes back, because a
    // summon may go over the dead, and place 3 behind it is added although no unit was put there.
    // Place 5 stays out.
    BatTargetProbe summon(archer);
    summon.summon = true;
    CBatTargetList targets;
    summon.FillTargets(m_map.get(), m_battle, targets);
    EXPECT_EQ(targets, (CBatTargetList{0, 1, 2, 3, 4}));
}

// One row about who controls the attacking side. `shieldedListed` tells whether place 0, the unit
// that is always immune, is expected among the targets.
struct BatTargetOwnerCase {
    const char* name;
    int owner; // 0 none, 1 computer, 2 human
    bool autoBattle;
    bool shieldedListed;
};

// Filling the target list also drops enemies that the attack can never harm, unless a human is
// choosing. The four rows show that being human is not enough: automatic mode brings the filter
// back.
TEST_F(BatTargetTest, OnlyAHumanSideChoosingForItselfIsOfferedATargetThatIsAlwaysImmune) {
    const std::vector<BatTargetOwnerCase> cases = {
        {"neutral side", 0, false, false},
        {"computer side", 1, false, false},
        {"human side", 2, false, true},
        {"human side in automatic mode", 2, true, false},
    };
    for (const BatTargetOwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMap();
        const CNorvastID own = NewStack(1, {{0, kArcher}});
        const CNorvastID enemy = NewStack(1, {{0, kShielded}, {2, kWarded}, {4, kClassWarded}});
        // Owner 0 leaves the stack neutral, as NewStack made it. The owner is changed before
        // StartBattle because the battle is set up from the stacks as they are then.
        if (c.owner != 0) GiveToPlayer(own, c.owner == 2);
        StartBattle(own, enemy);
        m_battle.SetAutoBattle(c.autoBattle);
        // A once-only ward is no reason to leave a target out: it is spent on the first attack.
        CBatTargetList expected = {1, 2, 4};
        // Place 1 is the enemy leader, who has no ward. A human choosing for himself thus gets {0,
        // 1, 2, 4}, the other three rows {1, 2, 4}.
        if (c.shieldedListed) expected.insert(0);
        EXPECT_EQ(TargetsOf(UnitAt(own, 0)), expected);
    }
}

// The same four units are asked about twice, before and after their wards are spent. The last
// argument of IsImmuneToAttack selects the question: false counts wards that still hold, true
// counts only permanent immunity.
TEST_F(BatTargetTest, ImmunityAlwaysHoldsAndAOnceOnlyWardHoldsUntilTheBattleSpendsIt) {
    const CNorvastID own = NewStack(1, {{0, kFighter}});
    const CNorvastID enemy = NewStack(1, {{0, kShielded}, {2, kWarded}, {4, kClassWarded}, {3, kFighter}});
    StartBattle(own, enemy);
    const IAttack* attack = GetOwnerAttack(m_map.get(), UnitAt(own, 0), 1);
    // The attack is dereferenced further down to get its source and class, so a null must end the
    // test here.
    ASSERT_NE(attack, nullptr);
    const CNorvastID shielded = UnitAt(enemy, 0), warded = UnitAt(enemy, 2), classWarded = UnitAt(enemy, 4),
                     plain = UnitAt(enemy, 3);
    // `immune` is the answer expected with the last argument false, `alwaysImmune` the one with it
    // true.
    struct Row {
        const char* name;
        CNorvastID unit;
        bool immune;
        bool alwaysImmune;
    };
    auto check = [&](const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_EQ(IsImmuneToAttack(m_map.get(), m_battle, r.unit, attack, false), r.immune);
            EXPECT_EQ(IsImmuneToAttack(m_map.get(), m_battle, r.unit, attack, true), r.alwaysImmune);
        }
    };
    check({{"always", shielded, true, true},
           {"source ward", warded, true, false},
           {"class ward", classWarded, true, false},
           {"none", plain, false, false}});
    // A source ward is spent by the source of the attack and a class ward by its class, so each
    // warded unit gets the mark that matches its own kind. Both should then answer false to both
    // questions, as the second table expects.
    m_battle.MarkSourceWardUsed(warded, attack->GetAttackSource());
    m_battle.MarkClassWardUsed(classWarded, attack->GetAttackClass());
    // A spent ward of the other kind does not count.
    m_battle.MarkClassWardUsed(shielded, attack->GetAttackClass());
    m_battle.MarkClassWardUsed(warded, LAttackClass::L_POISON);
    check({{"always, spent", shielded, true, true},
           {"source ward spent", warded, false, false},
           {"class ward spent", classWarded, false, false}});
    // Without an attack, or for an empty unit id, the answer is plainly not immune, even though
    // the shielded unit is immune to the real attack.
    EXPECT_FALSE(IsImmuneToAttack(m_map.get(), m_battle, shielded, nullptr, false));
    EXPECT_FALSE(IsImmuneToAttack(m_map.get(), m_battle, CNorvastID(), attack, false));
}

// MarkDeadIfKilled is called three times: on a living unit, on the same unit once killed, and on
// an id that is not on the map. Only the second call may change the battle.
TEST_F(BatTargetTest, AUnitKilledLosesItsTurnsAndLastingEffectsButKeepsItsDisablingBits) {
    const CNorvastID own = NewStack(1, {{0, kFighter}, {2, kFighter}});
    const CNorvastID enemy = NewStack(1, {{0, kFighter}});
    StartBattle(own, enemy);
    const CNorvastID victim = UnitAt(own, 0), other = UnitAt(own, 2);
    // The two units alternate in the queue and the victim has two entries, so its removal must
    // take out both and close the gaps. Two entries of `other` should remain.
    m_battle.QueueAppend(other, 1);
    m_battle.QueueAppend(victim, 2);
    m_battle.QueueAppend(other, 1);
    m_battle.QueueAppend(victim, 1);
    const std::vector<int> kept = {CBattleState::kStatusParalyzed, CBattleState::kStatusPetrified,
                                   CBattleState::kStatusTransformedByOther,
                                   CBattleState::kStatusTransformedSelf, CBattleState::kStatusSummoned};
    // Turns on the statuses in this range so that the death has something to clear, but holds the
    // retreated and kept-out ones at false.
    for (int status = CBattleState::kStatusParalyzed; status <= CBattleState::kStatusDefending; ++status)
        m_battle.SetStatus(victim, status,
                           status != CBattleState::kStatusRetreated &&
                               status != CBattleState::kStatusKeptOut);

    // Still alive: nothing changes.
    const CBattleState before = m_battle;
    MarkDeadIfKilled(m_map.get(), m_battle, victim);
    EXPECT_EQ(m_battle.CountQueuedSlots(), before.CountQueuedSlots());
    EXPECT_FALSE(m_battle.HasStatus(victim, CBattleState::kStatusDead));

    // The loss of 1000 is far above the fighter's 100 hit points. The visitor works on the map
    // alone; the battle record learns of the death only from the MarkDeadIfKilled call that
    // follows.
    ASSERT_TRUE(VisitorChangeUnitHP(victim, -1000, m_map.get(), kVisitorApply));
    ASSERT_FALSE(GetUnit(m_map.get(), victim)->IsAlive());
    MarkDeadIfKilled(m_map.get(), m_battle, victim);
    EXPECT_TRUE(m_battle.HasStatus(victim, CBattleState::kStatusDead));
    // Boosts and lasting effects sit next to each other in the status numbering, so a status added
    // between these two ends is expected to be cleared as well.
    for (int status = CBattleState::kStatusBoostDamage1; status <= CBattleState::kStatusFrostbiteLasting;
         ++status)
        EXPECT_FALSE(m_battle.HasStatus(victim, status)) << status;
    EXPECT_FALSE(m_battle.HasStatus(victim, CBattleState::kStatusRetreating));
    EXPECT_FALSE(m_battle.HasStatus(victim, CBattleState::kStatusDefending));
    for (int status : kept)
        EXPECT_TRUE(m_battle.HasStatus(victim, status)) << status;
    // The list has one element per queue entry, not per unit, which is why `other` is found twice.
    KyVector<CNorvastID> queued;
    m_battle.GetQueuedUnits(queued);
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0], other);
    EXPECT_EQ(queued[1], other);

    // A unit the map lacks is left as it is.
    const CBattleState afterDeath = m_battle;
    MarkDeadIfKilled(m_map.get(), m_battle, kytest::Id("S143UN0fff"));
    EXPECT_EQ(m_battle.CountQueuedSlots(), afterDeath.CountQueuedSlots());
}

// One row: a state the target is put in, the kinds the action claims to be, and whether the target
// may then be chosen.
struct BatTargetCanCase {
    const char* name;
    int status;        // -1 none, -2 hidden, -3 no entry
    const char* kinds; // letters: i revive item, r revive, h heal, d doppelganger, s summon
    bool expected;
};

// The rows go from states that no kind of action gets past (no entry, hidden, unsummoned, kept
// out) to the dead, whom any one of the five kinds can reach, and to those who left, whose place
// only a summon can take.
TEST_F(BatTargetTest, CanTargetUnitLetsOnlyTheRightKindsOfActionReachTheDeadAndTheGone) {
    const std::vector<BatTargetCanCase> cases = {
        {"plain", -1, "", true},
        {"no entry", -3, "irhds", false},
        {"hidden", -2, "irhds", false},
        {"unsummoned", CBattleState::kStatusUnsummoned, "irhds", false},
        {"kept out", CBattleState::kStatusKeptOut, "irhds", false},
        {"dead", CBattleState::kStatusDead, "", false},
        {"dead, healed", CBattleState::kStatusDead, "h", true},
        {"dead, revived", CBattleState::kStatusDead, "r", true},
        {"dead, revive item", CBattleState::kStatusDead, "i", true},
        {"dead, copied", CBattleState::kStatusDead, "d", true},
        {"dead, summoned over", CBattleState::kStatusDead, "s", true},
        {"death counted", CBattleState::kStatusDeathCounted, "", false},
        {"death counted, revived", CBattleState::kStatusDeathCounted, "r", true},
        {"left", CBattleState::kStatusRetreated, "irhd", false},
        {"left, summoned over", CBattleState::kStatusRetreated, "s", true},
        {"paralysed", CBattleState::kStatusParalyzed, "", true},
    };
    for (const BatTargetCanCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshMap();
        const CNorvastID own = NewStack(1, {{0, kFighter}});
        const CNorvastID enemy = NewStack(1, {{0, kFighter}});
        StartBattle(own, enemy);
        CNorvastID target = UnitAt(enemy, 0);
        if (c.status >= 0) m_battle.SetStatus(target, c.status, true);
        // Hiding keeps the unit's entry in the battle, while removing it takes the entry away.
        // Both have to refuse even an action of all five kinds.
        if (c.status == -2) m_battle.SetUnitActive(target, false);
        if (c.status == -3) m_battle.RemoveUnit(target);
        BatTargetProbe probe(UnitAt(own, 0));
        // Turns the letters into flags: "irhd" sets four of them and leaves `summon` false, which
        // is what makes the "left" row fail.
        const std::string kinds = c.kinds;
        probe.reviveItem = kinds.find('i') != std::string::npos;
        probe.revive = kinds.find('r') != std::string::npos;
        probe.heal = kinds.find('h') != std::string::npos;
        probe.doppelganger = kinds.find('d') != std::string::npos;
        probe.summon = kinds.find('s') != std::string::npos;
        EXPECT_EQ(CanTargetUnit(m_map.get(), m_battle, probe, target), c.expected);
        // The action is asked once when the other tests pass and not at all when one fails, so
        // IsValidTarget can count on a target that has passed them.
        EXPECT_EQ(probe.validCalls, c.expected ? 1 : 0) << "the action decides last";
        // The action's own answer has the last word.
        probe.valid = false;
        EXPECT_FALSE(CanTargetUnit(m_map.get(), m_battle, probe, target));
    }
}

// A position id names a cell, not a unit, so the tests on a unit's state do not apply and the
// action's answer is returned as it is.
TEST_F(BatTargetTest, CanTargetUnitOnAPositionIdOnlyAsksTheAction) {
    const CNorvastID own = NewStack(1, {{0, kFighter}});
    // An empty unit list still gives a stack with its leader on 1. Places 2 to 5 are therefore
    // empty on both sides, and the loop below covers them too.
    StartBattle(own, NewStack(1, {}));
    BatTargetProbe probe(UnitAt(own, 0));
    for (int position = 0; position < 6; ++position) {
        probe.validCalls = 0;
        probe.valid = true;
        EXPECT_TRUE(CanTargetUnit(m_map.get(), m_battle, probe, CBatPositionId(position))) << position;
        probe.valid = false;
        EXPECT_FALSE(CanTargetUnit(m_map.get(), m_battle, probe, CBatPositionId(position))) << position;
        // One call per question: the action is asked both when it accepts and when it refuses.
        EXPECT_EQ(probe.validCalls, 2);
    }
}

} // namespace
} // namespace battarget
