/*
 * Sets up a map for tests and puts single objects on it. Build comes first, because the other
 * methods read the map or the ids it fills in. Ground and terrain go straight to the grid under a
 * visitor that agrees to everything. Rods, crystals, towns and landmarks are created, prepared,
 * and passed to one insert helper that enters them in both plan and map. Stacks go another way:
 * game visitors make them and set their owner, and the map is searched in between for the new id.
 */
#include "RodWorldFixture.h"

#include "KyBase/KyVector.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"

#include <gtest/gtest.h>

namespace rodworld {

namespace {

// The fixture's own changes run under this visitor: set-up, not a rule under test.
class RodWorldVisitor : public CScenarioVisitor {
public:
    explicit RodWorldVisitor(INorvastObjectMap* map) : CScenarioVisitor(map) {}
    bool CanApply() const override { return true; }
    bool Apply() override { return true; }
};

KyVector<CKyPoint> RodWorldCells(const std::vector<CKyPoint>& cells) {
    KyVector<CKyPoint> out;
    for (const CKyPoint& cell : cells)
        out.push_back(cell);
    return out;
}

// Takes the object into the map and its element into the plan; the empty id when either refuses.
template <class T>
CNorvastID RodWorldInsert(CNorvastScenarioMap& map, std::unique_ptr<T> object) {
    CNorvastPlan* plan = GetNorvastPlanForChange(&map);
    // The plan goes first because its refusal needs no undoing: nothing has been stored yet, and
    // the unique_ptr destroys the object on return.
    if (!plan || !plan->AddElement(object.get(), false)) return CNorvastID();
    const CNorvastID id = object->GetId();
    if (!map.InsertObject(object.get())) {
        // The object is destroyed when this function returns, so the plan must not keep an element
        // for it.
        plan->RemoveElement(object.get(), false);
        return CNorvastID();
    }
    // From here the map holds the object. Without the release the unique_ptr would delete it a
    // second time; the id was copied earlier because the pointer is null afterwards.
    object.release();
    return id;
}

} // namespace

bool RodWorld::Build() {
    map = world.SampleScenario();
    if (!map) return false;
    if (!CSampleStory::FindIds(*map, ids)) {
        ADD_FAILURE() << "the sample scenario lacks its players";
        return false;
    }
    return true;
}

// Composes the id from the scenario number found by Build and does not look the player up, so a
// counter without a player still gives an id.
CNorvastID RodWorld::Player(int counter) const {
    return CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypePlayer, counter);
}

CNorvastID RodWorld::SubRace(int counter) const {
    return CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypeSubRace, counter);
}

CKyPoint RodWorld::ClearSquare(int32_t size, const CKyPoint& preferred) {
    const CNorvastPlan* plan = GetNorvastPlan(map.get());
    // A missing plan gives side 0, so for a positive size the bounds test below fails before the
    // plan is dereferenced.
    const int32_t side = plan ? plan->GetSide() : 0;
    auto free = [&](const CKyPoint& at) {
        // The far edge may touch the side but not pass it: with side 48 and size 3, x = 45 covers
        // 45 to 47 and fits, while 46 does not.
        if (at.x < 0 || at.y < 0 || at.x + size > side || at.y + size > side) return false;
        for (int32_t y = at.y; y < at.y + size; ++y)
            for (int32_t x = at.x; x < at.x + size; ++x)
                if (plan->HasElementAt(CKyPoint(x, y))) return false;
        return true;
    };
    CKyPoint found(-1, -1);
    if (free(preferred)) found = preferred;
    // A negative found.x means nothing is found yet. Both loops test it, so the scan ends at the
    // first hit and is skipped entirely when the preferred square was free.
    for (int32_t y = 0; found.x < 0 && y + size <= side; ++y)
        for (int32_t x = 0; found.x < 0 && x + size <= side; ++x)
            if (free(CKyPoint(x, y))) found = CKyPoint(x, y);
    if (found.x < 0) {
        ADD_FAILURE() << "the map has no free square of " << size << " cells";
        return found;
    }
    std::vector<CKyPoint> cells;
    for (int32_t y = found.y; y < found.y + size; ++y)
        for (int32_t x = found.x; x < found.x + size; ++x)
            cells.push_back(CKyPoint(x, y));
    // A failed ASSERT inside SetGround leaves only SetGround, so the terrain step still runs and
    // the square is still returned, with the test marked as failed.
    SetGround(cells, LGroundCategory::L_PLAIN);
    SetTerrain(cells, LTerrainCategory::L_NE);
    return found;
}

// Returns void because ASSERT_TRUE needs that. The set of changed cells is demanded by the grid
// call and dropped here.
void RodWorld::SetGround(const std::vector<CKyPoint>& cells, const LGroundCategory& ground) {
    RodWorldVisitor visitor(map.get());
    MapPointSet changed;
    CNorvastMap* grid = GetNorvastMapForChange(map.get());
    ASSERT_TRUE(grid && grid->SetGround(visitor, ground, RodWorldCells(cells), changed, map.get()));
}

void RodWorld::SetTerrain(const std::vector<CKyPoint>& cells, const LTerrainCategory& terrain) {
    RodWorldVisitor visitor(map.get());
    MapPointSet changed;
    CNorvastMap* grid = GetNorvastMapForChange(map.get());
    ASSERT_TRUE(grid && grid->SetTerrain(visitor, terrain, RodWorldCells(cells), changed, map.get()));
}

LTerrainCategory RodWorld::TerrainAt(const CKyPoint& cell) const {
    LTerrainCategory terrain;
    const CNorvastMap* grid = GetNorvastMap(map.get());
    // EXPECT is used since this method returns a value; after a failure the caller gets whatever
    // terrain holds.
    EXPECT_TRUE(grid && grid->GetTerrain(terrain, cell, map.get()));
    return terrain;
}

CNorvastID RodWorld::AddRod(int ownerCounter, const CKyPoint& cell) {
    auto rod = std::make_unique<CNorRod>(map->CreateId(CNorRod::kType));
    // Plant runs before the insertion, so a refused rod never reaches the plan or the map. The
    // empty id comes back without a test failure, which lets a test check for refusal.
    if (!rod->Plant(map.get(), Player(ownerCounter), cell)) return CNorvastID();
    return RodWorldInsert(*map, std::move(rod));
}

CNorvastID RodWorld::AddCrystal(const CKyPoint& cell) {
    auto crystal = std::make_unique<CNorCrystal>(map->CreateId(CNorCrystal::kType));
    crystal->SetResource(LResourceType::L_GOLD);
    crystal->SetPosition(cell);
    return RodWorldInsert(*map, std::move(crystal));
}

CNorvastID RodWorld::AddTown(int ownerCounter, const CKyPoint& cell) {
    auto town = std::make_unique<CNorVillage>(map->CreateId(CFortification::kType));
    town->SetPosition(cell);
    // One counter serves for both ids: 2 means player 2 and sub-race 2.
    if (!town->SetOwner(Player(ownerCounter), SubRace(ownerCounter))) return CNorvastID();
    return RodWorldInsert(*map, std::move(town));
}

CNorvastID RodWorld::AddLandmark(const char* type, const CKyPoint& cell) {
    RodWorldVisitor visitor(map.get());
    auto landmark = std::make_unique<CNorLandmark>(map->CreateId(CNorLandmark::kType));
    if (!landmark->SetLandmarkType(visitor, CNorvastID::FromString(type))) return CNorvastID();
    landmark->SetPosition(cell);
    return RodWorldInsert(*map, std::move(landmark));
}

CNorvastID RodWorld::AddStack(int ownerCounter, const char* leaderType, const CKyPoint& cell) {
    if (!VisitorCreateStack(CNorvastID::FromString(leaderType), cell, 1, map.get(), kVisitorApply)) {
        ADD_FAILURE() << "no stack of " << leaderType << " at " << cell.x << ":" << cell.y;
        return CNorvastID();
    }
    CNorvastID stack;
    // The visitor reports only success, so the new stack is found by its cell. Stacks inside
    // something are passed over, and the loop runs to the end, so the last match would win.
    for (iterator_omap it(map.get(), CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* found = GetStack(map.get(), *it.GetId());
        if (found && !found->IsInside() && found->GetPosition() == cell) stack = found->GetId();
    }
    if (stack.IsEmpty() || !VisitorChangeStackOwner(stack, Player(ownerCounter), SubRace(ownerCounter),
                                                    map.get(), kVisitorApply)) {
        ADD_FAILURE() << "the new stack at " << cell.x << ":" << cell.y << " cannot be given to its player";
        return CNorvastID();
    }
    return stack;
}

} // namespace rodworld
