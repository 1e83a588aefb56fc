// The engine's round flow on small fixtures with every draw scripted: turn order, the choices, the
// refused requests, waiting, retreating, defending, lasting and short effects, the class wards a
// resisted attack spends, the experience share-out, the healing round, the round limit and the
// duel, with the record's invariants checked after every step.
#include "BattleFlowFixture.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatPositionId.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"
#include "TestSupport/KyTestWorld/KyAllOrNothing.h"

#include <cstring>
#include <utility>

namespace battletest {
namespace {

struct FlowBytes {
    uint8_t image[CBattleState::kRecordSize];
};

FlowBytes FlowImage(const CBattleState& state) {
    FlowBytes bytes;
    state.WriteImage(bytes.image);
    return bytes;
}

bool FlowSame(const FlowBytes& a, const FlowBytes& b) {
    return std::memcmp(a.image, b.image, sizeof a.image) == 0;
}

std::vector<CNorvastID> FlowQueue(const CBattleState& state) {
    KyVector<CNorvastID> units;
    state.GetQueuedUnits(units);
    return std::vector<CNorvastID>(units.begin(), units.end());
}

std::vector<int> FlowCounts(const CBattleState& state) {
    std::vector<int> counts;
    for (int i = 0; i < state.CountQueuedSlots(); ++i)
        counts.push_back(state.GetQueueSlot(i).actions);
    return counts;
}

} // namespace

struct FlowInitiativeCase {
    const char* name;
    uint32_t attackerDraw, defenderDraw;
    bool lowered, lasting;
    bool attackerFirst;
};
const FlowInitiativeCase kFlowInitiativeCases[] = {
    {"equal", 4, 4, false, false, true},
    {"defender higher", 3, 4, false, false, false},
    {"attacker higher", 9, 0, false, false, true},
    // 59 lowered by half is 30, below the defender's 50.
    {"lowered", 9, 0, true, false, false},
    {"lowered lasting", 9, 0, true, true, false},
};
class BattleFlowInitiativeTest : public BattleFlowTest,
                                 public testing::WithParamInterface<FlowInitiativeCase> {};

// Two lone leaders: equal initiative keeps entry order (the attacker first); lowered initiative
// drops by BATLOWERI1 percent and is spent unless lasting.
TEST_P(BattleFlowInitiativeTest, InitiativeOrdersTheRound) {
    const FlowInitiativeCase& c = GetParam();
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    if (c.lowered) m_state.SetStatus(la, kStatusLowerInitiative, true);
    if (c.lasting) m_state.SetStatus(la, kStatusLowerInitiativeLasting, true);
    m_script.Add({c.attackerDraw, c.defenderDraw});
    CBatLogic logic(m_map.get(), &m_state);
    EXPECT_EQ(logic.GetCurrentUnit(), c.attackerFirst ? la : ld);
    EXPECT_EQ(m_state.GetRound(), 1);
    EXPECT_EQ(FlowQueue(m_state),
              (c.attackerFirst ? std::vector<CNorvastID>{la, ld} : std::vector<CNorvastID>{ld, la}));
    EXPECT_EQ(m_state.HasStatus(la, kStatusLowerInitiative), c.lasting);
    EXPECT_EQ(m_script.ranges, std::vector<uint32_t>({10, 10}));
    EXPECT_TRUE(m_script.draws.empty());
    CheckInvariants(c.name);
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowInitiativeTest, testing::ValuesIn(kFlowInitiativeCases),
                         kytest::CaseName());

struct FlowTwiceCase {
    const char* name;
    bool defendFirst;
};
const FlowTwiceCase kFlowTwiceCases[] = {{"attacks", false}, {"defends", true}};
class BattleFlowTwiceTest : public BattleFlowTest, public testing::WithParamInterface<FlowTwiceCase> {};

// A unit that attacks twice holds one slot of 2; between its two actions it may neither wait,
// defend nor retreat; defending ends both actions.
TEST_P(BattleFlowTwiceTest, ATwiceAttackingUnitActsTwiceInOneSlot) {
    const bool defendFirst = GetParam().defendFirst;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID twice = AddUnit(a, kTwice, 0);
    ASSERT_FALSE(twice.IsEmpty());
    Start(a, d);
    const CNorvastID ld = Leader(d);
    // Entries: the twice attacker, the attacker's leader, the defender's leader.
    m_script.Add({9, 0, 0});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), twice);
    EXPECT_EQ(FlowCounts(m_state).front(), 2);
    CBatActionChoices choices;
    logic.GetCurrentChoices(choices);
    for (int kind : {kBatActionAttack, kBatActionRetreat, kBatActionWait, kBatActionDefend})
        EXPECT_TRUE(choices.IsAllowed(kind)) << kind;
    TurnStart();
    if (defendFirst) {
        Act(kBatActionDefend, twice, twice);
        EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultDefend}));
        EXPECT_NE(logic.GetCurrentUnit(), twice);
        EXPECT_FALSE(m_state.IsSecondActionPending(twice));
        return;
    }
    m_script.Add({0, 0}); // hit roll
    m_script.Add({0});    // damage bonus
    Act(kBatActionAttack, ld, twice);
    EXPECT_TRUE(m_state.IsSecondActionPending(twice));
    ASSERT_EQ(logic.GetCurrentUnit(), twice);
    EXPECT_EQ(FlowCounts(m_state).front(), 1);
    logic.GetCurrentChoices(choices);
    EXPECT_TRUE(choices.IsAllowed(kBatActionAttack));
    for (int kind : {kBatActionRetreat, kBatActionWait, kBatActionDefend})
        EXPECT_FALSE(choices.IsAllowed(kind)) << kind;
    m_script.Add({0, 0});
    m_script.Add({0});
    Act(kBatActionAttack, ld, twice);
    EXPECT_FALSE(m_state.IsSecondActionPending(twice));
    EXPECT_NE(logic.GetCurrentUnit(), twice);
    ASSERT_EQ(m_sender.results.size(), 2u);
    for (const RecordedResult& r : m_sender.results) {
        EXPECT_EQ(r.actor, twice);
        EXPECT_EQ(r.code, kBatResultAttack);
        ASSERT_EQ(r.targets.size(), 1u);
        EXPECT_EQ(r.targets[0].target, ld);
        EXPECT_FALSE(r.targets[0].missed);
    }
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowTwiceTest, testing::ValuesIn(kFlowTwiceCases), kytest::CaseName());

// Requests the current unit is not offered change nothing and send nothing; a choice that is no
// attack acts on the current unit whatever target it names.
TEST_F(BattleFlowTest, RequestsNotOfferedAreRefused) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID front = AddUnit(a, kPlain, 0);
    const CNorvastID back = AddUnit(a, kPlain, 1);
    const CNorvastID dFront = AddUnit(d, kPlain, 0);
    const CNorvastID dBack = AddUnit(d, kPlain, 1);
    ASSERT_FALSE(back.IsEmpty());
    ASSERT_FALSE(dBack.IsEmpty());
    Start(a, d);
    // Entries in order: back, front, attacker leader, then the defender's; the attacker's back
    // unit goes first.
    m_script.Add({9, 0, 0, 0, 0, 0});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), back);
    TurnStart();
    CBatActionChoices choices;
    logic.GetCurrentChoices(choices);
    // A back-line melee unit reaches nobody while its front fights.
    EXPECT_FALSE(choices.IsAllowed(kBatActionAttack));
    struct Case {
        const char* name;
        int kind;
        CNorvastID target, owner;
    };
    const CNorvastID item = CNorvastID::FromString("S001IM0000");
    const Case refused[] = {
        {"unknown kind", kBatActionKindCount, dFront, back},
        {"negative kind", -1, dFront, back},
        {"attack not offered", kBatActionAttack, dFront, back},
        {"another unit's attack", kBatActionAttack, dFront, front},
        {"an item not offered", kBatActionUseItem, dFront, item},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const FlowBytes before = FlowImage(m_state);
        const int hp = UnitHp(dFront);
        CBatLogic(m_map.get(), &m_state).ProcessAction(m_sender, c.kind, c.target, c.owner);
        EXPECT_TRUE(FlowSame(before, FlowImage(m_state)));
        EXPECT_EQ(UnitHp(dFront), hp);
        EXPECT_TRUE(m_sender.results.empty());
    }
    // The front unit may not strike the defender's back line, and the current unit may not use its
    // front's attack.
    m_state.QueueClear();
    m_state.QueueAppend(front, 1);
    m_state.SetTurnStartPending(false);
    logic.GetCurrentChoices(choices);
    ASSERT_TRUE(choices.IsAllowed(kBatActionAttack));
    for (const CNorvastID& target : {dBack, CNorvastID(CBatPositionId(3)), front}) {
        const FlowBytes before = FlowImage(m_state);
        CBatLogic(m_map.get(), &m_state).ProcessAction(m_sender, kBatActionAttack, target, front);
        EXPECT_TRUE(FlowSame(before, FlowImage(m_state))) << target.ToString().c_str();
    }
    EXPECT_TRUE(m_sender.results.empty());
    // A wait aimed at another unit waits with the current one: it goes to the end with its action.
    Act(kBatActionWait, dFront, front);
    ASSERT_EQ(m_sender.Codes(), std::vector<int>({kBatResultWait}));
    EXPECT_EQ(m_sender.results[0].actor, front);
    EXPECT_TRUE(m_state.HasWaited(front));
    EXPECT_FALSE(m_state.HasWaited(dFront));
    EXPECT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({front}));
    EXPECT_EQ(FlowCounts(m_state), std::vector<int>({1}));
    // Waiting is offered once a round: a second wait is refused.
    TurnStart();
    const FlowBytes before = FlowImage(m_state);
    CBatLogic(m_map.get(), &m_state).ProcessAction(m_sender, kBatActionWait, front, front);
    EXPECT_TRUE(FlowSame(before, FlowImage(m_state)));
    EXPECT_EQ(m_sender.results.size(), 1u);
}

// Retreat: kBatResultRetreat at once, kBatResultLeft when the unit's next turn starts; a unit that waited
// before it retreats also skips the next round's initiative.
TEST_F(BattleFlowTest, RetreatLeavesAtTheNextTurn) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID runner = AddUnit(a, kPlain, 0);
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_script.Add({9, 0, 0});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), runner);
    TurnStart();
    Act(kBatActionWait, runner, runner); // wait
    ASSERT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({la, ld, runner}));
    TurnStart();
    Act(kBatActionDefend, la, la);
    TurnStart();
    Act(kBatActionDefend, ld, ld);
    TurnStart();
    ASSERT_EQ(logic.GetCurrentUnit(), runner);
    // Round 2 is built once the runner's turn ends: it rolls no initiative.
    m_script.Add({0, 0});
    Act(kBatActionRetreat, ld, runner);
    EXPECT_TRUE(m_state.HasStatus(runner, kStatusRetreating));
    EXPECT_FALSE(m_state.SkipsNextInitiative(runner));
    EXPECT_EQ(logic.GetCurrentUnit(), la);
    EXPECT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({la, ld}));
    TurnStart();
    Act(kBatActionDefend, la, la);
    TurnStart();
    m_script.Add({0, 0, 0});
    Act(kBatActionDefend, ld, ld);
    EXPECT_EQ(m_state.GetRound(), 3);
    ASSERT_EQ(logic.GetCurrentUnit(), runner);
    TurnStart();
    EXPECT_EQ(m_sender.Codes(),
              std::vector<int>({kBatResultWait, kBatResultDefend, kBatResultDefend, kBatResultRetreat,
                                kBatResultDefend, kBatResultDefend, kBatResultLeft}));
    EXPECT_TRUE(m_state.HasStatus(runner, kStatusRetreated));
    EXPECT_FALSE(m_state.HasStatus(runner, kStatusRetreating));
    EXPECT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({la, ld}));
    EXPECT_TRUE(m_script.draws.empty());
}

struct FlowParalysisCase {
    const char* name;
    bool disablerFirst;
};
const FlowParalysisCase kFlowParalysisCases[] = {{"disabler first", true}, {"unit first", false}};
class BattleFlowParalysisTest : public BattleFlowTest,
                                public testing::WithParamInterface<FlowParalysisCase> {};

// A paralysis set in the record ends (kBatResultParalysisEnded) at its disabler's next turn, or at the
// paralysed unit's own turn start, which is still lost; meanwhile the battle is not over.
TEST_P(BattleFlowParalysisTest, APlainParalysisEndsAtTheNextTurnOfItsDisablerOrOfTheUnit) {
    const bool disablerFirst = GetParam().disablerFirst;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetStatus(ld, kStatusParalyzed, true);
    m_state.SetDisablerId(ld, la);
    m_script.Add(disablerFirst ? std::initializer_list<uint32_t>{9, 0}
                               : std::initializer_list<uint32_t>{0, 9});
    CBatLogic logic(m_map.get(), &m_state);
    logic.GetCurrentUnit();
    EXPECT_FALSE(logic.IsBattleOver());
    TurnStart();
    EXPECT_FALSE(m_state.HasStatus(ld, kStatusParalyzed));
    ASSERT_FALSE(m_sender.results.empty());
    EXPECT_EQ(m_sender.results[0].code, kBatResultParalysisEnded);
    EXPECT_EQ(m_sender.results[0].actor, ld);
    if (disablerFirst) {
        EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultParalysisEnded}));
        EXPECT_EQ(logic.GetCurrentUnit(), la);
    } else {
        // The unit's own turn is lost all the same.
        EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultParalysisEnded}));
        EXPECT_EQ(logic.GetCurrentUnit(), la);
        EXPECT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({la}));
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowParalysisTest, testing::ValuesIn(kFlowParalysisCases),
                         kytest::CaseName());

struct FlowRoundLimitCase {
    const char* name;
    int round;
};
const FlowRoundLimitCase kFlowRoundLimitCases[] = {{"round 40", 40}, {"round 41", 41}, {"round 90", 90}};
class BattleFlowRoundLimitTest : public BattleFlowTest,
                                 public testing::WithParamInterface<FlowRoundLimitCase> {};

// With BAT_ROUND reached and no human-owned group the attacker's units retreat when the next round
// is built and leave at their turns (kBatResultLeft); the defender then wins (kBatResultWin). A battle
// carried past the limit is held to it as well.
TEST_P(BattleFlowRoundLimitTest, TheRoundLimitSendsTheAttackersHome) {
    const int round = GetParam().round;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetRound(round);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);
    // Round round + 1, then the healing round that finds no healer once the attacker left.
    m_script.Add({0, 0, 0});
    Act(kBatActionDefend, ld, ld);
    EXPECT_EQ(m_state.GetRound(), round + 1);
    EXPECT_TRUE(m_state.HasStatus(la, kStatusRetreating));
    EXPECT_FALSE(m_state.HasStatus(ld, kStatusRetreating));
    TurnStart();
    EXPECT_TRUE(m_state.HasStatus(la, kStatusRetreated));
    CBatLogic logic(m_map.get(), &m_state);
    EXPECT_TRUE(logic.IsBattleOver());
    EXPECT_EQ(logic.GetWinnerGroupId(), d);
    EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultDefend, kBatResultLeft, kBatResultWin}));
    EXPECT_EQ(m_sender.results.back().actor, ld);
    EXPECT_FALSE(m_sender.results.back().attackerSide);
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowRoundLimitTest, testing::ValuesIn(kFlowRoundLimitCases),
                         kytest::CaseName());

// Below the limit nothing retreats.
TEST_F(BattleFlowTest, BelowTheRoundLimitTheBattleGoesOn) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetRound(39);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);
    m_script.Add({0, 0});
    Act(kBatActionDefend, ld, ld);
    EXPECT_EQ(m_state.GetRound(), 40);
    EXPECT_FALSE(m_state.HasStatus(la, kStatusRetreating));
}

// A duel's leaders go back to their old places when the battle ends.
TEST_F(BattleFlowTest, ADuelPutsTheLeadersBack) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const CNorUnitGroup* ga = GetUnitGroupOf(m_map.get(), a);
    const CNorUnitGroup* gd = GetUnitGroupOf(m_map.get(), d);
    ASSERT_TRUE(ga && gd);
    const int oldA = ga->GetUnitPosition(la), oldD = gd->GetUnitPosition(ld);
    Start(a, d);
    m_state.SetDuel(true);
    m_state.SetLeaderOldPosition(true, oldA);
    m_state.SetLeaderOldPosition(false, oldD);
    for (const auto& [group, old] : {std::pair{a, oldA}, std::pair{d, oldD}}) {
        if (old != 2) {
            ASSERT_TRUE(VisitorSwapUnitPosition(2, group, old, group, m_map.get(), kVisitorApply));
        }
    }
    m_state.SetStatus(ld, kStatusDead, true);
    m_script.Add({0});
    TurnStart();
    EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultWin}));
    EXPECT_FALSE(m_state.IsDuel());
    EXPECT_EQ(GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la), oldA);
    EXPECT_EQ(GetUnitGroupOf(m_map.get(), d)->GetUnitPosition(ld), oldD);
}

struct FlowHitRollCase {
    const char* name;
    const LDifficultyLevel* level;
    bool human;
    uint32_t first, second;
    bool missed;
};
const FlowHitRollCase kFlowHitRollCases[] = {
    {"average hit", &LDifficultyLevel::L_AVERAGE, false, 80, 81, false},
    {"average miss", &LDifficultyLevel::L_AVERAGE, false, 81, 81, true},
    {"easy miss", &LDifficultyLevel::L_EASY, false, 66, 66, true},
    {"easy hit", &LDifficultyLevel::L_EASY, false, 65, 66, false},
    {"easy human hit", &LDifficultyLevel::L_EASY, true, 80, 80, false},
    {"hard hit", &LDifficultyLevel::L_HARD, false, 85, 85, false},
    {"hard miss", &LDifficultyLevel::L_HARD, false, 86, 86, true},
    {"very hard hit", &LDifficultyLevel::L_VERY_HARD, false, 90, 91, false},
    {"very hard miss", &LDifficultyLevel::L_VERY_HARD, false, 91, 91, true},
};
class BattleFlowHitRollTest : public BattleFlowTest, public testing::WithParamInterface<FlowHitRollCase> {};

// The miss test: r = (draw + draw) / 2 misses above the chance; a computer side's chance moves with
// the game difficulty (power 80: easy 65, hard 85, very hard 90), a human side's does not.
TEST_P(BattleFlowHitRollTest, TheHitRollFollowsTheDifficultyForComputerSidesOnly) {
    const FlowHitRollCase& c = GetParam();
    ASSERT_TRUE(VisitorInfoDifficulty(*c.level, m_map.get(), kVisitorApply));
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    if (c.human) MakeHuman(a);
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_script.Add({0, 0, 0, 0});
    CBatLogic logic(m_map.get(), &m_state);
    logic.StartBattle();
    ASSERT_EQ(logic.GetCurrentUnit(), la);
    TurnStart();
    m_script.Add({c.first, c.second});
    if (!c.missed) m_script.Add({0});
    Act(kBatActionAttack, ld, la);
    ASSERT_EQ(m_sender.results.size(), 1u);
    const RecordedResult& r = m_sender.results[0];
    EXPECT_EQ(r.actor, la);
    EXPECT_EQ(r.code, kBatResultAttack);
    EXPECT_EQ(r.attackClass, "L_DAMAGE");
    ASSERT_EQ(r.targets.size(), 1u);
    EXPECT_EQ(r.targets[0].target, ld);
    EXPECT_EQ(r.targets[0].missed, c.missed);
    EXPECT_EQ(r.targets[0].amount, c.missed ? 0 : kDamage);
    EXPECT_EQ(UnitHp(ld), c.missed ? 100 : 100 - kDamage);
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowHitRollTest, testing::ValuesIn(kFlowHitRollCases),
                         kytest::CaseName());

struct FlowSureHitCase {
    const char* name;
    int soldiers;
};
const FlowSureHitCase kFlowSureHitCases[] = {{"three targets", 2}, {"four targets", 3}};
class BattleFlowSureHitTest : public BattleFlowTest, public testing::WithParamInterface<FlowSureHitCase> {};

// An attack on all enemies hits the first living target that is not immune whatever its roll when
// it has more than 3 targets; with 3 every roll counts.
TEST_P(BattleFlowSureHitTest, AnAttackOnMoreThanThreeTargetsHitsOneForSure) {
    const int soldiers = GetParam().soldiers;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID archer = AddUnit(a, kReachAll, 1);
    ASSERT_FALSE(archer.IsEmpty());
    const CNorUnitGroup* group = GetUnitGroupOf(m_map.get(), d);
    for (int place = 0, added = 0; place < 6 && added < soldiers; ++place)
        if (group->GetUnitIdByPosition(place).IsEmpty() && !AddUnit(d, kPlain, place).IsEmpty()) ++added;
    Start(a, d);
    ASSERT_EQ(GetUnitGroupOf(m_map.get(), d)->GetUnitCount(), 1 + soldiers);
    // Entries: the archer, the attacker's leader, then the defenders; the archer goes first.
    m_script.Add({9, 0});
    for (int i = 0; i < 1 + soldiers; ++i)
        m_script.Add({0});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), archer);
    TurnStart();
    const KyVector<CNorvastID> targets = GetUnitGroupOf(m_map.get(), d)->GetUnits();
    const bool guaranteed = targets.size() > 3;
    for (size_t i = 0; i < targets.size(); ++i) {
        m_script.Add({99, 99});
        if (guaranteed && i == 0) m_script.Add({0});
    }
    Act(kBatActionAttack, targets[0], archer);
    ASSERT_EQ(m_sender.results.size(), 1u);
    const RecordedResult& r = m_sender.results[0];
    ASSERT_EQ(r.targets.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        EXPECT_EQ(r.targets[i].target, targets[i]);
        EXPECT_EQ(r.targets[i].missed, !(guaranteed && i == 0)) << i;
    }
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowSureHitTest, testing::ValuesIn(kFlowSureHitCases),
                         kytest::CaseName());

struct FlowImmuneOfferCase {
    const char* name;
    bool human;
};
const FlowImmuneOfferCase kFlowImmuneOfferCases[] = {{"computer", false}, {"human", true}};
class BattleFlowImmuneOfferTest : public BattleFlowTest,
                                  public testing::WithParamInterface<FlowImmuneOfferCase> {};

// Targets that are always immune stay on offer to a human side (outside automatic battle), and are
// filtered out for a computer side.
TEST_P(BattleFlowImmuneOfferTest, AnAlwaysImmuneTargetIsOfferedToHumanSidesOnly) {
    const bool human = GetParam().human;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID archer = AddUnit(a, kReachAll, 1);
    const CNorvastID immune = AddUnit(d, kImmune, 1);
    ASSERT_FALSE(immune.IsEmpty());
    if (human) MakeHuman(a);
    Start(a, d);
    CBatActionChoices choices;
    GetBattleActionChoices(m_map.get(), &m_state, archer, choices);
    ASSERT_TRUE(choices.IsAllowed(kBatActionAttack));
    EXPECT_EQ(choices.Attack().groupId, d);
    EXPECT_EQ(choices.Attack().codes.count(1), human ? 1u : 0u);
    EXPECT_EQ(choices.Attack().codes.count(GetUnitGroupOf(m_map.get(), d)->GetUnitPosition(Leader(d))), 1u);
    // A human side's attack on it is accepted and recorded as always immune.
    if (!human) return;
    m_state.QueueAppend(archer, 1);
    m_state.SetTurnStartPending(false);
    m_state.SetRound(1);
    // The leader's roll and damage, the immune unit's roll, then the next round's initiative.
    m_script.Add({0, 0, 0, 0, 0});
    m_script.Add({0, 0, 0, 0});
    Act(kBatActionAttack, immune, archer);
    ASSERT_FALSE(m_sender.results.empty());
    const RecordedResult& r = m_sender.results[0];
    bool found = false;
    for (const ResultTarget& t : r.targets)
        if (t.target == immune) {
            found = true;
            EXPECT_TRUE(t.immune);
            EXPECT_TRUE(t.alwaysImmune);
            EXPECT_EQ(t.amount, 0);
        }
    EXPECT_TRUE(found);
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowImmuneOfferTest, testing::ValuesIn(kFlowImmuneOfferCases),
                         kytest::CaseName());

// A round whose queue comes out empty (every able unit skips its initiative) is passed over: the
// next look at the current unit builds the following round.
TEST_F(BattleFlowTest, ARoundWithNobodyQueuedIsPassedOver) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetSkipNextInitiative(la, true);
    m_state.SetSkipNextInitiative(ld, true);
    CBatLogic logic(m_map.get(), &m_state);
    EXPECT_TRUE(logic.GetCurrentUnit().IsEmpty());
    EXPECT_EQ(m_state.GetRound(), 1);
    CheckInvariants("after the empty round");
    // The next step's turn start builds round 2, and its first unit acts.
    m_script.Add({0, 0});
    FixedChooser defend;
    EXPECT_FALSE(Step(defend));
    EXPECT_EQ(m_state.GetRound(), 2);
    ASSERT_EQ(m_sender.Codes(), std::vector<int>({kBatResultDefend}));
    EXPECT_EQ(m_sender.results[0].actor, la);
    EXPECT_EQ(logic.GetCurrentUnit(), ld);
}

// Auto battle and resolve leave the unit its turn (one more action in its slot); both, once set, stay
// set through every later action.
TEST_F(BattleFlowTest, AutoBattleAndResolveKeepTheTurn) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_script.Add({0, 0});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), la);
    TurnStart();
    struct Step {
        int kind;
        int code;
        bool autoAfter, resolveAfter;
        CNorvastID currentAfter;
    };
    const Step steps[] = {
        {kBatActionAutoBattle, kBatResultAutoBattle, true, false, la},
        {kBatActionResolve, kBatResultResolve, true, true, la},
        {kBatActionDefend, kBatResultDefend, true, true, ld},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.kind);
        const size_t before = m_sender.results.size();
        Act(step.kind, ld, la);
        ASSERT_EQ(m_sender.results.size(), before + 1);
        EXPECT_EQ(m_sender.results.back().code, step.code);
        EXPECT_EQ(m_sender.results.back().actor, la);
        EXPECT_EQ(m_state.IsAutoBattle(), step.autoAfter);
        EXPECT_EQ(m_state.IsResolve(), step.resolveAfter);
        EXPECT_EQ(logic.GetCurrentUnit(), step.currentAfter);
    }
    EXPECT_EQ(FlowCounts(m_state), std::vector<int>({1}));
}

struct FlowResolveCase {
    const char* name;
    bool resolve;
};
const FlowResolveCase kFlowResolveCases[] = {{"fought", false}, {"resolved", true}};
class BattleFlowResolveTest : public BattleFlowTest, public testing::WithParamInterface<FlowResolveCase> {};

// The round limit spares a battle with a human-owned group unless it is resolved.
TEST_P(BattleFlowResolveTest, TheRoundLimitSparesHumanSidesUnlessResolved) {
    const bool resolve = GetParam().resolve;
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    MakeHuman(d);
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetRound(40);
    m_state.SetResolve(resolve);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);
    m_script.Add({0, 0});
    Act(kBatActionDefend, ld, ld);
    EXPECT_EQ(m_state.GetRound(), 41);
    EXPECT_EQ(m_state.HasStatus(la, kStatusRetreating), resolve);
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowResolveTest, testing::ValuesIn(kFlowResolveCases),
                         kytest::CaseName());

struct FlowLastingParalysisCase {
    const char* name;
    bool disablerFirst;
    uint32_t chance;
    std::vector<int> codes;
    bool stillParalysed;
};
const FlowLastingParalysisCase kFlowLastingParalysisCases[] = {
    {"at the disabler's turn", true, 0, {}, true},
    {"stays", false, 13, {kBatResultSkip}, true},
    {"ends", false, 14, {kBatResultParalysisEnded}, false},
};
class BattleFlowLastingParalysisTest : public BattleFlowTest,
                                       public testing::WithParamInterface<FlowLastingParalysisCase> {};

// A lasting paralysis never ends at its disabler's turn and ends by chance at the unit's own turn
// start: begun in round 3 and tested in round 5, it ends when draw + 1 reaches 35 - 10 x 2. Either
// way the unit's turn is lost.
TEST_P(BattleFlowLastingParalysisTest, ALastingParalysisEndsByChanceAtTheUnitsOwnTurn) {
    const FlowLastingParalysisCase& c = GetParam();
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    m_state.SetStatus(ld, kStatusParalyzed, true);
    m_state.SetStatus(ld, kStatusDisableLasting, true);
    m_state.SetDisablerId(ld, la);
    m_state.SetDisableRound(ld, 3);
    m_state.SetRound(4);
    if (c.disablerFirst)
        m_script.Add({9, 0});
    else
        m_script.Add({0, 9, c.chance});
    TurnStart();
    EXPECT_EQ(m_state.GetRound(), 5);
    EXPECT_EQ(m_sender.Codes(), c.codes);
    EXPECT_EQ(m_state.HasStatus(ld, kStatusParalyzed), c.stillParalysed);
    EXPECT_EQ(m_state.HasStatus(ld, kStatusDisableLasting), c.stillParalysed);
    EXPECT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), la);
    EXPECT_TRUE(m_script.draws.empty());
    if (!c.disablerFirst) {
        EXPECT_EQ(m_script.ranges.back(), 100u);
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowLastingParalysisTest, testing::ValuesIn(kFlowLastingParalysisCases),
                         kytest::CaseName());

// When one side is wiped out while a healer of the other is still queued, the healers with a target
// get one healing round; the battle is over only after it (kBatResultWin).
TEST_F(BattleFlowTest, AWipeOutLeavesTheHealersOneRound) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kFrailLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const int leaderPlace = GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la);
    const CNorvastID healer = AddUnit(a, kHealer, CNorUnitGroup::PartnerPosition(leaderPlace));
    ASSERT_FALSE(healer.IsEmpty());
    Start(a, d);
    // Entries: the healer (20), the leader (50), the defender (59).
    m_script.Add({0, 0, 9});
    CBatLogic logic(m_map.get(), &m_state);
    ASSERT_EQ(logic.GetCurrentUnit(), ld);
    TurnStart();
    m_script.Add({0, 0, 0});
    Act(kBatActionAttack, la, ld);
    ASSERT_EQ(logic.GetCurrentUnit(), la);
    TurnStart();
    // The hit, then the healing round's initiative for the two living units.
    m_script.Add({0, 0, 0, 0, 0});
    Act(kBatActionAttack, ld, la);
    EXPECT_TRUE(m_state.HasStatus(ld, kStatusDead));
    // The kill is shared out at once: the defender's 10 points over the two attackers, and the
    // death counted so that it is shared only once.
    EXPECT_EQ(m_state.GetUnitXp(la), 5);
    EXPECT_EQ(m_state.GetUnitXp(healer), 5);
    EXPECT_EQ(m_state.GetUnitXp(ld), 0);
    EXPECT_TRUE(m_state.HasStatus(ld, kStatusDeathCounted));
    EXPECT_TRUE(m_state.IsHealingRound());
    EXPECT_EQ(m_state.GetRound(), 2);
    EXPECT_FALSE(logic.IsBattleOver());
    ASSERT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({healer}));
    TurnStart();
    // The next round's initiative once the healing round ran out.
    m_script.Add({0, 0});
    Act(kBatActionAttack, la, healer);
    EXPECT_FALSE(m_state.IsHealingRound());
    EXPECT_TRUE(logic.IsBattleOver());
    EXPECT_EQ(m_sender.Codes(),
              std::vector<int>({kBatResultAttack, kBatResultAttack, kBatResultAttack, kBatResultWin}));
    ASSERT_EQ(m_sender.results.size(), 4u);
    const RecordedResult& heal = m_sender.results[2];
    EXPECT_EQ(heal.actor, healer);
    EXPECT_EQ(heal.attackClass, "L_HEAL");
    ASSERT_EQ(heal.targets.size(), 1u);
    EXPECT_EQ(heal.targets[0].target, la);
    EXPECT_EQ(heal.targets[0].amount, 20);
    EXPECT_EQ(UnitHp(la), 100 - kDamage + 20);
    EXPECT_EQ(m_sender.results[3].actor, la);
    EXPECT_TRUE(m_sender.results[3].attackerSide);
    EXPECT_TRUE(m_script.draws.empty());
}

namespace {

// The statuses of the record between `first` and `last` that the unit has.
std::vector<int> FlowStatuses(const CBattleState& state, const CNorvastID& unit, int first, int last) {
    std::vector<int> set;
    for (int bit = first; bit <= last; ++bit)
        if (state.HasStatus(unit, bit)) set.push_back(bit);
    return set;
}

// The source wards (entry offset 32) and class wards (36) of the unit's entry in the record's image.
std::pair<uint32_t, uint32_t> FlowWards(const CBattleState& state, const CNorvastID& unit) {
    const FlowBytes bytes = FlowImage(state);
    auto u32 = [](const uint8_t* at) {
        return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    };
    for (int i = 0; i < CBattleState::kUnitEntryCount; ++i) {
        const uint8_t* entry = bytes.image + 56 * i;
        if (u32(entry) == unit.GetRaw()) return {entry[32], u32(entry + 36)};
    }
    ADD_FAILURE() << "no entry for " << unit.ToString().c_str();
    return {};
}

// The units of a group on every place but the leader's, of the type; empty ids where one was refused.
std::vector<CNorvastID> FlowFillGroup(BattleFlowTest& t, const CNorvastID& stack, const char* type) {
    std::vector<CNorvastID> units;
    const int leaderPlace = GetUnitGroupOf(t.m_map.get(), stack)->GetUnitPosition(t.Leader(stack));
    for (int place = 0; place < CBattleState::kPositionCount; ++place)
        if (place != leaderPlace) units.push_back(t.AddUnit(stack, type, place));
    return units;
}

} // namespace

struct FlowWardCase {
    const char* name;
    const char* attacker;
    const LAttackClass* spent;
    const LAttackClass* kept;
    const LAttackSource* source;
    uint32_t sourceBits, classBits;
};
// The record's indexes: class poison 9, frostbite 10; source earth 7, water 5.
const FlowWardCase kFlowWardCases[] = {
    {"poison", kPoisoner, &LAttackClass::L_POISON, &LAttackClass::L_FROSTBITE, &LAttackSource::L_EARTH,
     1u << 7, 1u << 9},
    {"frostbite", kFrostbiter, &LAttackClass::L_FROSTBITE, &LAttackClass::L_POISON, &LAttackSource::L_WATER,
     1u << 5, 1u << 10},
};
class BattleFlowWardTest : public BattleFlowTest, public testing::WithParamInterface<FlowWardCase> {};

// A unit once immune to both attacks, by class and by source, resists the first attack of each; the
// record spends the wards of that attack's class and source, each at its own bit, and keeps the other
// attack's wards.
TEST_P(BattleFlowWardTest, AResistedAttackSpendsTheWardBitsOfItsOwnClassAndSource) {
    const FlowWardCase& c = GetParam();
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID actor = AddUnit(a, c.attacker, 0);
    const CNorvastID proof = AddUnit(d, kColdProof, 0);
    ASSERT_FALSE(actor.IsEmpty() || proof.IsEmpty());
    const IAttack* attack = GetOwnerAttack(m_map.get(), actor, 1);
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->GetAttackSource(), *c.source);
    Start(a, d);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(actor, 1);
    m_state.QueueAppend(Leader(d), 1);
    m_state.SetTurnStartPending(false);
    m_script.Add({0, 0}); // the hit roll lands
    Act(kBatActionAttack, proof, actor);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].attackClass, c.spent->GetText());
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_TRUE(m_sender.results[0].targets[0].immune);
    EXPECT_FALSE(m_sender.results[0].targets[0].alwaysImmune);
    EXPECT_EQ(FlowStatuses(m_state, proof, kStatusPoisoned, kStatusFrostbiteLasting), std::vector<int>{});
    EXPECT_EQ(FlowWards(m_state, proof), std::make_pair(c.sourceBits, c.classBits));
    EXPECT_TRUE(m_state.IsClassWardUsed(proof, *c.spent));
    EXPECT_FALSE(m_state.IsClassWardUsed(proof, *c.kept));
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowWardTest, testing::ValuesIn(kFlowWardCases), kytest::CaseName());

// The share-out after an action: each side's kills (XP_KILLED 10 for each enemy dead and not counted
// yet) are divided among the side's units that still count (not counted dead, not gone, not kept
// out, not summoned), and the share goes to every unit of the side that is alive and stayed, a
// summoned one included; hidden units take no part, the dead get nothing and their deaths are counted.
TEST_F(BattleFlowTest, TheExperienceIsSharedAmongTheUnitsThatStillCount) {
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const std::vector<CNorvastID> as = FlowFillGroup(*this, a, kPlain), ds = FlowFillGroup(*this, d, kPlain);
    ASSERT_EQ(as.size(), 5u);
    ASSERT_EQ(ds.size(), 5u);
    for (const CNorvastID& unit : as)
        ASSERT_FALSE(unit.IsEmpty());
    for (const CNorvastID& unit : ds)
        ASSERT_FALSE(unit.IsEmpty());
    Start(a, d);
    struct Role {
        const char* name;
        CNorvastID unit;
        std::vector<int> statuses;
        bool hidden;
        int xpBefore, xpAfter;
        bool deathCounted;
    };
    // The attacker's share: the defender's three new deaths (30) over the leader and the unit dying
    // now, 15 each; the defender's: the attacker's new death (10) over its 5 that count, 2 each.
    const Role roles[] = {
        {"attacker leader", la, {}, false, 3, 18, false},
        {"hidden", as[0], {}, true, 0, 0, false},
        {"summoned", as[1], {kStatusSummoned}, false, 0, 15, false},
        {"left", as[2], {kStatusRetreated}, false, 4, 4, false},
        {"kept out", as[3], {kStatusKeptOut}, false, 4, 4, false},
        {"dying", as[4], {kStatusDead}, false, 7, 0, true},
        {"defender leader", ld, {}, false, 0, 2, false},
        {"defender", ds[0], {}, false, 1, 3, false},
        {"dying defender 1", ds[1], {kStatusDead}, false, 0, 0, true},
        {"dying defender 2", ds[2], {kStatusDead}, false, 0, 0, true},
        {"dying defender 3", ds[3], {kStatusDead}, false, 0, 0, true},
        {"counted before", ds[4], {kStatusDeathCounted, kStatusDead}, false, 5, 0, true},
    };
    for (const Role& r : roles) {
        for (int status : r.statuses)
            m_state.SetStatus(r.unit, status, true);
        m_state.SetUnitActive(r.unit, !r.hidden);
        m_state.SetUnitXp(r.unit, r.xpBefore);
    }
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(la, 1);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);
    Act(kBatActionDefend, la, la);
    EXPECT_EQ(m_sender.Codes(), std::vector<int>({kBatResultDefend}));
    for (const Role& r : roles) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(m_state.GetUnitXp(r.unit), r.xpAfter);
        EXPECT_EQ(m_state.HasStatus(r.unit, kStatusDeathCounted), r.deathCounted);
    }
}

struct FlowShortEffectCase {
    const char* name;
    int kind; // the action that ends the unit's turn
    std::vector<int> before, after;
};
const FlowShortEffectCase kFlowShortEffectCases[] = {
    {"the end of the turn ends a raise and a lowering",
     kBatActionDefend,
     {kStatusBoostDamage2, kStatusLowerDamage1},
     {}},
    {"and the highest levels", kBatActionDefend, {kStatusBoostDamage4, kStatusLowerDamage2}, {}},
    {"a lasting raise stays",
     kBatActionDefend,
     {kStatusBoostDamage1, kStatusBoostDamageLasting, kStatusLowerDamage2},
     {kStatusBoostDamage1, kStatusBoostDamageLasting}},
    {"a lasting lowering stays",
     kBatActionDefend,
     {kStatusBoostDamage3, kStatusLowerDamage1, kStatusLowerDamageLasting},
     {kStatusLowerDamage1, kStatusLowerDamageLasting}},
    {"a lowered initiative waits for the next roll",
     kBatActionDefend,
     {kStatusLowerInitiative},
     {kStatusLowerInitiative}},
    {"a wait keeps every one",
     kBatActionWait,
     {kStatusBoostDamage4, kStatusLowerDamage2, kStatusLowerInitiative},
     {kStatusBoostDamage4, kStatusLowerDamage2, kStatusLowerInitiative}},
};
class BattleFlowShortEffectTest : public BattleFlowTest,
                                  public testing::WithParamInterface<FlowShortEffectCase> {};

// When a unit's turn ends, its damage raise (5-8) ends unless lasting (9) and its damage lowering
// (10-11) unless lasting (12); a unit that waited keeps them, and no other unit's end.
TEST_P(BattleFlowShortEffectTest, ShortEffectsEndWithTheTurnButNotWithAWait) {
    const FlowShortEffectCase& c = GetParam();
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    Start(a, d);
    const CNorvastID la = Leader(a), ld = Leader(d);
    for (int status : c.before)
        m_state.SetStatus(la, status, true);
    m_state.SetStatus(ld, kStatusBoostDamage2, true);
    m_state.SetStatus(ld, kStatusLowerDamage1, true);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(la, 1);
    m_state.QueueAppend(ld, 1);
    m_state.SetTurnStartPending(false);
    Act(c.kind, la, la);
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), ld);
    EXPECT_EQ(FlowStatuses(m_state, la, kStatusBoostDamage1, kStatusLowerInitiativeLasting), c.after);
    EXPECT_EQ(FlowStatuses(m_state, ld, kStatusBoostDamage1, kStatusLowerInitiativeLasting),
              std::vector<int>({kStatusBoostDamage2, kStatusLowerDamage1}));
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowShortEffectTest, testing::ValuesIn(kFlowShortEffectCases),
                         kytest::CaseName());

struct FlowHealingRoundCase {
    const char* name;
    const char* partner; // beside the wounded leader
    bool healingRound;
};
const FlowHealingRoundCase kFlowHealingRoundCases[] = {{"a healer", kHealer, true},
                                                       {"nobody to heal", kPlain, false}};
class BattleFlowHealingRoundTest : public BattleFlowTest,
                                   public testing::WithParamInterface<FlowHealingRoundCase> {};

// Once the defender can no longer fight, a healing round that queues a healer ends the poisoning and
// frostbite of every unit, hidden ones included (statuses and rounds), and nothing else; when it
// queues nobody they stay and the battle is over.
TEST_P(BattleFlowHealingRoundTest, AHealingRoundEndsEveryPoisonAndFrostbite) {
    const FlowHealingRoundCase& c = GetParam();
    const CNorvastID a = NewStack(kLeader, CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const int leaderPlace = GetUnitGroupOf(m_map.get(), a)->GetUnitPosition(la);
    const int partnerPlace = CNorUnitGroup::PartnerPosition(leaderPlace);
    const CNorvastID partner = AddUnit(a, c.partner, partnerPlace);
    int hiddenPlace = 0;
    while (hiddenPlace == leaderPlace || hiddenPlace == partnerPlace)
        ++hiddenPlace;
    const CNorvastID hidden = AddUnit(a, kPlain, hiddenPlace);
    ASSERT_FALSE(partner.IsEmpty() || hidden.IsEmpty());
    ASSERT_TRUE(VisitorChangeUnitHP(la, -kDamage, m_map.get(), kVisitorApply));
    Start(a, d);
    struct Afflicted {
        CNorvastID unit;
        std::vector<int> lasting; // statuses the healing round leaves
    };
    const Afflicted afflicted[] = {{la, {kStatusBoostDamage3, kStatusBoostDamageLasting}},
                                   {partner, {kStatusLowerDamage1, kStatusLowerDamageLasting}},
                                   {hidden, {}}};
    const std::vector<int> cold = {kStatusPoisoned, kStatusPoisonLasting, kStatusFrostbitten,
                                   kStatusFrostbiteLasting};
    for (const Afflicted& u : afflicted) {
        for (int status : u.lasting)
            m_state.SetStatus(u.unit, status, true);
        for (int status : cold)
            m_state.SetStatus(u.unit, status, true);
        m_state.SetPoisonRound(u.unit, 1);
        m_state.SetFrostbiteRound(u.unit, 1);
    }
    m_state.SetUnitActive(hidden, false);
    m_state.SetStatus(ld, kStatusDead, true);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(la, 1);
    m_state.QueueAppend(partner, 1);
    m_state.SetTurnStartPending(false);
    m_script.Add({0, 0}); // the healing round's initiative of the leader and the partner
    Act(kBatActionDefend, la, la);
    EXPECT_EQ(m_state.IsHealingRound(), c.healingRound);
    EXPECT_EQ(CBatLogic(m_map.get(), &m_state).IsBattleOver(), !c.healingRound);
    if (c.healingRound) {
        EXPECT_EQ(FlowQueue(m_state), std::vector<CNorvastID>({partner}));
    }
    for (const Afflicted& u : afflicted) {
        SCOPED_TRACE(u.unit.ToString().c_str());
        EXPECT_EQ(FlowStatuses(m_state, u.unit, kStatusPoisoned, kStatusFrostbiteLasting),
                  c.healingRound ? std::vector<int>{} : cold);
        EXPECT_EQ(m_state.GetPoisonRound(u.unit), c.healingRound ? 0 : 1);
        EXPECT_EQ(m_state.GetFrostbiteRound(u.unit), c.healingRound ? 0 : 1);
        EXPECT_EQ(FlowStatuses(m_state, u.unit, kStatusBoostDamage1, kStatusLowerDamageLasting), u.lasting);
    }
    EXPECT_TRUE(m_script.draws.empty());
}
INSTANTIATE_TEST_SUITE_P(Cases, BattleFlowHealingRoundTest, testing::ValuesIn(kFlowHealingRoundCases),
                         kytest::CaseName());

// The engine's steps that change several objects of the map (an action, a turn start, the end of a
// battle), with each fetch for change refused in turn, each run on its own copy of the record: a battle step
// keeps what it has done, so the steps answer true, but none may stumble over a refusal or leave a change
// batch open.
using FlowStepCase = kytest::AllOrNothingCase<BattleFlowTest>;

// The step on a copy of the record, with zeros for every draw and a sender of its own.
template <class Step>
kytest::RuleAction FlowStepOnCopy(BattleFlowTest& t, Step step) {
    return [&t, state = t.m_state, step](INorvastObjectMap* m) {
        CBattleState copy = state;
        t.m_script.draws.assign(32, 0);
        RecordingSender sender;
        CBatLogic logic(m, &copy);
        step(logic, sender);
        return true;
    };
}

const FlowStepCase kFlowStepAllOrNothingCases[] = {
    {"an attack that kills",
     [](BattleFlowTest& t) -> kytest::RuleAction {
         const CNorvastID a = t.NewStack(kLeader, CKyPoint(2, 30));
         const CNorvastID d = t.NewStack(kFrailLeader, CKyPoint(6, 30));
         const CNorvastID front = t.AddUnit(a, kReachAll, 0);
         const CNorvastID target = t.AddUnit(d, kFrail, 0);
         EXPECT_FALSE(front.IsEmpty() || target.IsEmpty());
         t.Start(a, d);
         t.m_state.QueueClear();
         t.m_state.QueueAppend(front, 1);
         t.m_state.SetTurnStartPending(false);
         return FlowStepOnCopy(t, [target, front](CBatLogic& logic, RecordingSender& sender) {
             logic.ProcessAction(sender, kBatActionAttack, target, front);
         });
     },
     true},
    {"a turn start under poison and frostbite",
     [](BattleFlowTest& t) -> kytest::RuleAction {
         const CNorvastID a = t.NewStack(kLeader, CKyPoint(2, 30));
         const CNorvastID d = t.NewStack(kLeader, CKyPoint(6, 30));
         const CNorvastID front = t.AddUnit(a, kPlain, 0);
         EXPECT_FALSE(front.IsEmpty());
         t.Start(a, d);
         t.m_state.QueueClear();
         t.m_state.QueueAppend(front, 1);
         t.m_state.SetTurnStartPending(true);
         t.m_state.SetStatus(front, kStatusPoisoned, true);
         t.m_state.SetPoisonAttackId(front, CNorvastID::FromString("G000AA000b"));
         t.m_state.SetStatus(front, kStatusFrostbitten, true);
         t.m_state.SetFrostbiteAttackId(front, CNorvastID::FromString("G000AA001e"));
         return FlowStepOnCopy(
             t, [](CBatLogic& logic, RecordingSender& sender) { logic.BeginUnitTurn(sender); });
     },
     true},
    {"the end of a duel",
     [](BattleFlowTest& t) -> kytest::RuleAction {
         const CNorvastID a = t.NewStack(kLeader, CKyPoint(2, 30));
         const CNorvastID d = t.NewStack(kLeader, CKyPoint(6, 30));
         EXPECT_FALSE(t.AddUnit(a, kPlain, 0).IsEmpty());
         EXPECT_FALSE(t.AddUnit(a, kPlain, 1).IsEmpty());
         const CNorvastID la = t.Leader(a), ld = t.Leader(d);
         const int oldA = GetUnitGroupOf(t.m_map.get(), a)->GetUnitPosition(la);
         const int oldD = GetUnitGroupOf(t.m_map.get(), d)->GetUnitPosition(ld);
         t.Start(a, d);
         t.m_state.SetDuel(true);
         t.m_state.SetLeaderOldPosition(true, oldA == 2 ? 3 : oldA);
         t.m_state.SetLeaderOldPosition(false, oldD == 2 ? 3 : oldD);
         t.m_state.SetStatus(ld, kStatusDead, true);
         return FlowStepOnCopy(t,
                               [](CBatLogic& logic, RecordingSender& sender) { logic.FinishBattle(sender); });
     },
     true},
};

class FlowStepAllOrNothingTest : public BattleFlowTest, public testing::WithParamInterface<FlowStepCase> {};

TEST_P(FlowStepAllOrNothingTest, ARefusedStepStumblesNowhere) {
    const kytest::RuleAction action = GetParam().make(*this);
    kytest::ExpectAllOrNothingRow(*m_map, action, GetParam().answersTrue);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowStepAllOrNothingTest, testing::ValuesIn(kFlowStepAllOrNothingCases),
                         kytest::CaseName());

} // namespace battletest
