// The movement-cost view of a stack: the ground table, what blocks a cell and what the caller's
// bitmaps open or close, the leader's flags, the first answer kept and the stack it cannot trust
// (the path search over the view is tested with the rules' search, in code/Rules).
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/RuinRodVisitors.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace scentest;

namespace {

using PathT = LTerrainCategory;
using PathG = LGroundCategory;

// Leaders of the sample Globals by the grounds they move well on.
constexpr const char kPathPlainLeader[] = "G000UU0010";  // plain
constexpr const char kPathWaterLeader[] = "G000UU0011";  // plain and water
constexpr const char kPathForestLeader[] = "G000UU0013"; // plain and forest

using PathBitmap = std::array<uint8_t, CNorPathFinder::kBitmapBytes>;

// A 48 map of neutral plain with forest at (10, 5), mountain ground at (11, 5), a road at (12, 5), a
// lake at 20..24 whose middle cell (22, 22) is open sea while its edge touches land, and water in
// the map's corner 46..47, whose corner cell has only water for neighbours inside the map.
class CNorPathFinderTest : public ScenGlobalsTest {
protected:
    // The base SetUp runs first, and the ground is painted after the object world is built, so the
    // paints have the last word on the cells the tests ask about.
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        PaintCells(m_map, {CKyPoint(10, 5)}, PathT::L_NE, PathG::L_FOREST);
        PaintCells(m_map, {CKyPoint(11, 5)}, PathT::L_NE, PathG::L_MOUNTAIN);
        // The last two bounds are exclusive: 20, 20, 25, 25 paints the five by five cells 20..24.
        // That gives (22, 22) water on all eight sides, while (20, 22) has land at (19, 22).
        // Shrinking the rectangle could turn the open sea cell into a coast and change its
        // water-only cost.
        PaintCells(m_map, MapRectCells(20, 20, 25, 25), PathT::L_NE, PathG::L_WATER);
        PaintCells(m_map, MapRectCells(46, 46, 48, 48), PathT::L_NE, PathG::L_WATER);
        // AddToPlan is given only the map and the object, so the road needs its position before
        // that call. It goes into both the object map and the plan, because ComputeCost takes the
        // plan as a separate argument.
        auto* road = new CNorRoad(m_map.CreateId(CNorRoad::kType));
        road->SetPicture(0, 0);
        road->SetPosition(kRoad);
        ASSERT_TRUE(m_map.InsertObject(road));
        AddToPlan(m_map, *road);
    }

    // Passes an empty id and null for both pointer arguments, so no stack or bitmap plays a part
    // and the result depends on the cell and the flags alone. The flags go through in the order of
    // the parameters. They are all bool, so the compiler would not notice two of them swapped.
    int32_t Cost(const CKyPoint& cell, bool leaderAlive, bool plainBonus, bool forestBonus, bool waterBonus,
                 bool waterOnly, bool unfitImpassable) {
        return CNorPathFinder::ComputeCost(cell, &m_map, GetNorvastMap(&m_map), GetNorvastPlan(&m_map),
                                           CNorvastID(), nullptr, nullptr, leaderAlive, plainBonus,
                                           forestBonus, waterBonus, waterOnly, unfitImpassable);
    }
    // The loss is meant to exceed any hit points the leader has, and the second assertion proves
    // that it did. A failed ASSERT in a helper returns from the helper only, so the calling test
    // would run on with its leader still alive.
    void KillLeader(const CNorStack& stack) {
        ASSERT_TRUE(GetUnitForChange(&m_map, stack.GetLeader())->ChangeHitPoints(m_visitor, -10000));
        ASSERT_FALSE(GetUnit(&m_map, stack.GetLeader())->IsAlive());
    }

    static constexpr CKyPoint kPlain{5, 5};
    static constexpr CKyPoint kForest{10, 5};
    static constexpr CKyPoint kMountain{11, 5};
    static constexpr CKyPoint kRoad{12, 5};
    static constexpr CKyPoint kOpenSea{22, 22};
    static constexpr CKyPoint kCoast{20, 22};
    static constexpr CKyPoint kCornerSea{47, 47};

    // GoogleTest makes a new fixture object for each test, so stacks added or cells repainted by
    // one test do not reach the next.
    CNorvastScenarioMap m_map{ScenarioId()};
    // Has to stay below m_map, whose address it takes: members are constructed in the order they
    // are declared and destroyed in reverse.
    CTestVisitor m_visitor{&m_map};
};

// The ground table, asked without a cache with flags of the caller's own.
TEST_F(CNorPathFinderTest, TheCostOfEachGroundFollowsTheLeadersFlags) {
    // The rows are filled by position, and the bool columns stand in the order of Cost's
    // parameters after the cell. A new flag has to be added at the same place in both.
    struct Case {
        const char* what;
        CKyPoint cell;
        bool alive, plain, forest, water, waterOnly, unfitImpassable;
        int32_t cost;
    };
    // A living leader pays 2 on plain, 4 in forest and 6 on water, and the matching bonus brings
    // forest or water down to 2. A road costs 1 only without the plain bonus. A dead leader pays
    // double the base, 4, 8 and 12, and neither bonus nor road helps it. Under water only, open
    // sea costs 2 even for the dead, and other passable ground costs 1000, or 0 when unfit ground
    // is impassable. Mountain and cells outside the map give 0 whatever the flags.
    const Case cases[] = {
        {"plain", kPlain, true, false, false, false, false, false, 2},
        {"plain, road", kRoad, true, false, false, false, false, false, 1},
        {"plain with the bonus", kPlain, true, true, false, false, false, false, 2},
        {"road with the bonus: no discount", kRoad, true, true, false, false, false, false, 2},
        {"forest", kForest, true, false, false, false, false, false, 4},
        {"forest with the bonus", kForest, true, false, true, false, false, false, 2},
        {"water", kOpenSea, true, false, false, false, false, false, 6},
        {"water with the bonus", kOpenSea, true, false, false, true, false, false, 2},
        {"dead: plain", kPlain, false, true, true, true, false, false, 4},
        {"dead: road", kRoad, false, false, false, false, false, false, 4},
        {"dead: forest", kForest, false, true, true, true, false, false, 8},
        {"dead: water", kOpenSea, false, true, true, true, false, false, 12},
        {"water only: open sea", kOpenSea, true, false, false, false, true, false, 2},
        {"water only: sea in the map's corner", kCornerSea, true, false, false, false, true, true, 2},
        {"water only: coast", kCoast, true, false, false, true, true, false, 1000},
        {"water only: coast, impassable", kCoast, true, false, false, true, true, true, 0},
        {"water only: plain", kPlain, true, true, false, false, true, false, 1000},
        {"water only: forest, impassable", kForest, true, false, true, false, true, true, 0},
        {"water only, dead: open sea", kOpenSea, false, false, false, false, true, false, 2},
        {"mountain", kMountain, true, true, true, true, false, false, 0},
        {"mountain, dead", kMountain, false, false, false, false, false, false, 0},
        {"mountain, water only", kMountain, true, false, false, false, true, false, 0},
        {"outside", CKyPoint(48, 0), true, true, true, true, false, false, 0},
        {"outside", CKyPoint(0, -1), true, true, true, true, false, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cost(c.cell, c.alive, c.plain, c.forest, c.water, c.waterOnly, c.unfitImpassable), c.cost)
            << c.what;
}

TEST_F(CNorPathFinderTest, AMissingGridOrPlanMakesEveryCellImpassable) {
    // Each call below leaves out one of the plan, the grid and the object map and keeps the other
    // two. With all three present the same cell and flags cost 2, the first row of the ground
    // table, so the 0 can only come from the missing argument.
    const CNorvastMap* grid = GetNorvastMap(&m_map);
    const CNorvastPlan* plan = GetNorvastPlan(&m_map);
    EXPECT_EQ(CNorPathFinder::ComputeCost(kPlain, &m_map, grid, nullptr, CNorvastID(), nullptr, nullptr, true,
                                          false, false, false, false, false),
              0);
    EXPECT_EQ(CNorPathFinder::ComputeCost(kPlain, &m_map, nullptr, plan, CNorvastID(), nullptr, nullptr, true,
                                          false, false, false, false, false),
              0);
    EXPECT_EQ(CNorPathFinder::ComputeCost(kPlain, nullptr, grid, plan, CNorvastID(), nullptr, nullptr, true,
                                          false, false, false, false, false),
              0);
}

// The bitmaps' layout: 18 bytes a row, the least significant bit first.
TEST_F(CNorPathFinderTest, ABitmapHoldsACellInItsRowsByte) {
    PathBitmap bitmap{};
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(0, 0));
    // Row 1 starts at byte 18, and 9 / 8 = 1 leads to byte 19. There 9 % 8 = 1 selects the second
    // lowest bit, 0x02.
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(9, 1));
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(143, 143));
    // Coordinates run from 0 to 143, and a cell beyond them must be dropped, not wrapped. Without
    // the range check (144, 0) would land in byte 18, bit 0, which belongs to (0, 1), and (0, 144)
    // would write at byte 2592, just past 144 rows of 18 bytes.
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(144, 0));
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(-1, 0));
    CNorPathFinder::AddCellToBitmap(bitmap.data(), CKyPoint(0, 144));
    CNorPathFinder::AddCellToBitmap(nullptr, CKyPoint(0, 0));
    PathBitmap expected{};
    expected[0] = 0x01;
    expected[18 + 1] = 0x02;
    // The last cell of the last row: 143 / 8 = 17 and 143 % 8 = 7, so the top bit of byte 2591.
    expected[143 * 18 + 17] = 0x80;
    EXPECT_EQ(bitmap, expected);
    EXPECT_TRUE(CNorPathFinder::IsCellInBitmap(bitmap.data(), CKyPoint(9, 1)));
    // The mirror image of the cell that was set, which would be found if x and y were exchanged.
    // The next two calls show that a cell out of range and a null bitmap both read as not set.
    EXPECT_FALSE(CNorPathFinder::IsCellInBitmap(bitmap.data(), CKyPoint(1, 9)));
    EXPECT_FALSE(CNorPathFinder::IsCellInBitmap(bitmap.data(), CKyPoint(144, 143)));
    EXPECT_FALSE(CNorPathFinder::IsCellInBitmap(nullptr, CKyPoint(0, 0)));
}

// What stands on a cell: the elements no stack enters, bags and other stacks unless the cell is
// allowed, the caller's blocked cells, and the stack's own cell.
TEST_F(CNorPathFinderTest, ElementsStacksAndBagsBlockUnlessTheCellIsAllowed) {
    CNorStack* own = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 3));
    CNorStack* enemy = AddTestStack(m_map, kDwarfPlayer, kPathPlainLeader, CKyPoint(3, 6));
    CNorStack* friendly = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 8));
    AddTestBag(m_map, CKyPoint(6, 6), {sample::kCheapArmour});
    const CKyPoint village(30, 30);
    NewVillage(m_map, kDwarfPlayer, village, 1);
    auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
    crystal->SetResource(LResourceType::L_RED);
    crystal->SetPosition(CKyPoint(8, 8));
    ASSERT_TRUE(m_map.InsertObject(crystal));
    AddToPlan(m_map, *crystal);
    auto* tomb = new CNorTomb(m_map.CreateId(CNorTomb::kType));
    // The tomb gets its position and its entry before it is inserted and added to the plan, which
    // like the road's needs the position first.
    ASSERT_TRUE(tomb->PlaceAndAddEntry(m_visitor, &m_map, CKyPoint(9, 9), PlayerIdsOf(kHumanPlayer, 1).player,
                                       CNorvastID(), PlayerIdsOf(kDwarfPlayer, 1).player, "Red Company",
                                       TurnValue(3)));
    ASSERT_TRUE(m_map.InsertObject(tomb));
    AddToPlan(m_map, *tomb);
    const CKyPoint rod(14, 14);
    ASSERT_TRUE(VisitorCreateRod(PlayerIdsOf(kHumanPlayer, 1).player, rod, &m_map, kVisitorApply));

    // An empty bitmap and a null one must act alike: plainView below gets the empty one for the
    // blocked cells and null for the allowed cells, while allowedView gets null for the blocked
    // cells.
    PathBitmap none{};
    PathBitmap allowed{};
    PathBitmap blocked{};
    // The bits are set by the layout itself: (30, 30) is byte 30 * 18 + 3 = 543, bit 6. The
    // friendly stack's cell (3, 8) is left out, so its 0 in the allowed view comes from the
    // missing bit and not from its owner.
    for (const CKyPoint& cell : {CKyPoint(3, 6), CKyPoint(6, 6), CKyPoint(8, 8), CKyPoint(30, 30), rod})
        allowed[cell.y * 18 + cell.x / 8] |= static_cast<uint8_t>(1u << (cell.x % 8));
    blocked[5 * 18 + 5 / 8] |= static_cast<uint8_t>(1u << 5); // (5, 5)
    blocked[3 * 18 + 3 / 8] |= static_cast<uint8_t>(1u << 3); // the stack's own cell (3, 3)
    blocked[6 * 18 + 3 / 8] |= static_cast<uint8_t>(1u << 3); // the enemy's cell (3, 6), allowed too

    struct Case {
        const char* what;
        CKyPoint cell;
        int32_t plain, withAllowed, withBlocked;
    };
    // Being allowed opens the cell of a stack or a bag, but not that of a crystal, a rod or a
    // village. A tomb does not block at all. The blocked bitmap is the strongest: it closes the
    // stack's own cell, and the enemy's cell although that is allowed as well. The road costs 2
    // here because this leader has the plain bonus, which takes no road discount.
    const Case cases[] = {
        {"own cell", own->GetPosition(), 2, 2, 0},
        {"enemy stack", enemy->GetPosition(), 0, 2, 0},
        {"friendly stack", friendly->GetPosition(), 0, 0, 0},
        {"bag", CKyPoint(6, 6), 0, 2, 2},
        {"crystal", CKyPoint(8, 8), 0, 0, 0},
        {"rod", rod, 0, 0, 0},
        {"village", village, 0, 0, 0},
        {"tomb", CKyPoint(9, 9), 2, 2, 2},
        {"road", kRoad, 2, 2, 2},
        {"blocked plain", CKyPoint(5, 5), 2, 2, 0},
        {"outside", CKyPoint(-1, 0), 0, 0, 0},
        {"outside", CKyPoint(48, 47), 0, 0, 0},
    };
    CNorPathFinder plainView(&m_map, own->GetId(), none.data(), nullptr, true);
    CNorPathFinder allowedView(&m_map, own->GetId(), nullptr, allowed.data(), true);
    CNorPathFinder blockedView(&m_map, own->GetId(), blocked.data(), allowed.data(), true);
    for (const Case& c : cases) {
        EXPECT_EQ(plainView.GetMoveCost(c.cell), c.plain) << c.what;
        EXPECT_EQ(allowedView.GetMoveCost(c.cell), c.withAllowed) << c.what;
        EXPECT_EQ(blockedView.GetMoveCost(c.cell), c.withBlocked) << c.what;
    }
}

// The flags come from the leader: its grounds, its modifiers and whether it lives.
TEST_F(CNorPathFinderTest, TheViewTakesItsFlagsFromTheLeader) {
    struct Case {
        const char* leader;
        bool dead;
        int32_t plain, road, forest, water;
    };
    // The first three leaders all pay 2 on the road, the price with the plain bonus. The dead
    // forest leader pays 8 in forest: the base of 4 is doubled and its bonus is lost, where a
    // doubled bonus price would have been 4.
    const Case cases[] = {
        {kPathPlainLeader, false, 2, 2, 4, 6},
        {kPathWaterLeader, false, 2, 2, 4, 2},
        {kPathForestLeader, false, 2, 2, 2, 6},
        {kPathForestLeader, true, 4, 4, 8, 12},
    };
    int32_t row = 0;
    for (const Case& c : cases) {
        // Stacks of earlier rows stay on the map, so each one gets a cell of its own in column 40,
        // away from the cells that are asked below.
        CNorStack* stack = AddTestStack(m_map, kHumanPlayer, c.leader, CKyPoint(40, row++));
        // The leader has to die before the view is made, because the view reads its state only
        // then. A dead leader still gives a usable view, just a dearer one.
        if (c.dead) KillLeader(*stack);
        CNorPathFinder view(&m_map, stack->GetId(), nullptr, nullptr, false);
        EXPECT_TRUE(view.IsUsable());
        const std::string what = std::string(c.leader) + (c.dead ? " dead" : "");
        EXPECT_EQ(view.GetMoveCost(kPlain), c.plain) << what;
        EXPECT_EQ(view.GetMoveCost(kRoad), c.road) << what;
        EXPECT_EQ(view.GetMoveCost(kForest), c.forest) << what;
        EXPECT_EQ(view.GetMoveCost(kOpenSea), c.water) << what;
        EXPECT_EQ(view.GetMoveCost(kMountain), 0) << what;
    }
}

TEST_F(CNorPathFinderTest, AForestModifierOnTheLeaderMakesForestCheap) {
    CNorStack* stack = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 3));
    // The modifier is added before the view is made, for the same reason. This leader pays 4 in
    // forest without it.
    ASSERT_TRUE(AddModifierToUnit(&m_map, stack->GetLeader(), Gid(unitsample::kSwiftFeet)));
    CNorPathFinder view(&m_map, stack->GetId(), nullptr, nullptr, false);
    EXPECT_EQ(view.GetMoveCost(kForest), 2);
}

// Each cell keeps its first answer; the leader's state is read when the view is made.
TEST_F(CNorPathFinderTest, TheViewKeepsItsFirstAnswerForACell) {
    CNorStack* stack = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 3));
    CNorPathFinder view(&m_map, stack->GetId(), nullptr, nullptr, false);
    EXPECT_EQ(view.GetMoveCost(CKyPoint(4, 4)), 2);
    EXPECT_EQ(view.GetMoveCost(kForest), 4);

    // Every change below would alter an answer: the enemy closes (4, 4), the forest cell becomes
    // impassable, and the death doubles the costs. The plain cell turns to forest too, but it has
    // not been asked yet, so the view holds no answer for it.
    AddTestStack(m_map, kDwarfPlayer, kPathPlainLeader, CKyPoint(4, 4));
    PaintCells(m_map, {kForest}, PathT::L_NE, PathG::L_MOUNTAIN);
    KillLeader(*stack);
    PaintCells(m_map, {kPlain}, PathT::L_NE, PathG::L_FOREST);

    EXPECT_EQ(view.GetMoveCost(CKyPoint(4, 4)), 2);
    EXPECT_EQ(view.GetMoveCost(kForest), 4);
    // A cell first asked now sees the new ground, with the flags of the living leader.
    EXPECT_EQ(view.GetMoveCost(kPlain), 4);

    // A second view of the same stack starts with no answers and sees it all: 0 for the occupied
    // cell, 0 for the mountain, and 4 * 2 = 8 for forest under a dead leader.
    CNorPathFinder fresh(&m_map, stack->GetId(), nullptr, nullptr, false);
    EXPECT_EQ(fresh.GetMoveCost(CKyPoint(4, 4)), 0);
    EXPECT_EQ(fresh.GetMoveCost(kForest), 0);
    EXPECT_EQ(fresh.GetMoveCost(kPlain), 8);
}

// A stack read from a file or a message may lack its leader, or the id may name no stack at all:
// such a view answers 0 everywhere instead of reading through what is not there.
TEST_F(CNorPathFinderTest, AViewOfAStackItCannotTrustAnswersZeroEverywhere) {
    CNorStack* leaderless = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 3));
    ASSERT_TRUE(leaderless->SetLeader(&m_map, CNorvastID()));
    CNorStack* lostLeader = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(3, 9));
    // Only the unit is erased, so the stack still holds an id that no longer leads to an object,
    // unlike the stack above, whose leader id is empty.
    ASSERT_TRUE(m_map.EraseObject(lostLeader->GetLeader()));
    CNorStack* sound = AddTestStack(m_map, kHumanPlayer, kPathPlainLeader, CKyPoint(40, 40));

    struct Case {
        const char* what;
        const INorvastObjectMap* map;
        CNorvastID stack;
    };
    // The next free id has the type of a stack but names none yet, while the leader's id does find
    // an object, only not a stack. In the last row the stack is sound and the map is what is
    // missing.
    const Case cases[] = {
        {"no leader", &m_map, leaderless->GetId()},
        {"leader not in the scenario", &m_map, lostLeader->GetId()},
        {"no such stack", &m_map, m_map.GetNextId(CNorStack::kType)},
        {"a unit's id", &m_map, sound->GetLeader()},
        {"the empty id", &m_map, CNorvastID()},
        {"no map", nullptr, sound->GetId()},
    };
    // Holds the broken stacks' own cells too, as a stack's own cell is otherwise open to it.
    const CKyPoint cells[] = {CKyPoint(3, 3), CKyPoint(3, 9), kPlain,        kRoad,
                              kForest,        kOpenSea,       CKyPoint(0, 0)};
    for (const Case& c : cases) {
        CNorPathFinder view(c.map, c.stack, nullptr, nullptr, false);
        EXPECT_FALSE(view.IsUsable()) << c.what;
        for (const CKyPoint& cell : cells)
            EXPECT_EQ(view.GetMoveCost(cell), 0) << c.what << " at " << cell.x << "," << cell.y;
    }
    // The counterpart of the rows above: on the same map a sound stack gets a usable view and the
    // ordinary cost, so the zeros are due to the stacks and not to the map.
    CNorPathFinder view(&m_map, sound->GetId(), nullptr, nullptr, false);
    EXPECT_TRUE(view.IsUsable());
    EXPECT_EQ(view.GetMoveCost(kPlain), 2);
}

} // namespace
