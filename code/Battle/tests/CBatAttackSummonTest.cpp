// Summoning in battle: which form comes and where, the units it displaces, and how the summoned unit
// leaves again (its summoner dead, the battle over) with the displaced units back on their cells.
#include "BattleFlowFixture.h"

#include "Battle/BatAttackFactory.h"
#include "Battle/CBatAttackSummon.h"
#include "Battle/CBattleDriver.h"
#include "KyBase/KyRandom.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBatPositionId.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "TestSupport/KyTestCaseName.h"

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace battletest {
namespace batsummon {

// Summon attacks copied from the sample's: reach any, reach adjacent, reach all; one whose forms are
// small only; one without any form; one that brings a stack leader's type.
constexpr const char kSummonAny[] = "G000AA0070";
constexpr const char kSummonAdjacent[] = "G000AA0071";
constexpr const char kSummonAll[] = "G000AA0072";
constexpr const char kSummonSmall[] = "G000AA0073";
constexpr const char kSummonNone[] = "G000AA0074";
constexpr const char kSummonLeader[] = "G000AA0075";

// Small summoners, one per summon attack, in that order.
constexpr const char kSummonerAny[] = "G000UU0170";
constexpr const char kSummonerAdjacent[] = "G000UU0171";
constexpr const char kSummonerAll[] = "G000UU0172";
constexpr const char kSummonerSmall[] = "G000UU0173";
constexpr const char kSummonerNone[] = "G000UU0174";
constexpr const char kSummonerLeader[] = "G000UU0175";
// The forms: a large fighter, a small fighter reaching an adjacent enemy, a small one reaching all.
constexpr const char kBig[] = "G000UU0176";
constexpr const char kMelee[] = "G000UU0177";
constexpr const char kRanged[] = "G000UU0178";

class BatSummonTest : public BattleFlowTest {
public:
    static void SetUpTestSuite() {
        BattleFlowTest::SetUpTestSuite();
        kytest::TestWorld& w = *s_world;
        const std::pair<const char*, const char*> attacks[] = {
            {kSummonAny, "342"},   {kSummonAdjacent, "341"}, {kSummonAll, "343"},
            {kSummonSmall, "342"}, {kSummonNone, "342"},     {kSummonLeader, "342"},
        };
        const char* summoners[] = {kSummonerAny,   kSummonerAdjacent, kSummonerAll,
                                   kSummonerSmall, kSummonerNone,     kSummonerLeader};
        for (size_t i = 0; i < std::size(attacks); ++i) {
            w.AddCopy("GAttacks.dbf", {{"ATT_ID", "G000AA0012"}},
                      {{"ATT_ID", attacks[i].first}, {"REACH", attacks[i].second}, {"INITIATIVE", "90"}});
            w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}},
                      {{"UNIT_ID", summoners[i]}, {"ATTACK_ID", attacks[i].first}});
        }
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, {{"UNIT_ID", kBig}, {"SIZE_SMALL", "F"}});
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, {{"UNIT_ID", kMelee}});
        w.AddCopy("GUnits.dbf", {{"UNIT_ID", kPlain}}, {{"UNIT_ID", kRanged}, {"ATTACK_ID", "G000AA0041"}});
        for (const char* attack : {kSummonAny, kSummonAdjacent, kSummonAll})
            for (const char* form : {kBig, kMelee, kRanged})
                w.Add("GTransf.dbf", {{"ATTACK_ID", attack}, {"TRANSF_ID", form}});
        for (const char* form : {kMelee, kRanged})
            w.Add("GTransf.dbf", {{"ATTACK_ID", kSummonSmall}, {"TRANSF_ID", form}});
        w.Add("GTransf.dbf", {{"ATTACK_ID", kSummonLeader}, {"TRANSF_ID", kLeader}});
        LoadWorld();
    }

protected:
    const CNorUnitGroup* Group(const CNorvastID& holder) const { return GetUnitGroupOf(m_map.get(), holder); }
    CNorvastID At(const CNorvastID& holder, int place) const {
        const CNorUnitGroup* group = Group(holder);
        return group ? group->GetUnitIdByPosition(place) : CNorvastID();
    }
    std::string TypeAt(const CNorvastID& holder, int place) const {
        const CNorUnit* unit = GetUnit(m_map.get(), At(holder, place));
        return unit ? unit->GetTypeId().ToString().c_str() : "";
    }
    // Kills the unit in the scenario and in the battle, its death counted.
    void Kill(const CNorvastID& unit) {
        ASSERT_TRUE(VisitorChangeUnitHP(unit, -UnitHp(unit), m_map.get(), kVisitorApply));
        m_state.SetUnitHp(unit, 0);
        MarkDeadIfKilled(m_map.get(), m_state, unit);
        m_state.SetStatus(unit, CBattleState::kStatusDeathCounted, true);
    }
    // The summon of the unit's first attack, straight on the target, outside the round flow.
    CBatActionResult Summon(const CNorvastID& summoner, const CNorvastID& target) {
        CBatActionResult result(summoner, m_state.IsAttackerUnit(summoner), 0, 1, CNorvastID());
        auto action = CreateBatAttack(m_map.get(), kBatActionAttack, m_state, summoner, summoner, 1, false);
        EXPECT_NE(action, nullptr);
        if (action) action->OnHit(m_map.get(), m_state, target, result);
        CheckInvariants("after a summon");
        return result;
    }
    static std::vector<CBatTargetResult> Targets(const CBatActionResult& result) {
        KyVector<CBatTargetResult> targets;
        result.CopyTargets(targets);
        return std::vector<CBatTargetResult>(targets.begin(), targets.end());
    }
    // A displaced unit: out of its group and hidden in the battle, but still in the scenario.
    void ExpectDisplaced(const CNorvastID& holder, const CNorvastID& unit) {
        EXPECT_FALSE(Group(holder)->HasUnit(unit));
        EXPECT_TRUE(m_state.HasUnit(unit));
        EXPECT_FALSE(m_state.IsUnitActive(unit));
        EXPECT_NE(GetUnit(m_map.get(), unit), nullptr);
    }
    void ExpectBack(const CNorvastID& holder, const CNorvastID& unit, int place) {
        EXPECT_EQ(At(holder, place), unit);
        EXPECT_TRUE(m_state.IsUnitActive(unit));
    }
    // A summoned unit: status 25, the summoner recorded, its entry at the place.
    void ExpectSummoned(const CNorvastID& unit, const CNorvastID& summoner) {
        ASSERT_FALSE(unit.IsEmpty());
        EXPECT_TRUE(m_state.HasStatus(unit, CBattleState::kStatusSummoned));
        EXPECT_EQ(m_state.GetSummonerId(unit), summoner);
        EXPECT_TRUE(m_state.IsUnitActive(unit));
    }
    void ExpectGone(const CNorvastID& unit) {
        EXPECT_FALSE(m_state.HasUnit(unit));
        EXPECT_EQ(GetUnit(m_map.get(), unit), nullptr);
    }
    // A stack whose leader stands in the middle row (places 2, 3 taken by it and nothing else).
    CNorvastID Stack(const CKyPoint& at) {
        const CNorvastID stack = NewStack(kLeader, at);
        const int place = Group(stack)->GetUnitPosition(Leader(stack));
        if (place != 2) VisitorSwapUnitPosition(place, stack, 2, stack, m_map.get(), kVisitorApply);
        EXPECT_EQ(At(stack, 2), Leader(stack));
        return stack;
    }
};

// What stands on a cell of the pair a form is summoned on.
enum SummonFill { kFillEmpty, kFillAlive, kFillDead, kFillBigDead };

struct SummonPlaceCase {
    const char* name;
    const char* summoner;
    SummonFill front, back; // what stands on places 0 and 1
    bool targetFront;       // aim at place 0 (by the unit there, when there is one) or at place 1
    std::vector<uint32_t> draws;
    int place; // where the new unit stands
    const char* form;
    int displaced; // how many units it displaced
};
const SummonPlaceCase kSummonPlaceCases[] = {
    {"an empty pair: a large form", kSummonerAny, kFillEmpty, kFillEmpty, true, {}, 0, kBig, 0},
    {"aimed at the back cell: the large form on the front",
     kSummonerAny,
     kFillEmpty,
     kFillEmpty,
     false,
     {},
     0,
     kBig,
     0},
    {"a dead unit behind: displaced by a large form",
     kSummonerAny,
     kFillEmpty,
     kFillDead,
     true,
     {},
     0,
     kBig,
     1},
    {"aimed at a dead unit in front of a dead one: both go",
     kSummonerAny,
     kFillDead,
     kFillDead,
     true,
     {},
     0,
     kBig,
     2},
    {"a large dead unit: replaced by a large form",
     kSummonerAny,
     kFillBigDead,
     kFillBigDead,
     false,
     {},
     0,
     kBig,
     1},
    {"a living unit behind: a small form from the drawn start",
     kSummonerAny,
     kFillEmpty,
     kFillAlive,
     true,
     {1},
     0,
     kRanged,
     0},
    {"a living unit in front: the back cell prefers reach",
     kSummonerAny,
     kFillAlive,
     kFillEmpty,
     false,
     {0},
     1,
     kRanged,
     0},
    {"no large form: a small one even with room",
     kSummonerSmall,
     kFillEmpty,
     kFillEmpty,
     true,
     {0},
     0,
     kMelee,
     0},
};
class BatSummonPlaceTest : public BatSummonTest, public testing::WithParamInterface<SummonPlaceCase> {};

// Where a form goes and which: a large one needs the pair free (empty cells, one large dead unit, or a
// dead unit on the other cell, which it displaces) and always stands on the front cell; otherwise a
// small one, chosen from a drawn start, a back cell preferring one that reaches further.
TEST_P(BatSummonPlaceTest, TheFormAndItsPlaceFollowTheRoomOnThePair) {
    const SummonPlaceCase& c = GetParam();
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, c.summoner, 4);
    CNorvastID front, back;
    if (c.front == kFillBigDead) {
        front = back = AddUnit(a, kBig, 0);
    } else {
        if (c.front != kFillEmpty) front = AddUnit(a, kPlain, 0);
        if (c.back != kFillEmpty) back = AddUnit(a, kPlain, 1);
    }
    Start(a, d);
    if (c.front == kFillDead || c.front == kFillBigDead) Kill(front);
    if (c.back == kFillDead) Kill(back);
    for (uint32_t draw : c.draws)
        m_script.Add({draw});
    const CNorvastID target = c.targetFront ? (front.IsEmpty() ? CBatPositionId(0) : front)
                                            : (back.IsEmpty() ? CBatPositionId(1) : back);
    const CBatActionResult result = Summon(summoner, target);

    const CNorvastID added = At(a, c.place);
    EXPECT_EQ(TypeAt(a, c.place), c.form);
    ExpectSummoned(added, summoner);
    const auto targets = Targets(result);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].target, added);
    EXPECT_EQ(targets[0].amount, 0);
    int displaced = 0;
    for (const CNorvastID& old : {front, back})
        if (!old.IsEmpty() && !Group(a)->HasUnit(old)) {
            ExpectDisplaced(a, old);
            ++displaced;
        }
    EXPECT_EQ(displaced, c.displaced + (c.front == kFillBigDead ? 1 : 0));
    EXPECT_TRUE(m_script.Spent());
    for (size_t i = 0; i < m_script.modulos.size(); ++i)
        EXPECT_TRUE(m_script.modulos[i]) << "the form is drawn by modulo";
}
INSTANTIATE_TEST_SUITE_P(Cases, BatSummonPlaceTest, testing::ValuesIn(kSummonPlaceCases), kytest::CaseName());

struct SummonTargetCase {
    const char* name;
    const char* summoner;
    std::set<int> expected;
};
// The summoner on place 5 (back, bottom row), the leader on 2, a dead unit on 0: the adjacent reach
// takes the nearest dead unit and the nearest empty cell (3, beside the summoner).
const SummonTargetCase kSummonTargetCases[] = {
    {"reach any", kSummonerAny, {0, 1, 3, 4}},
    {"reach all", kSummonerAll, {0, 1, 3, 4}},
    {"reach adjacent", kSummonerAdjacent, {0, 3}},
};
class BatSummonTargetTest : public BatSummonTest, public testing::WithParamInterface<SummonTargetCase> {};

// The targets: dead units and empty cells of the own group; a reach of any or all offers every empty
// cell, an adjacent reach only the nearest empty ones.
TEST_P(BatSummonTargetTest, TargetsAreDeadUnitsAndEmptyCellsByReach) {
    const SummonTargetCase& c = GetParam();
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, c.summoner, 5);
    const CNorvastID dead = AddUnit(a, kPlain, 0);
    Start(a, d);
    Kill(dead);
    auto action = CreateBatAttack(m_map.get(), kBatActionAttack, m_state, summoner, summoner, 1, false);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->IsSummon(m_state));
    CBatTargetList targets;
    action->FillTargets(m_map.get(), m_state, targets);
    EXPECT_EQ(targets, c.expected);
    CNorvastID group;
    EXPECT_EQ(action->GetTargetGroupId(m_state, group), a);
}
INSTANTIATE_TEST_SUITE_P(Cases, BatSummonTargetTest, testing::ValuesIn(kSummonTargetCases),
                         kytest::CaseName());

// Targets that name nothing to summon on and attacks without a form change nothing: every displaced
// unit is back and nothing is recorded.
TEST_F(BatSummonTest, BadTargetsAndMissingFormsChangeNothing) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, kSummonerAny, 4);
    const CNorvastID none = AddUnit(a, kSummonerNone, 5);
    const CNorvastID dead = AddUnit(a, kPlain, 0);
    const CNorvastID alive = AddUnit(a, kPlain, 1);
    const CNorvastID enemy = AddUnit(d, kPlain, 0);
    Start(a, d);
    Kill(dead);
    auto action = CreateBatAttack(m_map.get(), kBatActionAttack, m_state, summoner, summoner, 1, false);
    ASSERT_NE(action, nullptr);
    const CNorvastID bad[] = {CNorvastID(),          alive, enemy, Leader(d), CBatPositionId(2),
                              CNorvastID::FromRaw(7)};
    for (const CNorvastID& target : bad) {
        SCOPED_TRACE(target.ToString().c_str());
        EXPECT_FALSE(action->IsValidTarget(m_map.get(), m_state, target));
        CBatActionResult result(summoner, true, kBatResultAttack, 1, CNorvastID());
        action->OnHit(m_map.get(), m_state, target, result);
        EXPECT_TRUE(Targets(result).empty());
    }
    // An attack with no form at all.
    EXPECT_TRUE(Targets(Summon(none, dead)).empty());
    ExpectBack(a, dead, 0);
    EXPECT_EQ(Group(a)->GetUnitCount(), 5);
}

// A garrison refuses a stack leader's type: the dead unit taken out for it comes back, and nothing is
// recorded.
TEST_F(BatSummonTest, AGarrisonsRefusalChangesNothing) {
    CNorvastID city;
    for (iterator_omap it(m_map.get(), kIdTypeFortification); !it.IsEnd() && city.IsEmpty(); it.Next())
        city = *it.GetId();
    ASSERT_FALSE(city.IsEmpty());
    const CNorUnitGroup* garrison = Group(city);
    ASSERT_NE(garrison, nullptr);
    std::vector<int> free;
    for (int place = 0; place < 6; ++place)
        if (garrison->GetUnitIdByPosition(place).IsEmpty()) free.push_back(place);
    ASSERT_GE(free.size(), 2u);
    const CNorvastID calling = AddUnit(city, kSummonerLeader, free[0]);
    const CNorvastID fallen = AddUnit(city, kPlain, free[1]);
    ASSERT_FALSE(calling.IsEmpty());
    ASSERT_FALSE(fallen.IsEmpty());
    const CNorvastID attacker = NewStack(kLeader, CKyPoint(6, 30));
    Start(attacker, city);
    Kill(fallen);
    const int count = Group(city)->GetUnitCount();
    EXPECT_TRUE(Targets(Summon(calling, fallen)).empty());
    ExpectBack(city, fallen, free[1]);
    EXPECT_EQ(Group(city)->GetUnitCount(), count);
    EXPECT_TRUE(m_state.HasStatus(fallen, CBattleState::kStatusDead));
}

// A record with no free entry cannot take the form: the new unit leaves the group again, the dead
// unit is back on its cell and nothing is recorded.
TEST_F(BatSummonTest, AFullRecordTakesNoForm) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, kSummonerSmall, 4);
    const CNorvastID fallen = AddUnit(a, kPlain, 0);
    ASSERT_FALSE(fallen.IsEmpty());
    Start(a, d);
    Kill(fallen);
    auto entries = [&] {
        KyVector<CBattleUnitEntry> all;
        m_state.CollectUnits(all, false);
        return static_cast<int>(all.size());
    };
    // Units of other stacks fill every free entry.
    for (int x = 10; entries() < CBattleState::kUnitEntryCount && x < 40; x += 4) {
        const CNorvastID extra = NewStack(kLeader, CKyPoint(x, 10));
        for (int place = 0; place < 6; ++place)
            if (At(extra, place).IsEmpty()) AddUnit(extra, kPlain, place);
        for (const CNorvastID& unit : Group(extra)->GetUnits())
            m_state.AddUnit(m_map.get(), unit, extra);
    }
    ASSERT_EQ(entries(), CBattleState::kUnitEntryCount);
    const int count = Group(a)->GetUnitCount();
    m_script.Add({0});
    EXPECT_TRUE(Targets(Summon(summoner, fallen)).empty());
    ExpectBack(a, fallen, 0);
    EXPECT_EQ(Group(a)->GetUnitCount(), count);
    EXPECT_TRUE(m_script.Spent());
}

// The battle: a large form summoned on a pair whose back cell holds a dead unit hides it; the
// summoner dies, and at the next turn start the form is unsummoned (kBatResultUnsummon) and the dead unit is
// back on its cell. A second summon lasts until the battle ends, and goes then.
TEST_F(BatSummonTest, ASummonEndsWithItsSummonerOrWithTheBattle) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID la = Leader(a), ld = Leader(d);
    const CNorvastID summoner = AddUnit(a, kSummonerAny, 4);
    const CNorvastID fallen = AddUnit(a, kPlain, 1);
    ASSERT_FALSE(summoner.IsEmpty());
    ASSERT_FALSE(fallen.IsEmpty());
    Start(a, d);
    Kill(fallen);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(summoner, 1);
    m_state.QueueAppend(ld, 1);
    m_state.QueueAppend(la, 1);
    TurnStart();
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), summoner);

    Act(kBatActionAttack, CBatPositionId(0), summoner);
    const CNorvastID big = At(a, 0);
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].attackClass, "L_SUMMON");
    ASSERT_EQ(m_sender.results[0].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets[0].target, big);
    EXPECT_EQ(TypeAt(a, 0), kBig);
    EXPECT_EQ(At(a, 1), big);
    ExpectSummoned(big, summoner);
    ExpectDisplaced(a, fallen);

    // The summoner dies before the defender's turn.
    Kill(summoner);
    ASSERT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), ld);
    TurnStart();
    ASSERT_EQ(m_sender.results.size(), 2u);
    EXPECT_EQ(m_sender.results[1].code, kBatResultUnsummon);
    EXPECT_EQ(m_sender.results[1].actor, big);
    ASSERT_EQ(m_sender.results[1].targets.size(), 1u);
    EXPECT_EQ(m_sender.results[1].targets[0].target, big);
    ExpectGone(big);
    ExpectBack(a, fallen, 1);
    EXPECT_TRUE(At(a, 0).IsEmpty());
    EXPECT_TRUE(m_state.HasStatus(fallen, CBattleState::kStatusDead));

    // A second summoner calls a form onto the dead unit itself; the defender's last unit falls and the
    // battle's end removes the form and puts the dead unit back.
    const CNorvastID second = AddUnit(a, kSummonerSmall, 0);
    ASSERT_FALSE(second.IsEmpty());
    m_state.AddUnit(m_map.get(), second, a);
    m_state.QueueClear();
    m_state.QueueAppend(second, 1);
    m_state.QueueAppend(ld, 1);
    m_script.Add({0});
    TurnStart();
    Act(kBatActionAttack, fallen, second);
    const CNorvastID small = At(a, 1);
    ExpectSummoned(small, second);
    ExpectDisplaced(a, fallen);
    Kill(ld);
    m_sender.results.clear();
    CBatLogic(m_map.get(), &m_state).FinishBattle(m_sender);
    CheckInvariants("after the battle's end");
    EXPECT_TRUE(CBatLogic(m_map.get(), &m_state).IsBattleOver());
    ExpectGone(small);
    ExpectBack(a, fallen, 1);
    const std::vector<int> codes = m_sender.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), kBatResultUnsummon), codes.end());
    EXPECT_TRUE(m_script.Spent());
}

// A summon reaching all fills every empty cell of the group in one action, each by the room there; a
// form that falls, or that would flee, is unsummoned (kBatResultUnsummon) at the next turn start.
TEST_F(BatSummonTest, AnAllReachSummonFillsEveryEmptyCellAndItsFormsGoWhenTheyFallOrFlee) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID ld = Leader(d);
    const CNorvastID summoner = AddUnit(a, kSummonerAll, 4);
    ASSERT_FALSE(summoner.IsEmpty());
    Start(a, d);
    m_state.SetRound(1);
    m_state.QueueClear();
    m_state.QueueAppend(summoner, 1);
    m_state.QueueAppend(ld, 1);
    TurnStart();
    // Place 0 takes the large form (cell 1 with it); 3 and 5 draw a small one each from starts 0
    // and 1, and both back cells end on the form that reaches all.
    m_script.Add({0, 1});
    Act(kBatActionAttack, CBatPositionId(0), summoner);
    EXPECT_TRUE(m_script.Spent());
    ASSERT_EQ(m_sender.results.size(), 1u);
    EXPECT_EQ(m_sender.results[0].targets.size(), 3u);
    EXPECT_EQ(TypeAt(a, 0), kBig);
    EXPECT_EQ(At(a, 1), At(a, 0));
    EXPECT_EQ(TypeAt(a, 3), kRanged);
    EXPECT_EQ(TypeAt(a, 5), kRanged);
    const CNorvastID big = At(a, 0), third = At(a, 3), fifth = At(a, 5);
    for (const CNorvastID& form : {big, third, fifth})
        ExpectSummoned(form, summoner);

    // The large form falls, the one on place 3 is set to flee; the summoner's turn comes again.
    Kill(big);
    m_state.SetStatus(third, CBattleState::kStatusRetreating, true);
    m_state.QueueClear();
    m_state.QueueAppend(third, 1);
    m_state.QueueAppend(summoner, 1);
    m_state.SetTurnStartPending(true);
    m_sender.results.clear();
    TurnStart();
    EXPECT_EQ(m_sender.Codes(), (std::vector<int>{kBatResultUnsummon, kBatResultUnsummon}));
    ExpectGone(big);
    ExpectGone(third);
    EXPECT_TRUE(At(a, 0).IsEmpty());
    EXPECT_TRUE(At(a, 1).IsEmpty());
    EXPECT_TRUE(At(a, 3).IsEmpty());
    ExpectSummoned(fifth, summoner);
    EXPECT_EQ(CBatLogic(m_map.get(), &m_state).GetCurrentUnit(), summoner);
}

// A transformed unit that left the battle is a summon target like a dead one; displaced and hidden,
// it still has its shape ended when the battle ends (kBatResultUntransform), after which it is back on its
// cell.
TEST_F(BatSummonTest, ADisplacedTransformedUnitHasItsShapeEndedAtTheBattlesEnd) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, kSummonerSmall, 4);
    const CNorvastID gone = AddUnit(a, kPlain, 0);
    ASSERT_FALSE(gone.IsEmpty());
    Start(a, d);
    ASSERT_TRUE(VisitorTransformUnit(gone, CNorvastID(kFrail), true, m_map.get(), kVisitorApply));
    m_state.SetStatus(gone, CBattleState::kStatusTransformedByOther, true);
    m_state.SetStatus(gone, CBattleState::kStatusRetreated, true);
    m_script.Add({0});
    Summon(summoner, gone);
    const CNorvastID form = At(a, 0);
    ExpectSummoned(form, summoner);
    ExpectDisplaced(a, gone);

    Kill(Leader(d));
    CBatLogic(m_map.get(), &m_state).FinishBattle(m_sender);
    CheckInvariants("after the battle's end");
    ExpectGone(form);
    ExpectBack(a, gone, 0);
    const bool shapeEnded =
        std::any_of(m_sender.results.begin(), m_sender.results.end(), [&](const RecordedResult& r) {
            return r.code == kBatResultUntransform && r.actor == gone;
        });
    EXPECT_TRUE(shapeEnded);
    if (CreateBatEffect(2, gone)) {
        EXPECT_FALSE(GetUnit(m_map.get(), gone)->IsTransformed());
    }
}

// Removing forms puts back what stood on their cells at the battle's start: a large dead unit whose
// cells two small forms took comes back only when both are free.
TEST_F(BatSummonTest, ALargeDisplacedUnitWaitsForBothCells) {
    const CNorvastID a = Stack(CKyPoint(2, 30));
    const CNorvastID d = NewStack(kLeader, CKyPoint(6, 30));
    const CNorvastID summoner = AddUnit(a, kSummonerSmall, 4);
    const CNorvastID giant = AddUnit(a, kBig, 0);
    ASSERT_FALSE(giant.IsEmpty());
    Start(a, d);
    Kill(giant);
    m_script.Add({0, 0});
    Summon(summoner, giant); // aimed through the unit: it stands on place 0
    const CNorvastID first = At(a, 0);
    ExpectSummoned(first, summoner);
    ExpectDisplaced(a, giant);
    Summon(summoner, CBatPositionId(1));
    const CNorvastID second = At(a, 1);
    ExpectSummoned(second, summoner);
    EXPECT_TRUE(m_script.Spent());

    for (const CNorvastID& form : {first, second}) {
        const bool last = form == second;
        CBatActionResult marked(form, true, 13, 1, CNorvastID()), removed(form, true, 13, 1, CNorvastID());
        auto mark = CreateBatEffect(3, form);
        auto remove = CreateBatEffect(4, form);
        ASSERT_NE(mark, nullptr);
        ASSERT_NE(remove, nullptr);
        CBatTargetList targets;
        mark->FillTargets(m_map.get(), m_state, targets);
        EXPECT_EQ(targets, (CBatTargetList{last ? 1 : 0}));
        mark->OnHit(m_map.get(), m_state, form, marked);
        EXPECT_TRUE(m_state.HasStatus(form, CBattleState::kStatusUnsummoned));
        remove->OnHit(m_map.get(), m_state, form, removed);
        CheckInvariants("after an unsummon");
        ExpectGone(form);
        ASSERT_EQ(Targets(removed).size(), 1u);
        EXPECT_EQ(Targets(removed)[0].target, form);
        if (last) {
            ExpectBack(a, giant, 0);
            EXPECT_EQ(At(a, 1), giant);
        } else {
            ExpectDisplaced(a, giant);
        }
    }
    // An effect on a unit the battle no longer has does nothing.
    CBatActionResult again(first, true, 13, 1, CNorvastID());
    CreateBatEffect(4, first)->OnHit(m_map.get(), m_state, first, again);
    EXPECT_TRUE(Targets(again).empty());
    ExpectBack(a, giant, 0);
}

// Picks one of the offered attack targets at random (the test's own generator, not the battle's);
// defends when no attack is offered.
class BatSummonRandomChooser : public IBattleChooser {
public:
    explicit BatSummonRandomChooser(uint32_t seed) : m_random(seed) {}
    CBattleChoice Choose(const INorvastObjectMap* map, const CBattleState& state, const CNorvastID& unit,
                         const CBatActionChoices& choices) override {
        CBattleChoice choice;
        choice.kind = kBatActionDefend;
        choice.target = unit;
        choice.owner = unit;
        const CBatActionChoices::Targets& offered = choices.Attack();
        if (!choices.IsAllowed(kBatActionAttack) || offered.codes.empty()) return choice;
        auto it = offered.codes.begin();
        std::advance(it, m_random() % offered.codes.size());
        const int code = *it;
        const CNorvastID other = offered.groupId == state.GetAttackerGroupId() ? state.GetDefenderGroupId()
                                                                               : state.GetAttackerGroupId();
        const CNorUnitGroup* group = GetUnitGroupOf(map, code >= 0 ? offered.groupId : other);
        const int position = code >= 0 ? code : ~code;
        const CNorvastID there = group ? group->GetUnitIdByPosition(position) : CNorvastID();
        choice.kind = kBatActionAttack;
        choice.target = there.IsEmpty() ? CNorvastID(CBatPositionId(position)) : there;
        return choice;
    }

private:
    std::mt19937 m_random;
};

// Whole battles between stacks of summoners, fighters and units dead from the start, on the seeded
// shared generator: after each, no summoned unit is left in a group or the battle, and every unit
// stands in its group on the place it had when the battle began, none hidden.
TEST_F(BatSummonTest, AfterSeededBattlesNoFormRemainsAndEveryUnitIsBack) {
    m_scope.reset();
    const char* kinds[] = {kSummonerAny, kSummonerAll, kSummonerAdjacent, kSummonerSmall,
                           kPlain,       kBig,         kReachAll};
    // The battles must have summoned, unsummoned and displaced for the checks to mean anything.
    bool summoned = false, unsummoned = false, displaced = false;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        m_map = s_world->SampleScenario();
        m_sender.results.clear();
        std::mt19937 build(seed);
        CNorvastID sides[2] = {NewStack(kLeader, CKyPoint(2, 30)), NewStack(kLeader, CKyPoint(6, 30))};
        for (const CNorvastID& side : sides)
            for (int place = 0; place < 6; ++place) {
                if (!At(side, place).IsEmpty() || build() % 5 == 0) continue;
                const CNorvastID unit = AddUnit(side, kinds[build() % std::size(kinds)], place);
                if (!unit.IsEmpty() && build() % 4 == 0) {
                    ASSERT_TRUE(VisitorChangeUnitHP(unit, -UnitHp(unit), m_map.get(), kVisitorApply));
                }
            }
        struct Placed {
            CNorvastID group, unit;
            int place;
        };
        std::vector<Placed> before;
        for (const CNorvastID& side : sides)
            for (const CNorvastID& unit : Group(side)->GetUnits())
                before.push_back({side, unit, Group(side)->GetUnitPosition(unit)});
        SeedRandom(seed);
        Start(sides[0], sides[1]);
        BatSummonRandomChooser chooser(seed);
        CBattleDriver driver(m_map.get(), m_state, chooser, m_sender);
        bool over = false;
        for (int step = 0; step < 5000 && !over && !HasFailure(); ++step) {
            over = driver.Step();
            CheckInvariants("after a step");
            KyVector<CBattleUnitEntry> entries;
            m_state.CollectUnits(entries, false);
            for (const CBattleUnitEntry& entry : entries)
                displaced = displaced || entry.IsHidden();
        }
        ASSERT_TRUE(over);
        for (const RecordedResult& result : m_sender.results) {
            summoned = summoned || (result.attackClass == "L_SUMMON" && !result.targets.empty());
            unsummoned = unsummoned || result.code == kBatResultUnsummon;
        }

        for (const CNorvastID& side : sides)
            for (const CNorvastID& unit : Group(side)->GetUnits()) {
                const bool known = std::any_of(before.begin(), before.end(),
                                               [&](const Placed& p) { return p.unit == unit; });
                EXPECT_TRUE(known) << unit.ToString().c_str() << " was not there before the battle";
                EXPECT_FALSE(m_state.HasStatus(unit, CBattleState::kStatusSummoned));
            }
        for (const Placed& p : before) {
            EXPECT_EQ(Group(p.group)->GetUnitPosition(p.unit), p.place) << p.unit.ToString().c_str();
            EXPECT_TRUE(m_state.IsUnitActive(p.unit)) << p.unit.ToString().c_str();
        }
        KyVector<CBattleUnitEntry> all, shown;
        m_state.CollectUnits(all, false);
        m_state.CollectUnits(shown, true);
        EXPECT_EQ(all.size(), shown.size());
        EXPECT_EQ(all.size(), before.size());
    }
    EXPECT_TRUE(summoned);
    EXPECT_TRUE(unsummoned);
    EXPECT_TRUE(displaced);
}

} // namespace batsummon
} // namespace battletest
