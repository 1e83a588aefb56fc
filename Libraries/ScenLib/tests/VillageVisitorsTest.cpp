// The village and capital visitors: growth, captures with their visiting stacks, land and guards,
// previous owners and riots.
#include "ScenMapFixture.h"
#include "ScenObjectFixture.h"
#include "ScenPlayerFixture.h"
#include "ScenTestFixture.h"
#include "ScenUnitFixture.h"

#include "ScenLib/CCapital.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/VillageVisitors.h"

#include <gtest/gtest.h>

using namespace scentest;

namespace {

using IdSet = CNorvastScenarioMap::IdSet;

// Each test starts from the same two fortifications: a dwarf village of size 2 at (20, 20) and a
// human capital at (2, 2). Owner and sub-race are set together, because the capture tests read
// both back and a capital treats them differently.
class VillageVisitorTest : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        BuildObjectWorld(m_map);
        m_village = NewVillage(m_map, kDwarfPlayer, CKyPoint(20, 20), 2);
        m_village->SetOwner(Player(kDwarfPlayer), SubRace(kDwarfPlayer));
        m_capital = NewCapital(m_map, kHumanPlayer, CKyPoint(2, 2));
        m_capital->SetOwner(Player(kHumanPlayer), SubRace(kHumanPlayer));
    }
    CNorvastID Player(int counter) const { return PlayerIdsOf(counter).player; }
    CNorvastID SubRace(int counter) const { return ObjectId(kIdTypeSubRace, counter); }
    // A stack of the fortification's owner visiting it.
    CNorStack* Visit(CFortification& fortification, int owner, const CKyPoint& cell) {
        // The stack goes into the map first, since the fortification is handed only its id. The
        // check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a
        // value.
        CNorStack* stack = AddTestStack(m_map, owner, sample::kArmouredLeader, cell);
        EXPECT_TRUE(fortification.SetVisitingStack(&m_map, m_visitor, stack->GetId()));
        return stack;
    }
    // The map object is looked up again on each call, so a test reads the land as it stands after
    // the last visitor.
    LTerrainCategory TerrainAt(int32_t x, int32_t y) const {
        LTerrainCategory terrain;
        EXPECT_TRUE(GetNorvastMap(&m_map)->GetTerrain(terrain, CKyPoint(x, y), &m_map));
        return terrain;
    }

    // Declared before the visitor, so the map is constructed before the visitor that gets its
    // address and is destroyed after it.
    CNorvastScenarioMap m_map{ScenarioId()};
    CTestVisitor m_visitor{&m_map};
    // Null until SetUp fills them in; the fixture never deletes them.
    CNorVillage* m_village = nullptr;
    CCapital* m_capital = nullptr;
};

} // namespace

TEST_F(VillageVisitorTest, VillageSize) {
    struct Row {
        int32_t size;
        bool accepted;
    };
    // The rows share one village, so their order counts. Sizes 1 and 5 are the accepted ends, 0
    // and 6 the first values outside. Going from 2 to 1 also shows that a village may shrink.
    for (const Row& row : {Row{0, false}, Row{-1, false}, Row{1, true}, Row{5, true}, Row{6, false}}) {
        EXPECT_EQ(VisitorChangeVillageSize(m_village->GetId(), row.size, 9, &m_map, kVisitorApply),
                  row.accepted)
            << row.size;
        if (row.accepted) {
            EXPECT_EQ(m_village->GetSize(), row.size);
            EXPECT_EQ(m_village->GetGrowthTurn(), TurnValue(9));
        }
    }
    // This is 5, left by the last accepted row. The calls below ask for 3, so one that wrongly
    // went through would show in the final comparison.
    const int32_t size = m_village->GetSize();
    struct Bad {
        const char* what;
        CNorvastID village;
        int32_t turn;
    };
    // The first four rows have a usable turn and a bad id, the last a good village and a bad turn,
    // so each refusal has one cause.
    const Bad rows[] = {
        {"a missing fortification", ObjectId(CFortification::kType, 90), 9},
        {"a capital", m_capital->GetId(), 9},
        {"a target of another class", Player(kHumanPlayer), 9},
        {"the empty id", CNorvastID(), 9},
        {"a turn that cannot be saved", m_village->GetId(), 5000},
    };
    for (const Bad& row : rows)
        EXPECT_FALSE(VisitorChangeVillageSize(row.village, 3, row.turn, &m_map, kVisitorApply)) << row.what;
    // A village in riot does not grow.
    m_village->SetRiotTurn(TurnValue(12));
    // Size 3 and turn 9 are both acceptable by themselves, which leaves the riot as the reason for
    // the refusal.
    EXPECT_FALSE(VisitorChangeVillageSize(m_village->GetId(), 3, 9, &m_map, kVisitorApply));
    EXPECT_EQ(m_village->GetSize(), size);
}

TEST_F(VillageVisitorTest, CapturingAVillageMovesItsStackItsLandAndEndsItsRiot) {
    // The painted square reaches one cell past the village on each side, so a land change that
    // spills over its edge can be told from one that stops there.
    PaintCells(m_map, MapRectCells(19, 19, 25, 25), LTerrainCategory::L_DW, LGroundCategory::L_PLAIN);
    CNorStack* stack = Visit(*m_village, kDwarfPlayer, CKyPoint(23, 23));
    m_village->SetRiotTurn(TurnValue(12));

    // Clears the changes made by the setup above, so that the set holds only what the visitor
    // touches.
    m_map.ResetChanges();
    // A check run gives the same answer as an apply run but must leave no trace: no changed
    // objects and the land still dwarf.
    EXPECT_TRUE(VisitorChangeVillageOwner(m_village->GetId(), Player(kHumanPlayer), SubRace(kHumanPlayer),
                                          &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    EXPECT_EQ(TerrainAt(20, 20), LTerrainCategory::L_DW);

    ASSERT_TRUE(VisitorChangeVillageOwner(m_village->GetId(), Player(kHumanPlayer), SubRace(kHumanPlayer),
                                          &m_map, kVisitorApply));
    EXPECT_EQ(m_village->GetOwner(), Player(kHumanPlayer));
    EXPECT_EQ(m_village->GetSubRace(), SubRace(kHumanPlayer));
    EXPECT_EQ(stack->GetOwner(), Player(kHumanPlayer));
    EXPECT_EQ(stack->GetSubRace(), SubRace(kHumanPlayer));
    EXPECT_EQ(m_village->GetRiotTurn(), TurnValue(0));
    // The village's 4 x 4 cells become human land; the ring around it stays dwarf land.
    for (int32_t y = 19; y < 25; ++y)
        for (int32_t x = 19; x < 25; ++x) {
            // The village starts at 20 and is 4 cells wide, so it covers 20 to 23: (23, 23) is
            // inside, while (24, 23) belongs to the ring.
            const bool inside = x >= 20 && x < 24 && y >= 20 && y < 24;
            EXPECT_EQ(TerrainAt(x, y), inside ? LTerrainCategory::L_HU : LTerrainCategory::L_DW)
                << x << "," << y;
        }
    // Both the village and its visiting stack must be recorded as changed, since the capture
    // rewrites the owner of each.
    EXPECT_EQ(m_map.GetChangedSet().count(m_village->GetId()), 1u);
    EXPECT_EQ(m_map.GetChangedSet().count(stack->GetId()), 1u);

    // Taken by the neutral player, the land turns neutral.
    ASSERT_TRUE(VisitorChangeVillageOwner(m_village->GetId(), Player(kNeutralPlayer), SubRace(kNeutralPlayer),
                                          &m_map, kVisitorApply));
    // This cell was human after the first capture. The stack follows again, because the first
    // capture left it with the same owner as the village.
    EXPECT_EQ(TerrainAt(21, 21), LTerrainCategory::L_NE);
    EXPECT_EQ(stack->GetOwner(), Player(kNeutralPlayer));
}

TEST_F(VillageVisitorTest, ACapitalKeepsItsOwnerAndTakesTheSubRace) {
    CNorStack* stack = Visit(*m_capital, kHumanPlayer, CKyPoint(6, 6));
    // The call succeeds although the capital's owner stays as it was; only the sub-race and the
    // visiting stack take the new values.
    ASSERT_TRUE(VisitorChangeVillageOwner(m_capital->GetId(), Player(kDwarfPlayer), SubRace(kDwarfPlayer),
                                          &m_map, kVisitorApply));
    EXPECT_EQ(m_capital->GetOwner(), Player(kHumanPlayer));
    EXPECT_EQ(m_capital->GetSubRace(), SubRace(kDwarfPlayer));
    // The stack ends up with a different owner from the capital it visits: dwarf in a human
    // capital.
    EXPECT_EQ(stack->GetOwner(), Player(kDwarfPlayer));
    EXPECT_EQ(stack->GetSubRace(), SubRace(kDwarfPlayer));
    // The land under it is that of its unchanged owner.
    const CKyPoint last = LastCellOf(m_capital->GetPosition(), m_capital->GetSize());
    EXPECT_EQ(TerrainAt(2, 2), LTerrainCategory::L_HU);
    EXPECT_EQ(TerrainAt(last.x, last.y), LTerrainCategory::L_HU);
    // One column past the last covered cell the land is still neutral, so the change stops at the
    // capital's edge.
    EXPECT_EQ(TerrainAt(last.x + 1, last.y), LTerrainCategory::L_NE);
}

TEST_F(VillageVisitorTest, GuardsOfAnotherSubRaceLoseTheirOrder) {
    CNorStack* dwarfGuard = AddTestStack(m_map, kDwarfPlayer, sample::kArmouredLeader, CKyPoint(30, 30));
    CNorStack* humanGuard = AddTestStack(m_map, kHumanPlayer, sample::kArmouredLeader, CKyPoint(32, 30));
    // Both guards get the same order and target, so only their owner and sub-race can explain why
    // one loses the order and the other keeps it.
    for (CNorStack* guard : {dwarfGuard, humanGuard})
        ASSERT_TRUE(guard->ChangeOrder(&m_map, m_visitor, LOrderCategory::L_SECURE_CITY, m_village->GetId()));
    // A stack template carries an order of its own, separate from the stacks on the map, and must
    // be released in the same way. It is filled in before it is inserted.
    auto* guardTemplate = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    guardTemplate->SetOwner(Player(kDwarfPlayer));
    guardTemplate->SetSubRace(SubRace(kDwarfPlayer));
    ASSERT_TRUE(guardTemplate->ChangeOrder(m_visitor, LOrderCategory::L_SECURE_CITY, m_village->GetId()));
    ASSERT_TRUE(m_map.InsertObject(guardTemplate));

    m_map.ResetChanges();
    EXPECT_TRUE(VisitorChangeVillageOwner(m_village->GetId(), Player(kHumanPlayer), SubRace(kHumanPlayer),
                                          &m_map, kVisitorCheck));
    EXPECT_TRUE(m_map.GetChangedSet().empty());
    EXPECT_EQ(dwarfGuard->GetOrder(), LOrderCategory::L_SECURE_CITY);

    ASSERT_TRUE(VisitorChangeVillageOwner(m_village->GetId(), Player(kHumanPlayer), SubRace(kHumanPlayer),
                                          &m_map, kVisitorApply));
    // Losing the order means both halves are reset: the order returns to normal and the target is
    // emptied, so no reference to the village remains.
    EXPECT_EQ(dwarfGuard->GetOrder(), LOrderCategory::L_NORMAL);
    EXPECT_TRUE(dwarfGuard->GetOrderTarget().IsEmpty());
    EXPECT_EQ(guardTemplate->GetOrder(), LOrderCategory::L_NORMAL);
    EXPECT_TRUE(guardTemplate->GetOrderTarget().IsEmpty());
    // The new owner's own guard keeps guarding.
    EXPECT_EQ(humanGuard->GetOrder(), LOrderCategory::L_SECURE_CITY);
    EXPECT_EQ(humanGuard->GetOrderTarget(), m_village->GetId());
}

TEST_F(VillageVisitorTest, OwnerChangeRefusals) {
    // A visiting stack that does not belong to the village: a broken state.
    CNorVillage* broken = NewVillage(m_map, kDwarfPlayer, CKyPoint(30, 20), 1);
    broken->SetOwner(Player(kDwarfPlayer), SubRace(kDwarfPlayer));
    // The stack starts as a dwarf one so that the village accepts it as a visitor; its owner is
    // switched only afterwards, which leaves the mismatch in place.
    CNorStack* stranger = Visit(*broken, kDwarfPlayer, CKyPoint(31, 21));
    ASSERT_TRUE(stranger->ChangeOwner(&m_map, m_visitor, Player(kHumanPlayer), SubRace(kHumanPlayer)));
    // A visiting stack that is gone.
    CNorVillage* abandoned = NewVillage(m_map, kDwarfPlayer, CKyPoint(30, 30), 1);
    abandoned->SetOwner(Player(kDwarfPlayer), SubRace(kDwarfPlayer));
    CNorStack* gone = Visit(*abandoned, kDwarfPlayer, CKyPoint(31, 31));
    // Erasing the stack from the map does not go through the village, which is how the visit
    // outlives its stack.
    ASSERT_TRUE(m_map.EraseObject(gone->GetId()));

    const CNorvastID village = m_village->GetId();
    const CNorvastID human = Player(kHumanPlayer);
    const CNorvastID humans = SubRace(kHumanPlayer);
    struct Row {
        const char* what;
        CNorvastID fortification;
        CNorvastID owner;
        CNorvastID subRace;
    };
    // The rows for another class pass ids of objects that do exist, so they test the kind of
    // object and not its absence. In the stranger's row the stack already belongs to the new human
    // owner and is still refused: it has to match the village's present owner.
    const Row rows[] = {
        {"a missing fortification", ObjectId(CFortification::kType, 90), human, humans},
        {"a fortification of another class", human, human, humans},
        {"an empty owner", village, CNorvastID(), humans},
        {"a missing owner", village, ObjectId(kIdTypePlayer, 90), humans},
        {"an owner of another class", village, village, humans},
        {"a sub-race of another class", village, human, human},
        {"a visiting stack of another owner", broken->GetId(), human, humans},
        {"a visiting stack that is gone", abandoned->GetId(), human, humans},
    };
    for (const Row& row : rows) {
        // Reset for each row, so a change is blamed on the row that made it. A refused call must
        // change nothing, even in apply mode.
        m_map.ResetChanges();
        EXPECT_FALSE(
            VisitorChangeVillageOwner(row.fortification, row.owner, row.subRace, &m_map, kVisitorApply))
            << row.what;
        EXPECT_TRUE(m_map.GetChangedSet().empty()) << row.what;
    }
    EXPECT_EQ(m_village->GetOwner(), Player(kDwarfPlayer));
}

TEST_F(VillageVisitorTest, AnOwnerChangeFailingPartWayKeepsTheNewOwner) {
    m_village->SetRiotTurn(TurnValue(12));
    // Without the map the land cannot change.
    ASSERT_TRUE(m_map.EraseObject(GetNorvastMapId(m_map.GetId())));
    // A false result does not mean that nothing happened here. The owner is changed before the
    // land step fails, it is not put back, and the riot, cleared in a full capture, keeps its turn
    // 12.
    EXPECT_FALSE(VisitorChangeVillageOwner(m_village->GetId(), Player(kHumanPlayer), SubRace(kHumanPlayer),
                                           &m_map, kVisitorApply));
    EXPECT_EQ(m_village->GetOwner(), Player(kHumanPlayer));
    EXPECT_EQ(m_village->GetRiotTurn(), TurnValue(12));
}

TEST_F(VillageVisitorTest, PreviousOwners) {
    const CNorvastID village = m_village->GetId();
    const CNorvastID human = Player(kHumanPlayer);
    struct Step {
        bool add;
        bool accepted;
        bool listed;
    };
    // The steps run in sequence on one list: removing an absent owner fails, adding works once, a
    // second add is refused but leaves the entry, and removing works once.
    for (const Step& step : {Step{false, false, false}, Step{true, true, true}, Step{true, false, true},
                             Step{false, true, false}, Step{false, false, false}}) {
        EXPECT_EQ(VisitorChangePreviousOwner(village, human, step.add, &m_map, kVisitorApply), step.accepted)
            << step.add;
        // The owner is added by player id but read back by race, so the visitor has to get the
        // race from the player.
        EXPECT_EQ(m_village->HasPreviousOwner(LRaceCategory::L_HUMAN), step.listed) << step.add;
    }
    struct Row {
        const char* what;
        CNorvastID village;
        CNorvastID player;
    };
    // The human is off the list again at this point, so no row can be refused merely as a
    // duplicate.
    const Row rows[] = {
        {"a missing village", ObjectId(CFortification::kType, 90), human},
        {"a capital", m_capital->GetId(), human},
        {"a village of another class", human, human},
        {"a missing player", village, ObjectId(kIdTypePlayer, 90)},
        {"a player of another class", village, village},
        {"empty ids", CNorvastID(), CNorvastID()},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(VisitorChangePreviousOwner(row.village, row.player, true, &m_map, kVisitorApply))
            << row.what;
    EXPECT_FALSE(m_village->HasPreviousOwner(LRaceCategory::L_HUMAN));
}

TEST_F(VillageVisitorTest, Riots) {
    // The scenario stands at turn 7.
    CNorStack* stack = Visit(*m_village, kDwarfPlayer, CKyPoint(23, 23));
    struct Row {
        const char* what;
        CNorvastID village;
        int32_t turn;
    };
    // Turns 7 and 6 are refused because a riot must end after the current turn. The rows with a
    // bad village use 9, a later turn, so only the village is at fault.
    const Row rows[] = {
        {"the current turn", m_village->GetId(), 7},
        {"an earlier turn", m_village->GetId(), 6},
        {"a turn that cannot be saved", m_village->GetId(), 5000},
        {"a capital", m_capital->GetId(), 9},
        {"a missing village", ObjectId(CFortification::kType, 90), 9},
        {"a village of another class", stack->GetId(), 9},
        {"the empty id", CNorvastID(), 9},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(VisitorSetCityRiot(row.village, row.turn, &m_map, kVisitorApply)) << row.what;
        EXPECT_EQ(m_village->GetRiotTurn(), TurnValue(0)) << row.what;
    }
    // With no riot running there is nothing to remove, and the call reports failure.
    EXPECT_FALSE(VisitorRemoveCityRiot(m_village->GetId(), &m_map, kVisitorApply));

    m_map.ResetChanges();
    // Turn 8 is the earliest one accepted, the first after the current turn 7.
    ASSERT_TRUE(VisitorSetCityRiot(m_village->GetId(), 8, &m_map, kVisitorApply));
    EXPECT_EQ(m_village->GetRiotTurn(), TurnValue(8));
    // The visiting stack is held to its leader's movement.
    EXPECT_EQ(m_map.GetChangedSet(), (IdSet{m_village->GetId(), stack->GetId()}));
    // The leader's value is an upper limit, so a stack with less movement left also passes.
    EXPECT_LE(stack->GetMove(), stack->GetLeaderValue(&m_map));
    // One riot at a time.
    EXPECT_FALSE(VisitorSetCityRiot(m_village->GetId(), 9, &m_map, kVisitorApply));

    // The village is in riot during these calls; the removal that follows succeeds only if none of
    // them ended it.
    for (const CNorvastID& bad : {m_capital->GetId(), ObjectId(CFortification::kType, 90), stack->GetId()})
        EXPECT_FALSE(VisitorRemoveCityRiot(bad, &m_map, kVisitorApply));
    ASSERT_TRUE(VisitorRemoveCityRiot(m_village->GetId(), &m_map, kVisitorApply));
    EXPECT_EQ(m_village->GetRiotTurn(), TurnValue(0));
}
