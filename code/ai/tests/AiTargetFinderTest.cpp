// The target finder on the sample scenario (48 cells a side): a heretic stack in an open stretch of
// the map looks for human and wild folk stacks, ruins placed for the case, bags, sites and crystals.
#include "ai/AiTargetFinder.h"
#include "ai/tests/AiSharedFixture.h"

#include "GlobalData/LEnumerations.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <set>
#include <string>
#include <vector>

using kytest::Id;

namespace {

constexpr const char kHereticLeader[] = "G000UU0040";
constexpr const char kHereticNoble[] = "G000UU0041";
constexpr const char kHumanLeader[] = "G000UU0011";
constexpr const char kRodLeader[] = "G000UU0015"; // a human leader who plants rods
constexpr const char kFinderSeaLeader[] = "G000UU0069"; // moves on water only

// Each test starts with a heretic stack, m_own, asked for at (30, 40). Run searches on behalf of
// whatever stack m_own names, so a test changes the seeker by assigning m_own. Positions are read
// back with At(m_own) and the other objects placed relative to that.
class AiFinderTest : public aiworld::AiSharedSuite {
public:
    void SetUp() override {
        // A fatal assertion in a called function returns from that function alone. The macro ends
        // SetUp as well, so no stack is created on a map that failed to load.
        ASSERT_NO_FATAL_FAILURE(AiSharedSuite::SetUp());
        m_own = NewStack(kHereticLeader, m_heretic, CKyPoint(30, 40));
    }
    // Every ruin of the sample counts as looted: only the case's own are found.
    void LootSampleRuins() {
        // Ruins that already have a looter are skipped and keep it. The assertion below leaves
        // just this helper, so a caller has to wrap the call in ASSERT_NO_FATAL_FAILURE to stop
        // its own test.
        for (iterator_omap it(Map(), CNorRuin::kType); !it.IsEnd(); it.Next()) {
            if (!GetRuin(Map(), *it.GetId())->GetLooter().IsEmpty()) continue;
            ASSERT_TRUE(VisitorChangeRuinLootState(*it.GetId(), m_heretic, Map(), kVisitorApply));
        }
    }
    // The helper returns a value, which rules out the ASSERT macros of gtest. When the ruin does
    // not fit, the test is marked as failed but goes on with an empty id.
    CNorvastID Ruin(const CKyPoint& position) {
        std::string error;
        aiworld::AiObjectMaker maker(*m_map, error);
        const CNorvastID ruin = maker.Ruin(position);
        EXPECT_FALSE(ruin.IsEmpty()) << error << " at " << position.x << "," << position.y;
        return ruin;
    }
    void Ground(const LGroundCategory& ground, const std::vector<CKyPoint>& cells) {
        KyVector<CKyPoint> list;
        for (const CKyPoint& cell : cells)
            list.push_back(cell);
        MapPointSet changed;
        ASSERT_TRUE(VisitorMapGround(ground, list, &changed, Map(), kVisitorApply));
    }
    // The visitor's result tells success alone, so the new bag's id is fetched from the plan by
    // its cell.
    CNorvastID NewBag(const CKyPoint& cell) {
        EXPECT_TRUE(VisitorCreateBag(cell, 0, Map(), kVisitorApply));
        return GetNorvastPlan(Map())->GetObjectAt(cell, kIdTypeBag);
    }
    // One run fills the lists of all kinds; `kind` merely picks the list to return. Every call
    // searches the map again, so changes made since the last call show up in the result.
    std::vector<CNorvastID> Run(int kind, const std::set<CNorvastID>& objectives = {},
                                bool strongest = false) {
        EXPECT_TRUE(m_finder.Run(Map(), m_own, strongest, objectives));
        return m_finder.List(kind);
    }
    CNorvastID m_own;
    // The finder lives as long as one test. Exclusions therefore carry over from one Run to the
    // next inside a test, while the next test begins with a new finder.
    AiTargetFinder m_finder;
};

// The list holds three stacks. Without an order the three nearest fill it and `far` is missing.
// With the attack order `far` moves to the front and uses up one of the three places, so near3
// drops out.
TEST_F(AiFinderTest, TheOrderTargetComesFirstWhateverItsDistance) {
    const CKyPoint at = At(m_own);
    const CNorvastID near1 = NewStack(kHumanLeader, m_human, CKyPoint(at.x + 2, at.y));
    // This stack is 3 cells away by the larger offset and about 3.6 in a straight line, both less
    // than near3's 4. Adding the offsets would give 5 and put it behind near3, so the expected
    // order also pins down how distance is compared.
    const CNorvastID near2 = NewStack(kHumanLeader, m_human, CKyPoint(at.x + 3, at.y + 2));
    const CNorvastID near3 = NewStack(kHumanLeader, m_human, CKyPoint(at.x - 4, at.y));
    const CNorvastID far = NewStack(kHumanLeader, m_human, CKyPoint(at.x + 12, at.y - 8));
    EXPECT_EQ(Run(AiTargetFinder::kStacks), (std::vector<CNorvastID>{near1, near2, near3}));
    SetOrder(m_own, LOrderCategory::L_ATTACK_STACK, far, true);
    EXPECT_EQ(Run(AiTargetFinder::kStacks), (std::vector<CNorvastID>{far, near1, near2}));
}

// An exclusion belongs to one stack on one cell. The test follows it through a run on the same
// cell, a run after a move, a run for another stack and a run for an id without a stack.
// ExcludedCount is read after Run, because Run is what drops stale exclusions.
TEST_F(AiFinderTest, ObjectivesTakeNoPlaceAndExclusionsLastUntilTheStackMoves) {
    ASSERT_NO_FATAL_FAILURE(LootSampleRuins());
    const CKyPoint at = At(m_own);
    // Five ruins (entrances 4 to 16 cells to the right), nearest first.
    std::vector<CNorvastID> ruins;
    // The ruins are placed 2, 5, 8, 11 and 14 cells to the right, and each entrance lies 2 cells
    // further: 4, 7, 10, 13 and 16. The distances are all different, so the expected order has no
    // ties.
    for (int32_t k = 0; k < 5; ++k)
        ruins.push_back(Ruin(CKyPoint(at.x + 2 + 3 * k, at.y - 1)));
    // Gives n ruins starting at index `from`: first(3, 1) is ruins 1, 2 and 3.
    const auto first = [&](size_t n, size_t from = 0) {
        return std::vector<CNorvastID>(ruins.begin() + long(from), ruins.begin() + long(from + n));
    };
    EXPECT_EQ(Run(AiTargetFinder::kRuins), first(3));
    // Three ordinary ruins fill the list. With ruins[0] as an objective it is listed without being
    // counted, so ruins 1 to 3 still fit and four come back. An objective as far out as ruins[4]
    // is not fetched: the three nearer ones fill the list before it is reached.
    EXPECT_EQ(Run(AiTargetFinder::kRuins, {ruins[0]}), first(4)) << "the objective takes no place";
    EXPECT_EQ(Run(AiTargetFinder::kRuins, {ruins[4]}), first(3)) << "an objective beyond the third";

    m_finder.Exclude(ruins[0]);
    EXPECT_EQ(Run(AiTargetFinder::kRuins), first(3, 1)) << "excluded on the same cell";
    EXPECT_EQ(m_finder.ExcludedCount(), 1u);
    // One cell down is enough to drop the exclusion, and it leaves the ruins' order by distance
    // unchanged.
    ASSERT_TRUE(VisitorMoveStack(m_own, CKyPoint(at.x, at.y + 1), Map(), kVisitorApply));
    EXPECT_EQ(Run(AiTargetFinder::kRuins), first(3)) << "the stack moved";
    EXPECT_EQ(m_finder.ExcludedCount(), 0u);

    m_finder.Exclude(ruins[0]);
    const CNorvastID other = NewStack(kHereticLeader, m_heretic, CKyPoint(at.x, at.y + 3));
    EXPECT_TRUE(m_finder.Run(Map(), other, false, {}));
    EXPECT_EQ(m_finder.ExcludedCount(), 0u) << "another stack was run";

    // A looted ruin is no target; a stack that does not exist empties everything.
    ASSERT_TRUE(VisitorChangeRuinLootState(ruins[1], m_heretic, Map(), kVisitorApply));
    // Two things show here: ruins[1] is gone because it was looted, and ruins[0] is back because
    // the run for the other stack dropped its exclusion.
    EXPECT_EQ(Run(AiTargetFinder::kRuins), (std::vector<CNorvastID>{ruins[0], ruins[2], ruins[3]}));
    m_finder.Exclude(ruins[0]);
    // Run still answers true for an id without a stack. The lists and the exclusions must be
    // emptied all the same, or results of the previous stack would be taken for this one's.
    EXPECT_TRUE(m_finder.Run(Map(), Id("S001KC0fff"), false, {}));
    for (int kind = 0; kind < AiTargetFinder::kKindCount; ++kind)
        EXPECT_TRUE(m_finder.List(kind).empty()) << kind;
    EXPECT_EQ(m_finder.ExcludedCount(), 0u);
}

TEST_F(AiFinderTest, TheStrongestStackKeepsAwayFromCapitalsEarly) {
    struct Zone {
        int32_t side;
        int32_t turn;
        int32_t radius;
    };
    // The radius is half the map's side up to a last turn that grows with the map: 10, 20, 30, 40
    // and 50 for sides of 48, 72, 96, 120 and 144. After that turn it is 0. A side of 72 gives 36
    // on turn 20 and 0 on turn 21.
    for (const Zone& z : std::vector<Zone>{{48, 10, 24},
                                           {48, 11, 0},
                                           {72, 20, 36},
                                           {72, 21, 0},
                                           {96, 30, 48},
                                           {120, 40, 60},
                                           {144, 50, 72},
                                           {144, 51, 0}})
        EXPECT_EQ(AiTargetZoneRadius(z.side, z.turn), z.radius) << z.side << " cells, turn " << z.turn;

    // The sample's ruin "The Drowned Chapel" lies 18 cells from the human capital's entrance.
    const CNorvastID chapel = GetNorvastPlan(Map())->GetObjectAt(CKyPoint(24, 10), kIdTypeRuin);
    ASSERT_FALSE(chapel.IsEmpty());
    // The stack goes close to the chapel so that the chapel can win one of the three places. Its
    // 18 cells from the capital are inside the radius of 24 that holds on this map up to turn 10.
    ASSERT_TRUE(VisitorMoveStack(m_own, CKyPoint(30, 8), Map(), kVisitorApply));
    struct Row {
        const char* what;
        int32_t turn;
        bool strongest;
        bool objective;
        bool listed;
    };
    for (const Row& row : std::vector<Row>{{"turn 10, strongest", 10, true, false, false},
                                           {"turn 10, not the strongest", 10, false, false, true},
                                           {"turn 11, strongest", 11, true, false, true},
                                           {"turn 10, strongest, an objective", 10, true, true, true}}) {
        // Each row sets the turn itself, so the last row can go back to turn 10 after the row for
        // turn 11.
        ASSERT_TRUE(VisitorInfoCurrentTurn(row.turn, Map(), kVisitorApply));
        const std::set<CNorvastID> objectives =
            row.objective ? std::set<CNorvastID>{chapel} : std::set<CNorvastID>{};
        const std::vector<CNorvastID> ruins = Run(AiTargetFinder::kRuins, objectives, row.strongest);
        // Other ruins of the sample may be listed too, so just the chapel is counted. Comparing
        // with exactly 1 also catches a ruin listed twice.
        EXPECT_EQ(std::count(ruins.begin(), ruins.end(), chapel), row.listed ? 1 : 0) << row.what;
    }
}

TEST_F(AiFinderTest, AWaterOnlyLeaderSeesTargetsOnWaterOnly) {
    // A lake with a bag and a human sea stack; a bag and a human stack on the shore.
    const CKyPoint centre(35, 40);
    std::vector<CKyPoint> lake;
    // The lake is 5 by 5 cells, from (33, 38) to (37, 42). The dry bag at (31, 40) and the shore
    // stack at (38, 43) are outside it, the latter touching its corner.
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx)
            lake.emplace_back(centre.x + dx, centre.y + dy);
    // The water has to be there before the sea leaders are placed, since they cannot stand on
    // land.
    Ground(LGroundCategory::L_WATER, lake);
    const CNorvastID wetBag = NewBag(CKyPoint(centre.x + 1, centre.y + 1));
    const CNorvastID dryBag = NewBag(CKyPoint(centre.x - 4, centre.y));
    const CNorvastID sea = NewStack(kFinderSeaLeader, m_neutral, centre);
    const CNorvastID boat = NewStack(kFinderSeaLeader, m_human, CKyPoint(centre.x - 1, centre.y - 1));
    const CNorvastID shore = NewStack(kHumanLeader, m_human, CKyPoint(centre.x + 3, centre.y + 3));
    // Confirms that the sea stack got the very cell asked for; on another cell it might not be in
    // the lake, and the lists below would prove nothing.
    ASSERT_EQ(At(sea), centre);
    m_own = sea;
    EXPECT_EQ(Run(AiTargetFinder::kBags), (std::vector<CNorvastID>{wetBag}));
    const std::vector<CNorvastID> stacks = Run(AiTargetFinder::kStacks);
    EXPECT_EQ(std::count(stacks.begin(), stacks.end(), boat), 1);
    EXPECT_EQ(std::count(stacks.begin(), stacks.end(), shore), 0);
    // A land leader beside the same lake is the counterpart: both bags are targets for it, so the
    // dry bag was left out above because of the sea leader and not because of the bag.
    m_own = NewStack(kHereticLeader, m_heretic, CKyPoint(centre.x - 3, centre.y + 3));
    const std::vector<CNorvastID> bags = Run(AiTargetFinder::kBags);
    EXPECT_EQ(std::count(bags.begin(), bags.end(), wetBag), 1);
    EXPECT_EQ(std::count(bags.begin(), bags.end(), dryBag), 1);
}

// Both stacks are human and asked for at the same cell, so the leader's type is what separates the
// empty list from the filled one.
TEST_F(AiFinderTest, OnlyRodPlantersSeekCrystalsOffTheirOwnTerrain) {
    const CNorvastID planter = NewStack(kRodLeader, m_human, CKyPoint(30, 40));
    const CNorvastID fighter = NewStack(kHumanLeader, m_human, CKyPoint(30, 40));
    std::vector<CNorvastID> crystals;
    for (iterator_omap it(Map(), CNorCrystal::kType); !it.IsEnd(); it.Next())
        crystals.push_back(*it.GetId());
    ASSERT_GE(crystals.size(), 2u);
    m_own = fighter;
    EXPECT_TRUE(Run(AiTargetFinder::kCrystals).empty());
    m_own = planter;
    const std::vector<CNorvastID> before = Run(AiTargetFinder::kCrystals);
    ASSERT_FALSE(before.empty());
    // The nearest listed crystal's cell becomes the humans' own terrain.
    const CNorCrystal* nearest = GetCrystal(Map(), before.front());
    // The humans' terrain is derived from their race, so the test does not depend on which race
    // the sample gives them.
    const LTerrainCategory home = RaceToTerrainCategory(GetPlayer(Map(), m_human)->GetRaceCategory());
    KyVector<CKyPoint> cell;
    cell.push_back(nearest->GetPosition());
    MapPointSet changed;
    ASSERT_TRUE(VisitorMapTerrain(home, cell, &changed, Map(), kVisitorApply));
    const std::vector<CNorvastID> after = Run(AiTargetFinder::kCrystals);
    // Other crystals may remain listed or move up into the free place; the one that now lies on
    // home terrain must be gone.
    EXPECT_EQ(std::count(after.begin(), after.end(), before.front()), 0);
}

// Each obstacle is put up and taken away again with a check after each step, so a missing town can
// be blamed on that one obstacle.
TEST_F(AiFinderTest, CitiesInRiotGuardedOrEmptyBeforeANobleAreLeftOut) {
    // Greyhaven (entrance 45,45), the heretics' and empty, goes back to the humans; the heretics' own
    // towns are never listed.
    const CNorvastID town = GetNorvastPlan(Map())->GetObjectAt(CKyPoint(42, 42), kIdTypeFortification);
    ASSERT_FALSE(town.IsEmpty());
    KyVector<CNorvastID> humanSubRaces;
    GetSubRacesOfPlayer(Map(), m_human, humanSubRaces);
    ASSERT_FALSE(humanSubRaces.empty());
    ASSERT_TRUE(VisitorChangeVillageOwner(town, m_human, humanSubRaces.front(), Map(), kVisitorApply));
    // With no stack inside the town, the human stack beside it is what makes it guarded.
    ASSERT_TRUE(GetFortification(Map(), town)->GetVisitingStack().IsEmpty());
    ASSERT_TRUE(VisitorMoveStack(m_own, FreeCell(CKyPoint(40, 44)), Map(), kVisitorApply));
    // Every call runs the finder again for the current m_own, so the lambda reflects the latest
    // change to the map or to the seeker. It also checks on each call that no heretic city is
    // listed.
    const auto listed = [&]() {
        const std::vector<CNorvastID> cities = Run(AiTargetFinder::kFortifications);
        for (const CNorvastID& city : cities)
            EXPECT_NE(GetFortification(Map(), city)->GetOwner(), m_heretic);
        return std::count(cities.begin(), cities.end(), town) == 1;
    };
    // The humans' stack beside it guards it.
    std::vector<CNorvastID> guards;
    // A stack counts as near when the larger of its two offsets from the entrance (45, 45) is at
    // most 3: (42, 44) gives 3 and is taken, (41, 45) gives 4 and is not.
    for (iterator_omap it(Map(), CNorStack::kType); !it.IsEnd(); it.Next())
        if (GetStack(Map(), *it.GetId())->GetOwner() == m_human &&
            std::max(std::abs(At(*it.GetId()).x - 45), std::abs(At(*it.GetId()).y - 45)) <= 3)
            guards.push_back(*it.GetId());
    // Exactly one guard is required because just the first is moved away below; a second one would
    // keep the town guarded.
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_FALSE(listed()) << "guarded";
    ASSERT_TRUE(VisitorMoveStack(guards.front(), FreeCell(CKyPoint(46, 38)), Map(), kVisitorApply));
    EXPECT_TRUE(listed()) << "the guard left";
    ASSERT_TRUE(VisitorSetCityRiot(town, 9, Map(), kVisitorApply));
    EXPECT_FALSE(listed()) << "in riot";
    ASSERT_TRUE(VisitorRemoveCityRiot(town, Map(), kVisitorApply));
    EXPECT_TRUE(listed()) << "the riot ended";
    // The town is now free of guard and riot, and the leader before this one had it listed. The
    // noble is thus the one thing that changed.
    m_own = NewStack(kHereticNoble, m_heretic, CKyPoint(40, 44));
    EXPECT_FALSE(listed()) << "a noble leaves empty towns alone";
}

TEST_F(AiFinderTest, ABagErasedAfterTheRunIsPassedOver) {
    const CKyPoint at = At(m_own);
    const CNorvastID kept = NewBag(CKyPoint(at.x + 2, at.y));
    const CNorvastID erased = NewBag(CKyPoint(at.x + 1, at.y + 1));
    const std::vector<CNorvastID> listed = Run(AiTargetFinder::kBags);
    // Guards the two index reads below; bags of the sample may follow after them.
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[0], erased);
    EXPECT_EQ(listed[1], kept);
    // What the planning's events may do after the run: the nearer bag goes.
    ASSERT_TRUE(VisitorEraseBag(erased, Map(), kVisitorApply));
    // List gives back what the run stored, erased bag included, while Live leaves out ids that are
    // no longer on the map and keeps the order of the rest. Code that acts on targets after
    // changing the map needs Live.
    EXPECT_EQ(m_finder.List(AiTargetFinder::kBags), listed);
    std::vector<CNorvastID> live = listed;
    live.erase(live.begin());
    EXPECT_EQ(m_finder.Live(Map(), AiTargetFinder::kBags), live);
    // The lookup uses the map as it is now and not the stored list, so the cell of the erased bag
    // excludes nothing.
    m_finder.ExcludeObjectsAt(Map(), CKyPoint(at.x + 1, at.y + 1));
    EXPECT_EQ(m_finder.ExcludedCount(), 0u) << "nothing stands there any more";
    m_finder.ExcludeObjectsAt(Map(), CKyPoint(at.x + 2, at.y));
    EXPECT_TRUE(m_finder.IsExcluded(kept));
}

} // namespace
