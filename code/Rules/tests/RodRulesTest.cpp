/*
 * Tests the rules for planting and breaking rods. The check functions answer with a code, 0
 * meaning allowed, and are tested by tables: RodRunTable gives each row a fresh RodScene, lets the
 * row change it, asks one check and makes sure the map is unchanged. A row's name starts with the
 * code it expects. Many rows break two or more rules at once, because the code that wins shows the
 * order in which the rules are tested. The last two tests cover CanBreakRod, which only answers,
 * and ApplyBreakRod, which changes the scenario.
 */
#include "Rules/RodRules.h"

#include "GrowthFixture.h"
#include "RodWorldFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/GlobalVariables.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include "TestSupport/KyTestWorld/KyAllOrNothing.h"
#include <gtest/gtest.h>

#include <functional>

using rodworld::RodWorld;

namespace {

constexpr const char kRodLeader[] = "G000UU0015";   // a human leader with the rod ability
constexpr const char kPlainLeader[] = "G000UU0010"; // a human leader without it
constexpr const char kWildLeader[] = "G000UU0060";  // the neutral race's leader

// Covers the rod's cost in each part, so money is no reason for a refusal until a row lowers the
// bank.
constexpr const char kRich[] = "G9999:R0000:Y0099:E0000:W0099";
constexpr const char kRodCost[] = "G0250:R0000:Y0010:E0000:W0005"; // the sample's ROD_COST
// Short in one part only: 9 of the 10 yellow a rod costs, with far more than enough of the rest. A
// check that looked at gold alone would pass it.
constexpr const char kNoYellow[] = "G9999:R0000:Y0009:E0000:W0099";

// A sample scenario with a free square of plain, neutral land round the stacks and cells the rod
// checks are asked about. The human player (1) is rich; the heretic (2) has a rod in the square.
struct RodScene {
    // Owns the world and its map. The other members are ids and cells that mean something only
    // together with it.
    RodWorld w;
    CKyPoint o;                // the square's upper-left cell
    CNorvastID human, heretic; // players 1 and 2
    CNorvastID planter;        // a rod leader's stack at o + (2, 2), with moves
    CNorvastID plain;          // a leader without the ability at o + (2, 4), with moves
    CNorvastID wild;           // a neutral stack at o + (2, 6)
    CNorvastID inside;         // a rod leader's stack inside the human town Kelsewatch, with moves
    CNorvastID rod;            // the heretic rod at o + (6, 6)
    // Both `forest` at (9, 9) and `hereticLand` at (9, 2) lie three or more cells from the rod, so
    // a refusal there comes from the ground or the land and not from the rod's nearness.
    CKyPoint twoFromRod, threeFromRod, forest, hereticLand, besidePlanter, offMap;

    bool Build() {
        if (!w.Build()) return false;
        // Must come before the first call of At, which counts from this corner. A negative x means
        // that no free square was found.
        o = w.ClearSquare(12, CKyPoint(4, 22));
        if (o.x < 0) return false;
        human = w.Player(1);
        heretic = w.Player(2);
        planter = w.AddStack(1, kRodLeader, At(2, 2));
        plain = w.AddStack(1, kPlainLeader, At(2, 4));
        wild = w.AddStack(3, kWildLeader, At(2, 6));
        if (!VisitorCreateStackInside(CNorvastID::FromString(kRodLeader), w.ids.kelsewatch, 1, w.map.get(),
                                      kVisitorApply)) {
            ADD_FAILURE() << "no stack inside Kelsewatch";
            return false;
        }
        // The visitor reports only success, so the new stack's id is read back from the town it
        // was put in.
        inside = GetFortification(w.map.get(), w.ids.kelsewatch)->GetVisitingStack();
        rod = w.AddRod(2, At(6, 6));
        twoFromRod = At(8, 6);
        threeFromRod = At(9, 6);
        forest = At(9, 9);
        hereticLand = At(9, 2);
        besidePlanter = At(3, 3);
        // Only the column is off the map, by one. A row can therefore put a rod on the map's edge
        // right beside it.
        offMap = CKyPoint(-1, At(0, 6).y);
        w.SetGround({forest}, LGroundCategory::L_FOREST);
        w.SetTerrain({hereticLand}, LTerrainCategory::L_HE);
        for (const CNorvastID& stack : {planter, plain, wild, inside})
            SetMove(stack, 100);
        // Done in Build so that rows about place, land or distance need not think of money.
        growthtest::SetBank(*w.map, human, kRich);
        // Each id is checked, since a stack or rod that could not be placed would turn the
        // expected codes into nonsense.
        return !planter.IsEmpty() && !plain.IsEmpty() && !wild.IsEmpty() && !inside.IsEmpty() &&
               !rod.IsEmpty();
    }

    CKyPoint At(int32_t dx, int32_t dy) const { return CKyPoint(o.x + dx, o.y + dy); }

    // The stack's MOVE becomes `move`, within its leader's range.
    void SetMove(const CNorvastID& stack, int32_t move) {
        // A positive amount spends moves: 1000 runs the stack down to 0, and the negative amount
        // then gives back `move`. SetMove(stack, 0) so leaves none, whatever the stack had before.
        ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, 1000, w.map.get(), kVisitorApply));
        ASSERT_TRUE(VisitorChangeStackMoveAllowance(stack, -move, w.map.get(), kVisitorApply));
    }
    void KillLeader(const CNorvastID& stack) {
        // A loss far above the leader's hit points, so that it dies whatever its health. The unit
        // stays in the stack as a dead leader, which the checks answer with 4.
        ASSERT_TRUE(VisitorChangeUnitHP(GetStack(w.map.get(), stack)->GetLeader(), -10000, w.map.get(),
                                        kVisitorApply));
        ASSERT_FALSE(GetStack(w.map.get(), stack)->IsLeaderAlive());
    }
    // A damaged stack the game never makes: its leader unit is gone.
    void DropLeader(const CNorvastID& stack) {
        // Sets the field directly, not through a visitor. Unlike a dead leader, a missing one
        // makes the checks answer 1, as if there were no stack.
        ASSERT_TRUE(GetStackForChange(w.map.get(), stack)->SetLeader(w.map.get(), CNorvastID()));
    }
    void Ally() {
        ASSERT_TRUE(VisitorDiploAlliance(human, heretic, true, 1, false, w.map.get(), kVisitorApply));
        // Makes sure the alliance holds; without it the rows about an ally's land or rod would
        // fail for a reason hard to see.
        ASSERT_TRUE(ArePlayersAllied(w.map.get(), human, heretic));
    }
    void Bank(const char* amount) { growthtest::SetBank(*w.map, human, amount); }
};

// One row of a check table: the scene's changes, then the call, then the code.
struct RodCheckRow {
    const char* name;
    // Runs before the snapshot is taken, so its changes do not count as changes made by the check.
    std::function<void(RodScene&)> prepare;
    std::function<int32_t(const RodScene&)> check;
    int32_t expected;
};

// Every row on a scene of its own; the check leaves the scenario exactly as it was.
void RodRunTable(const std::vector<RodCheckRow>& rows) {
    for (const RodCheckRow& row : rows) {
        SCOPED_TRACE(row.name);
        RodScene scene;
        // A fatal failure returns from the whole table, so the rows after it are not run.
        ASSERT_TRUE(scene.Build());
        row.prepare(scene);
        // A fatal assertion inside `prepare` leaves only that function. Without this test the
        // check would run on a scene that is half prepared.
        if (testing::Test::HasFatalFailure()) return;
        // Covers the whole state, so a check that altered the map and still gave the right code
        // fails its row.
        const growthtest::MapSnapshot before = growthtest::TakeSnapshot(*scene.w.map, scene.w.world);
        EXPECT_EQ(row.check(scene), row.expected);
        EXPECT_TRUE(growthtest::TakeSnapshot(*scene.w.map, scene.w.world) == before)
            << "a check changed the map";
    }
}

// For rows that use the scene as built. They need something to call, since calling an empty
// std::function throws.
void RodNothing(RodScene&) {}

} // namespace

// The rows fix the order of the tests: a stack with a leader (1), the rod ability (3), a living
// leader (4), moves left (10) and, only when asked, standing outside (2).
TEST(RodRulesTest, CheckRodPlanterTable) {
    RodRunTable({
        {"1: a rod's id, not a stack", RodNothing,
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.rod, true); }, 1},
        {"1: no leader unit, no moves either",
         [](RodScene& s) {
             // Without moves alone the answer would be 10. Getting 1 shows that the missing leader
             // is noticed first.
             s.SetMove(s.planter, 0);
             s.DropLeader(s.planter);
         },
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.planter, true); }, 1},
        {"3: no rod ability, a dead leader too", [](RodScene& s) { s.KillLeader(s.plain); },
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.plain, true); }, 3},
        {"4: a dead leader without moves",
         [](RodScene& s) {
             // Both 4 and 10 would fit this stack; the dead leader has to win.
             s.KillLeader(s.planter);
             s.SetMove(s.planter, 0);
         },
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.planter, true); }, 4},
        {"10: no moves, inside a town", [](RodScene& s) { s.SetMove(s.inside, 0); },
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.inside, true); }, 10},
        {"2: inside a town", RodNothing,
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.inside, true); }, 2},
        {"0: inside, not asked to be outside", RodNothing,
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.inside, false); }, 0},
        {"0: outside", RodNothing,
         [](const RodScene& s) { return CheckRodPlanter(s.w.map.get(), s.planter, true); }, 0},
    });
}

// Each part of the bank is compared with the cost on its own, and a bank equal to the cost is
// enough. An id that is not a player's gives 1, not 5.
TEST(RodRulesTest, CheckRodCostTable) {
    RodRunTable({
        {"1: the empty id", RodNothing,
         [](const RodScene& s) { return CheckRodCost(s.w.map.get(), CNorvastID()); }, 1},
        {"1: a stack's id, not a player", RodNothing,
         [](const RodScene& s) { return CheckRodCost(s.w.map.get(), s.planter); }, 1},
        {"5: one part short", [](RodScene& s) { s.Bank(kNoYellow); },
         [](const RodScene& s) { return CheckRodCost(s.w.map.get(), s.human); }, 5},
        {"0: exactly the cost", [](RodScene& s) { s.Bank(kRodCost); },
         [](const RodScene& s) { return CheckRodCost(s.w.map.get(), s.human); }, 0},
    });
}

// A rod blocks the square of cells up to two away in both directions. From the rod at (6, 6), the
// cell (8, 4) is two columns and two rows off and gives 9, while (3, 8) is three columns off and
// is free. On the map that test comes before the create-rod visitor, so forest two cells from a
// rod gives 9 and not 7; off the map the answer is 7 even with a rod next to the cell.
TEST(RodRulesTest, CheckRodPlaceTable) {
    RodRunTable({
        {"1: a neutral owner, off the map", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.wild, s.offMap); }, 1},
        {"1: a rod's id, not a stack", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.rod, s.threeFromRod); }, 1},
        {"7: off the map beside a rod on its edge",
         [](RodScene& s) { ASSERT_FALSE(s.w.AddRod(2, CKyPoint(0, s.offMap.y + 1)).IsEmpty()); },
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.offMap); }, 7},
        {"9: two cells from a rod, on forest the visitor refuses",
         [](RodScene& s) { s.w.SetGround({s.twoFromRod}, LGroundCategory::L_FOREST); },
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.twoFromRod); }, 9},
        {"9: the corner of the square", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.At(8, 4)); }, 9},
        {"7: the create-rod visitor refuses forest", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.forest); }, 7},
        {"0: three cells from a rod", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.threeFromRod); }, 0},
        {"0: just outside the square's corner", RodNothing,
         [](const RodScene& s) { return CheckRodPlace(s.w.map.get(), s.planter, s.At(3, 8)); }, 0},
    });
}

// Beside means at most one cell away in each direction, diagonals included. From the planter at
// (2, 2), the cell (3, 3) passes, (4, 2) and (2, 0) are two away and give 6, and the stack's own
// cell passes as well. A neutral owner gives 1 before the distance is looked at.
TEST(RodRulesTest, CheckRodAdjacentTable) {
    RodRunTable({
        {"1: a neutral owner, far away", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.wild, s.threeFromRod); }, 1},
        {"1: a rod's id", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.rod, s.besidePlanter); }, 1},
        {"6: two cells east", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.planter, s.At(4, 2)); }, 6},
        {"6: two cells north", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.planter, s.At(2, 0)); }, 6},
        {"6: off the map", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.planter, CKyPoint(-70000, 0)); },
         6},
        {"0: diagonal", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.planter, s.besidePlanter); }, 0},
        {"0: its own cell", RodNothing,
         [](const RodScene& s) { return CheckRodAdjacent(s.w.map.get(), s.planter, s.At(2, 2)); }, 0},
    });
}

// Code 8 needs both things: land of another player's race and an alliance with that player. This
// check leaves everything else to the others, so a cell off the map or an empty player id gives 0
// here.
TEST(RodRulesTest, CheckRodTerrainTable) {
    // Used even in rows that expect 0, so that the land or the player asked about is the reason
    // for the answer and not a missing alliance.
    auto ally = [](RodScene& s) { s.Ally(); };
    RodRunTable({
        {"8: an ally's home land", ally,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.human, s.hereticLand); }, 8},
        {"0: the same land without the alliance", RodNothing,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.human, s.hereticLand); }, 0},
        {"0: the player's own land", ally,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.heretic, s.hereticLand); }, 0},
        {"0: neutral land", ally,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.human, s.threeFromRod); }, 0},
        {"0: land of a race no player has",
         [](RodScene& s) {
             // With the alliance in force, this land still passes because none of the players is
             // of its race.
             s.Ally();
             s.w.SetTerrain({s.threeFromRod}, LTerrainCategory::L_UN);
         },
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.human, s.threeFromRod); }, 0},
        {"0: off the map", ally,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), s.human, s.offMap); }, 0},
        {"0: no player", ally,
         [](const RodScene& s) { return CheckRodTerrain(s.w.map.get(), CNorvastID(), s.hereticLand); }, 0},
    });
}

// The whole check keeps the order of its parts: the planter's codes first, then the place (9 or
// 7), an ally's land (8), the cost (5) and last the distance (6). The final argument says whether
// the cell must be beside the stack: the same far cell gives 6 with true and 0 with false.
TEST(RodRulesTest, CheckDropRodTable) {
    // A stack inside a fortification plants nothing: the planter test is asked with "must be outside".
    RodRunTable({
        {"1: a neutral stack, off the map", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.wild, s.offMap, true); }, 1},
        {"3: no rod ability, off the map", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.plain, s.offMap, true); }, 3},
        {"4: a dead leader without moves",
         [](RodScene& s) {
             // The same pair as in the planter's table, to show that the order of 4 and 10
             // survives in the combined check.
             s.KillLeader(s.planter);
             s.SetMove(s.planter, 0);
         },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.threeFromRod, false); }, 4},
        {"10: no moves, inside", [](RodScene& s) { s.SetMove(s.inside, 0); },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.inside, s.offMap, false); }, 10},
        {"2: inside, off the map", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.inside, s.offMap, false); }, 2},
        {"7: off the map, a broke owner", [](RodScene& s) { s.Bank(kNoYellow); },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.offMap, false); }, 7},
        {"9: beside a rod, on an ally's land",
         [](RodScene& s) {
             // The cell is two from the rod and now also an ally's land, so 9 and 8 both apply and
             // the place has to win.
             s.Ally();
             s.w.SetTerrain({s.twoFromRod}, LTerrainCategory::L_HE);
         },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.twoFromRod, false); }, 9},
        {"7: forest, on an ally's land",
         [](RodScene& s) {
             // The visitor's refusal of forest is part of the place test, so its 7 also comes
             // before the 8 for the land.
             s.Ally();
             s.w.SetTerrain({s.forest}, LTerrainCategory::L_HE);
         },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.forest, false); }, 7},
        {"8: an ally's land, a broke owner",
         [](RodScene& s) {
             // Three reasons at once: an ally's land, a bank one part short, and a cell seven
             // columns from the planter with nearness asked for. The land is reported first.
             s.Ally();
             s.Bank(kNoYellow);
         },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.hereticLand, true); }, 8},
        {"5: a broke owner, far away", [](RodScene& s) { s.Bank(kNoYellow); },
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.threeFromRod, true); }, 5},
        {"6: far away", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.threeFromRod, true); }, 6},
        {"0: far away, not asked to be beside", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.threeFromRod, false); }, 0},
        {"0: beside", RodNothing,
         [](const RodScene& s) { return CheckDropRod(s.w.map.get(), s.planter, s.besidePlanter, true); }, 0},
    });
}

TEST(RodRulesTest, WhoMayBreakARod) {
    struct Case {
        const char* name;
        std::function<void(RodScene&)> prepare;
        // A function and not an id, because the ids exist only once the case's own scene is built.
        std::function<CNorvastID(const RodScene&)> stack;
        // Lifts only the refusal for an ally's rod. The cases without the ability, or from inside
        // a town, pass true and are refused all the same.
        bool ignoreAlliance;
        bool expected;
    };
    auto planter = [](const RodScene& s) { return s.planter; };
    const Case cases[] = {
        {"a rod leader on the map", RodNothing, planter, false, true},
        {"a leader without the ability", RodNothing, [](const RodScene& s) { return s.plain; }, true, false},
        {"from inside a town", RodNothing, [](const RodScene& s) { return s.inside; }, true, false},
        {"an ally's rod", [](RodScene& s) { s.Ally(); }, planter, false, false},
        {"an ally's rod, alliance ignored", [](RodScene& s) { s.Ally(); }, planter, true, true},
        {"no stack", RodNothing, [](const RodScene& s) { return s.rod; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RodScene s;
        ASSERT_TRUE(s.Build());
        c.prepare(s);
        // The planter at (2, 2) is four cells from the rod at (6, 6) and may still break it, so
        // this check does not ask about distance.
        EXPECT_EQ(CanBreakRod(s.w.map.get(), c.stack(s), s.rod, c.ignoreAlliance), c.expected);
    }
    RodScene s;
    ASSERT_TRUE(s.Build());
    EXPECT_FALSE(CanBreakRod(s.w.map.get(), s.planter, s.planter, true)) << "a stack's id is no rod";
    // A null map is answered with false and must not be followed.
    EXPECT_FALSE(CanBreakRod(nullptr, s.planter, s.rod, true));
}

TEST(RodRulesTest, BreakingARodEndsTheMovesAndCostsRelation) {
    RodScene s;
    ASSERT_TRUE(s.Build());
    const CNorDiplomacy* diplomacy = GetDiplomacy(s.w.map.get());
    ASSERT_NE(diplomacy, nullptr);
    // Relations are kept between races and not between players, so the expected values are looked
    // up by race.
    const LRaceCategory humans = GetPlayer(s.w.map.get(), s.human)->GetRaceCategory();
    const LRaceCategory heretics = GetPlayer(s.w.map.get(), s.heretic)->GetRaceCategory();
    // A known start of 50, from which the loss at the end can be worked out.
    ASSERT_TRUE(VisitorDiploCurrent(s.human, s.heretic, CPercent(50), s.w.map.get(), kVisitorApply));
    const int32_t dRod = s.w.world.Holder().GetGlobalVariables()->Get(GlobalVariables::D_ROD);
    // If the penalty were 0, the relation check at the end would pass even when breaking a rod
    // cost nothing.
    ASSERT_LT(dRod, 0);

    // Refused: an ally's rod, or from inside a town; nothing changes.
    s.Ally();
    EXPECT_FALSE(ApplyBreakRod(s.w.map.get(), s.planter, s.rod));
    // Ends the alliance again, so that the refusal that follows comes from standing inside the
    // town alone.
    ASSERT_TRUE(VisitorDiploAlliance(s.human, s.heretic, false, 1, false, s.w.map.get(), kVisitorApply));
    EXPECT_FALSE(ApplyBreakRod(s.w.map.get(), s.inside, s.rod));
    EXPECT_FALSE(ApplyBreakRod(s.w.map.get(), s.planter, s.planter));
    // The refused calls must have cost nothing: the moves, the rod and the relation of 50 are all
    // as before.
    EXPECT_GT(GetStack(s.w.map.get(), s.planter)->GetMove(), 0);
    EXPECT_NE(GetRod(s.w.map.get(), s.rod), nullptr);
    EXPECT_EQ(diplomacy->GetRelation(humans, heretics), 50);

    // Tests the apply as one step that happens fully or not at all. The rod has to be there still
    // afterwards, since the real break comes next.
    kytest::ExpectAllOrNothing(*s.w.map,
                               [&](INorvastObjectMap* m) { return ApplyBreakRod(m, s.planter, s.rod); });
    ASSERT_TRUE(ApplyBreakRod(s.w.map.get(), s.planter, s.rod));
    EXPECT_EQ(GetStack(s.w.map.get(), s.planter)->GetMove(), 0);
    // The loss is added to the starting relation: with a D_ROD of -5, for example, 50 would become
    // 45. The diplomacy object is fetched anew, not taken from the pointer got before the break.
    EXPECT_EQ(GetDiplomacy(s.w.map.get())->GetRelation(humans, heretics), 50 + dRod);
    EXPECT_EQ(GetRod(s.w.map.get(), s.rod), nullptr);
    // The plan records which object stands on a cell, apart from the object itself. Both have to
    // go, or the cell would still name a rod that no longer exists.
    EXPECT_TRUE(GetNorvastPlan(s.w.map.get())->GetObjectAt(s.At(6, 6), kIdTypeRod).IsEmpty());
    // The rod is gone: a second break has nothing to break.
    EXPECT_FALSE(ApplyBreakRod(s.w.map.get(), s.planter, s.rod));
}
