// The operational layer on small fixtures in the sample scenario: the heretics (a computer player
// that keeps its capital and the two towns farthest from it, the second without a visitor) know a
// level 2 fire attack, a level 2 summon, a level 1 heal and a level 3 area attack, see the whole map
// and can pay; their leader and soldier types have 50 hit points here, the noble and rod planter
// types 20 killed-experience. The recording server stand-in changes nothing.
#include "ai/AiEffectiveOrder.h"
#include "ai/AiSharedEvaluations.h"
#include "ai/AiStackList.h"
#include "ai/Oper/CAiOperational.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kytest::Id;

namespace {

constexpr const char kOperLeader[] = "G000UU0010";    // 60 killed-experience: class 2
constexpr const char kOperSoldier[] = "G000UU0020";   // 25 killed-experience
constexpr const char kOperNoble[] = "G000UU0041";     // 20 killed-experience here: class 1
constexpr const char kOperRod[] = "G000UU0015";       // plants rods; 20 killed-experience here
constexpr const char kOperSoldier60[] = "G000UU0022"; // 60 killed-experience
constexpr const char kOperFire[] = "G000SS0001";      // attack, level 2 here
constexpr const char kOperArea[] = "G000SS0002";      // attack, level 3, area 3
constexpr const char kOperHeal[] = "G000SS0003";      // heal, level 1
constexpr const char kOperSummon[] = "G000SS0009";    // summon, level 2

class AiOperationalTest : public aiworld::AiSharedSuite {
public:
    static void SetUpTestSuite() {
        kytest::TestWorld& world = NewWorld();
        world.Set("GUnits.dbf", "UNIT_ID", kOperLeader, "HIT_POINT", "50");
        world.Set("GUnits.dbf", "UNIT_ID", kOperSoldier, "HIT_POINT", "50");
        world.Set("GUnits.dbf", "UNIT_ID", kOperNoble, "XP_KILLED", "20");
        world.Set("GUnits.dbf", "UNIT_ID", kOperRod, "XP_KILLED", "20");
        world.Set("GSpells.dbf", "SPELL_ID", kOperFire, "LEVEL", "2");
        LoadWorld();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        ASSERT_TRUE(VisitorChangePlayerBank(m_heretic, CCurrency("G9000:R0900:Y0900:E0900:W0900"), Map(),
                                            kVisitorApply));
        CNorvastMapFog* fog = GetPlayerFogForChange(Map(), m_heretic);
        ASSERT_NE(fog, nullptr);
        const int32_t side = GetNorvastMap(Map())->GetSide();
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
                fog->SetFogCell(false, CKyPoint(x, y));
        // The two towns farthest from the capital stay the heretics'; the others go to the neutral player.
        for (const auto& town : OwnCitiesByCapitalDistance(Map(), m_heretic)) {
            if (town.second)
                m_towns.push_back(town.first);
            else
                ASSERT_TRUE(
                    VisitorChangeVillageOwner(town.first, m_neutral, CNorvastID(), Map(), kVisitorApply));
        }
        ASSERT_EQ(OwnCitiesByCapitalDistance(Map(), m_heretic).size(), 2u);
        // The sample's thieves leave: each test places its own.
        std::vector<CNorvastID> thieves;
        for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next()) {
            const CNorUnit* leader = GetUnit(Map(), GetStack(Map(), *it.GetId())->GetLeader());
            if (leader && CastToIUsNoble(leader->GetType())) thieves.push_back(*it.GetId());
        }
        for (const CNorvastID& thief : thieves)
            ASSERT_TRUE(VisitorEraseStack(thief, Map(), kVisitorApply));
        ASSERT_TRUE(GetFortification(Map(), m_towns[1])->GetVisitingStack().IsEmpty());
    }

    void Learn(const std::vector<const char*>& spells) {
        for (const char* spell : spells)
            ASSERT_TRUE(VisitorPlayerAddKnownSpell(m_heretic, Id(spell), 1, Map(), kVisitorApply)) << spell;
    }

    AiLayerContext Context() {
        AiLayerContext context;
        context.map = Map();
        context.player = m_heretic;
        context.actions = &m_actions;
        context.freeStacks = &m_free;
        context.enemyStacks = &m_enemies;
        return context;
    }

    CKyPoint Entrance(const CNorvastID& fortification) {
        CKyPoint cell;
        EXPECT_TRUE(GetFortificationEntrance(fortification, Map(), cell));
        return cell;
    }

    // A cell a stack may stand on exactly `distance` cells from `centre`.
    CKyPoint CellAt(const CKyPoint& centre, int32_t distance) {
        for (int32_t y = centre.y - distance; y <= centre.y + distance; ++y)
            for (int32_t x = centre.x - distance; x <= centre.x + distance; ++x) {
                const CKyPoint cell(x, y);
                if (AiCellDistance(cell, centre) == distance && StackMayStandOn(Map(), cell, CNorvastID()))
                    return cell;
            }
        ADD_FAILURE() << "no free cell " << distance << " from " << centre.x << "," << centre.y;
        return CKyPoint(-1, -1);
    }

    std::string Cast(const char* spell, const CKyPoint& cell, const CNorvastID& target) {
        const bool summon = std::string(spell) == kOperSummon;
        return "SpellCast " + std::string(spell) + " " + std::to_string(cell.x) + " " +
               std::to_string(cell.y) + " " +
               std::to_string(summon ? LOrderCategory::L_ATTACK_STACK.GetValue() : -1) + " " +
               aiworld::IdText(summon ? target : CNorvastID());
    }

    std::string Order(const CNorvastID& stack, bool ai, const LOrderCategory& order,
                      const CNorvastID& target) {
        return "StackChangeOrder " + aiworld::IdText(stack) + " " + (ai ? "1" : "0") + " " +
               std::to_string(order.GetValue()) + " " + aiworld::IdText(target);
    }

    std::vector<std::string> Calls(const char* name) const {
        std::vector<std::string> found;
        for (const std::string& call : m_actions.calls)
            if (call.rfind(name, 0) == 0) found.push_back(call);
        return found;
    }

    AiStackList m_free, m_enemies;
    std::vector<CNorvastID> m_towns; // farthest from the capital first
};

TEST_F(AiOperationalTest, ModeZeroRunsFourPassesModeOneHealsOnlyCapturedAndNeutralPlayersNothing) {
    struct Row {
        const char* what;
        int32_t mode;
        bool neutral;
        bool captured;
        std::vector<int> states; // after BeginTurn, then after each Think
    };
    using O = CAiOperational;
    const std::vector<Row> rows = {
        {"mode 0", 0, false, false, {O::kStart, O::kHeal, O::kDefenders, O::kThreats, O::kDone}},
        {"mode 1", 1, false, false, {O::kStart, O::kHealOnly, O::kDone}},
        {"a neutral player", 0, true, false, {O::kStart, O::kDone}},
        {"a captured player", 0, false, true, {O::kDone}},
        {"a captured player in mode 1", 1, false, true, {O::kDone}},
    };
    for (const Row& row : rows) {
        SetUp();
        if (row.captured) {
            ASSERT_TRUE(VisitorPlayerCapturedBy(m_heretic, m_human, Map(), kVisitorApply));
        }
        AiLayerContext context = Context();
        if (row.neutral) context.player = m_neutral;
        CAiOperational layer(context, row.mode);
        EXPECT_EQ(layer.GetTurn(), -1) << row.what;
        layer.PrepareTurn(41, false, false);
        layer.BeginTurn(41);
        EXPECT_EQ(layer.GetTurn(), 41) << row.what;
        std::vector<int> states = {layer.GetState()};
        while (!layer.IsDone() && states.size() < 10) {
            EXPECT_TRUE(layer.Think()) << row.what;
            states.push_back(layer.GetState());
        }
        EXPECT_EQ(states, row.states) << row.what;
    }
}

TEST_F(AiOperationalTest, AStackIsWeakAtHalfItsAverageHitPoints) {
    struct Row {
        const char* what;
        int32_t leaderHp;
        int32_t soldierHp;
        bool weak;
    };
    const std::vector<Row> rows = {
        {"10 and 30 of 50 and 50: average 20", 10, 30, true},
        {"30 and 30: average 30", 30, 30, false},
        {"25 and 25", 25, 25, true},
        {"26 and 25: the average 25 truncates", 26, 25, true},
        {"26 and 26", 26, 26, false},
    };
    for (const Row& row : rows) {
        const CNorvastID stack = NewStack(kOperLeader, m_heretic, CKyPoint(30, 40));
        const CNorvastID soldier = AddUnit(stack, kOperSoldier, 0);
        ASSERT_EQ(GetUnit(Map(), LeaderOf(stack))->GetHitPointMax(), 50);
        ASSERT_EQ(GetUnit(Map(), soldier)->GetHitPointMax(), 50);
        Hurt(LeaderOf(stack), row.leaderHp - 50);
        Hurt(soldier, row.soldierHp - 50);
        EXPECT_EQ(AiStackIsWeak(Map(), stack), row.weak) << row.what;
    }
    EXPECT_FALSE(AiStackIsWeak(Map(), CNorvastID())) << "no stack";
    // A stack emptied of its units has no average to take and is never weak, nor healed.
    Learn({kOperHeal});
    const CNorvastID empty = NewStack(kOperLeader, m_heretic, CKyPoint(30, 40));
    ASSERT_TRUE(ClearStack(*GetStack(Map(), empty), Map()));
    ASSERT_NE(GetStack(Map(), empty), nullptr);
    ASSERT_EQ(GetStack(Map(), empty)->GetGroup().GetUnitCount(), 0);
    EXPECT_FALSE(AiStackIsWeak(Map(), empty));
    CAiOperational layer(Context(), 1);
    AiHealWeakStacks(Map(), layer, {empty});
    EXPECT_TRUE(m_actions.calls.empty());
}

TEST_F(AiOperationalTest, AWeakFreeStackOutsideGetsTheBestHealItsClassAllows) {
    Learn({kOperHeal, "G000SS0004"}); // the second heals an area: never cast here
    const CNorvastID weak = NewStack(kOperLeader, m_heretic, CKyPoint(30, 40));
    Hurt(LeaderOf(weak), -40);
    NewStack(kOperLeader, m_heretic, CKyPoint(30, 36)); // a healthy one gets nothing
    // A weak stack inside a fortification is left to it.
    const CNorvastID inside = NewStack(kOperLeader, m_heretic, Entrance(m_towns[1]));
    Hurt(LeaderOf(inside), -40);
    ASSERT_TRUE(VisitorEnterFortification(inside, m_towns[1], Map(), kVisitorApply));
    ASSERT_TRUE(GetStack(Map(), inside)->IsInside());

    for (int32_t mode : {0, 1}) {
        m_actions.calls.clear();
        m_free.Rebuild(false, Map(), m_heretic, true, 0);
        CAiOperational layer(Context(), mode);
        layer.BeginTurn(3);
        layer.Think();
        layer.Think();
        EXPECT_EQ(Calls("SpellCast"), (std::vector<std::string>{Cast(kOperHeal, At(weak), CNorvastID())}))
            << "mode " << mode;
    }
}

TEST_F(AiOperationalTest, AThiefNearAFortificationDrawsOneSummonOrElseALevelTwoAttack) {
    struct Row {
        const char* what;
        std::vector<const char*> known;
        int32_t distance;
        std::vector<const char*> cast;
        std::vector<uint32_t> draws;
    };
    const std::vector<Row> rows = {
        {"a summon of level 2 at 5 cells", {kOperFire, kOperSummon}, 5, {kOperSummon}, {1, 1}},
        {"nothing at 6 cells", {kOperFire, kOperSummon}, 6, {}, {}},
        {"no summon known: the level 2 attack", {kOperFire, kOperArea}, 5, {kOperFire}, {1, 1, 1}},
        {"nothing known that fits", {kOperArea, kOperHeal}, 5, {}, {1, 1}},
    };
    for (const Row& row : rows) {
        SetUp();
        Learn(row.known);
        const CNorvastID thief = NewStack(kOperNoble, m_human, CellAt(Entrance(m_towns[1]), row.distance));
        m_random = aiworld::ScriptedAiRandom();
        CBattleRandomScope scope(m_random);
        AiDefendFortifications(Map(), *std::make_unique<CAiOperational>(Context(), 0), {}, 5);
        std::vector<std::string> expected;
        for (const char* spell : row.cast)
            expected.push_back(Cast(spell, At(thief), thief));
        EXPECT_EQ(Calls("SpellCast"), expected) << row.what;
        EXPECT_EQ(m_random.ranges, row.draws) << row.what;
    }
}

TEST_F(AiOperationalTest, ThreatLevelsRiseWithTheTurn) {
    const CNorvastID class2 = NewStack(kOperLeader, m_human, CKyPoint(30, 40));
    const CNorvastID class1 = NewStack(kOperNoble, m_human, CKyPoint(30, 36));
    ASSERT_EQ(AiStrengthClass(Map(), class1), 1);
    ASSERT_EQ(AiStrengthClass(Map(), class2), 2);
    struct Row {
        CNorvastID stack;
        int32_t turn;
        AiSpellLevels levels;
    };
    const std::vector<Row> rows = {
        {class1, 10, {2, 2, 2}}, {class1, 21, {2, 3, 3}}, {class1, 40, {2, 3, 3}},
        {class1, 41, {2, 4, 4}}, {class2, 11, {2, 2, 3}}, {class2, 41, {2, 4, 4}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AiThreatLevels(Map(), row.stack, row.turn), row.levels) << "turn " << row.turn;
}

// From turn 41 a listed enemy stack near a fortification is asked for level 4 spells; the heretics
// know none, so the attack of the retry goes up to one level below: the level 2 fire.
TEST_F(AiOperationalTest, AListedEnemyNearAFortificationDrawsThreatSpells) {
    Learn({kOperFire, kOperSummon});
    const CNorvastID enemy = NewStack(kOperLeader, m_human, CellAt(Entrance(m_towns[1]), 7));
    const CNorvastID far = NewStack(kOperLeader, m_human, CellAt(Entrance(m_towns[1]), 8));
    struct Row {
        const char* what;
        int32_t turn;
        std::vector<uint32_t> script;
        std::vector<std::string> cast;
        std::vector<uint32_t> draws;
    };
    const std::vector<Row> rows = {
        // Levels 2..3: the fire and the summon, both of level 2; two may be cast, the draw says two;
        // the shuffle keeps the order, the attack goes before the summon.
        {"turn 11, attack first",
         11,
         {0, 1, 0},
         {Cast(kOperFire, At(enemy), enemy), Cast(kOperSummon, At(enemy), enemy)},
         {2, 2, 1}},
        // One spell: the shuffle's swap puts the later candidate first.
        {"turn 11, one spell, the attack request first",
         11,
         {0, 0, 0},
         {Cast(kOperSummon, At(enemy), enemy)},
         {2, 2, 1}},
        {"turn 11, one spell, the summon request first",
         11,
         {1, 0, 0},
         {Cast(kOperFire, At(enemy), enemy)},
         {2, 2, 1}},
        {"turn 41: level 4 asked, the retry takes the fire",
         41,
         {},
         {Cast(kOperFire, At(enemy), enemy)},
         {2, 1, 1}},
    };
    for (const Row& row : rows) {
        m_actions.calls.clear();
        m_random = aiworld::ScriptedAiRandom();
        m_random.script.assign(row.script.begin(), row.script.end());
        CBattleRandomScope scope(m_random);
        CAiOperational layer(Context(), 0);
        AiDefendFortifications(Map(), layer, {enemy, far}, row.turn);
        EXPECT_EQ(Calls("SpellCast"), row.cast) << row.what;
        EXPECT_EQ(m_random.ranges, row.draws) << row.what;
    }
    // A listed id whose stack is gone is passed over.
    m_actions.calls.clear();
    AiDefendFortifications(Map(), *std::make_unique<CAiOperational>(Context(), 0), {CNorvastID()}, 41);
    EXPECT_TRUE(m_actions.calls.empty());
}

TEST_F(AiOperationalTest, DefendersGoNearestFirstToTheFarthestTownsTheRestAreFreed) {
    const CNorvastID capital = GetPlayerCapital(m_heretic, Map())->GetId();
    const CKyPoint farTown = Entrance(m_towns[0]);
    const CKyPoint otherTown = Entrance(m_towns[1]);
    // Three defenders without a target: the first nearest the farthest town, the second nearer the
    // other town than the third.
    const CNorvastID first = NewStack(kOperLeader, m_heretic, CellAt(farTown, 3));
    const CNorvastID third = NewStack(kOperLeader, m_heretic, CellAt(otherTown, 6));
    const CNorvastID second = NewStack(kOperLeader, m_heretic, CellAt(otherTown, 2));
    // A defender of one of the two farthest towns stays; one of the capital is counted with the others.
    const CNorvastID posted = NewStack(kOperLeader, m_heretic, CellAt(otherTown, 1));
    const CNorvastID capitalGuard = NewStack(kOperLeader, m_heretic, CellAt(Entrance(capital), 2));
    for (const CNorvastID& stack : {first, second, third})
        SetOrder(stack, LOrderCategory::L_DEFEND_CITY, CNorvastID(), true);
    SetOrder(posted, LOrderCategory::L_DEFEND_CITY, m_towns[1], true);
    SetOrder(capitalGuard, LOrderCategory::L_DEFEND_CITY, capital, true);

    AiAssignCityDefenders(Map(), *std::make_unique<CAiOperational>(Context(), 0));
    // The rest are freed in map order.
    const std::vector<std::string> expected = {
        Order(first, true, LOrderCategory::L_DEFEND_CITY, m_towns[0]),
        Order(second, true, LOrderCategory::L_DEFEND_CITY, m_towns[1]),
        Order(third, false, LOrderCategory::L_NORMAL, CNorvastID()),
        Order(capitalGuard, false, LOrderCategory::L_NORMAL, CNorvastID()),
    };
    EXPECT_EQ(Calls("StackChangeOrder"), expected);
}

// A crystal on plain of the heretics' own terrain, and the same crystal on another terrain (the map
// rules keep water and forest off a crystal's cell); a weak rod planter (class 1) draws a summon of
// level 2 to 3, a stronger one threat spells.
TEST_F(AiOperationalTest, RodPlantersNearAHomeCrystalDrawSummonsOrThreats) {
    Learn({kOperFire, kOperSummon});
    iterator_omap first(Map(), CNorCrystal::kType);
    ASSERT_FALSE(first.IsEnd());
    const CKyPoint crystal = GetCrystal(Map(), *first.GetId())->GetPosition();
    const LTerrainCategory home = RaceToTerrainCategory(GetPlayer(Map(), m_heretic)->GetRaceCategory());
    const LTerrainCategory other = RaceToTerrainCategory(GetPlayer(Map(), m_human)->GetRaceCategory());
    ASSERT_FALSE(home == other);
    const KyVector<CKyPoint> cells(1, crystal);

    // Class 1: the planter (20 killed-experience here) alone; class 2 with a soldier of 60.
    const CNorvastID strong = NewStack(kOperRod, m_human, CellAt(crystal, 4));
    const CNorvastID weak = NewStack(kOperRod, m_human, CellAt(crystal, 5));
    const CNorvastID far = NewStack(kOperRod, m_human, CellAt(crystal, 6));
    const int32_t leaderPlace = GetStack(Map(), strong)->GetGroup().GetUnitPosition(LeaderOf(strong));
    AddUnit(strong, kOperSoldier60, leaderPlace == 0 ? 1 : 0);
    ASSERT_EQ(AiStrengthClass(Map(), strong), 2);
    ASSERT_EQ(AiStrengthClass(Map(), weak), 1);
    // In map order: the strong planter's threat (levels 2..3 at turn 5: the fire and the summon, one
    // drawn, the shuffle's swap puts the summon first), then the weak one's summon; none for the far one.
    const std::vector<std::string> cast = {Cast(kOperSummon, At(strong), strong),
                                           Cast(kOperSummon, At(weak), weak)};
    struct Row {
        const char* what;
        const LTerrainCategory& terrain;
        bool standing; // the planters stand under an order of their own
        std::vector<std::string> cast;
    };
    const std::vector<Row> rows = {
        {"plain of the own terrain", home, false, cast},
        {"plain of another terrain", other, false, {}},
        {"planters under an order of their own", home, true, {}},
    };
    for (const Row& row : rows) {
        MapPointSet changed;
        ASSERT_TRUE(VisitorMapGround(LGroundCategory::L_PLAIN, cells, &changed, Map(), kVisitorApply))
            << row.what;
        ASSERT_TRUE(VisitorMapTerrain(row.terrain, cells, &changed, Map(), kVisitorApply)) << row.what;
        for (const CNorvastID& stack : {strong, weak, far})
            SetOrder(stack, row.standing ? LOrderCategory::L_STAND : LOrderCategory::L_NORMAL, CNorvastID(),
                     false);
        m_actions.calls.clear();
        m_random = aiworld::ScriptedAiRandom();
        m_random.script = {0, 0, 1, 0, 0};
        CBattleRandomScope scope(m_random);
        AiDefendCrystals(Map(), *std::make_unique<CAiOperational>(Context(), 0), 5);
        EXPECT_EQ(Calls("SpellCast"), row.cast) << row.what;
    }
}

} // namespace
