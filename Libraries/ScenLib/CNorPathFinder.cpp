/*
 * Prices the step into a map cell for one stack, with 0 meaning that the cell cannot be entered,
 * so a caller must read 0 as a barrier and not as a free step. The constructor looks up the map,
 * the plan and the stack's leader once and reduces the leader to a few flags. GetMoveCost hands
 * these to the static ComputeCost and keeps the answer in a cache. ComputeCost first rules cells
 * out by bitmap and by what stands on them, and only then prices the ground.
 */
#include "ScenLib/CNorPathFinder.h"

#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <iterator>

namespace {

// The map elements no stack enters: fortifications, landmarks, sites, ruins, rods and crystals.
constexpr int kPathBlockingTypes[] = {kIdTypeFortification, kIdTypeLandmark, 40 /* SI sites */,
                                      kIdTypeRuin,          kIdTypeRod,      kIdTypeCrystal};

// Unresolved ground matches no constant, so in ComputeCost it falls through to the final 0.
bool PathGroundIs(const LGroundCategory& ground, const LGroundCategory& constant) {
    return ground.IsResolved() && ground == constant;
}

} // namespace

CNorPathFinder::CNorPathFinder(const INorvastObjectMap* map, const CNorvastID& stack,
                               const uint8_t* blockedCells, const uint8_t* allowedCells,
                               bool unfitGroundImpassable)
    : m_stack(stack), m_map(map), m_blockedCells(blockedCells), m_allowedCells(allowedCells),
      m_unfitGroundImpassable(unfitGroundImpassable) {
    // The array has no initializer, so without this fill leftover memory would pass for costs. The
    // marker 0xFFFF cannot clash with a real cost, as the highest is 1000.
    std::fill(std::begin(m_cache), std::end(m_cache), kNotComputed);
    if (!map) return;
    m_grid = GetNorvastMap(map);
    m_plan = GetNorvastPlan(map);
    // The stack may come from a file or a message: without its leader there is nothing to move it.
    const CNorStack* object = GetStack(map, stack);
    const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
    if (!m_grid || !m_plan || !leader) return;
    // Cache and bitmaps have room for 144 cells a side; on a larger map the cells beyond that
    // answer 0.
    m_side = std::min(m_grid->GetSide(), kMaxSide);
    m_leaderAlive = leader->IsAlive();
    const IUsUnit* type = leader->GetType();
    // A type without this view leaves all three bonus flags false.
    if (const IUsStackLeader* view = QueryIUsStackLeader(type)) {
        m_plainBonus = view->CanMoveOn(LGroundCategory::L_PLAIN);
        m_forestBonus = view->CanMoveOn(LGroundCategory::L_FOREST);
        m_waterBonus = view->CanMoveOn(LGroundCategory::L_WATER);
    }
    if (const IUsSoldier* soldier = QueryIUsSoldier(type)) m_waterOnly = soldier->IsWaterOnly();
    // Set last, so that each early return above leaves a view that answers 0.
    m_usable = true;
}

// The bitmaps belong to the caller, so they are only let go here, not freed.
CNorPathFinder::~CNorPathFinder() {
    m_usable = false;
    m_map = nullptr;
    m_grid = nullptr;
    m_plan = nullptr;
    m_blockedCells = nullptr;
    m_allowedCells = nullptr;
}

int32_t CNorPathFinder::GetMoveCost(const CKyPoint& cell) {
    if (!m_usable || cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return 0;
    // Rows are kMaxSide long whatever the map's side: cell (5, 2) is entry 2 * 144 + 5 = 293. The
    // test above keeps the index inside the array.
    uint16_t& entry = m_cache[cell.y * kMaxSide + cell.x];
    // A cost of 0 is cached like any other, so a barred cell is not computed again.
    if (entry == kNotComputed)
        entry = static_cast<uint16_t>(ComputeCost(cell, m_map, m_grid, m_plan, m_stack, m_blockedCells,
                                                  m_allowedCells, m_leaderAlive, m_plainBonus, m_forestBonus,
                                                  m_waterBonus, m_waterOnly, m_unfitGroundImpassable));
    return entry;
}

int32_t CNorPathFinder::ComputeCost(const CKyPoint& cell, const INorvastObjectMap* map,
                                    const CNorvastMap* grid, const CNorvastPlan* plan,
                                    const CNorvastID& stack, const uint8_t* blockedCells,
                                    const uint8_t* allowedCells, bool leaderAlive, bool plainBonus,
                                    bool forestBonus, bool waterBonus, bool waterOnly,
                                    bool unfitGroundImpassable) {
    if (!map || !grid || !plan || !grid->IsInside(cell) || cell.x >= kMaxSide || cell.y >= kMaxSide) return 0;
    // Tested before anything else, so a cell in both bitmaps stays barred.
    if (IsCellInBitmap(blockedCells, cell)) return 0;
    bool road = false;
    if (plan->HasElementAt(cell)) {
        // One walk over the cell's entries answers every question: a blocking element, a bag (point
        // index), another stack (every stack entry counts, not only the first: a broken plan may
        // hold two) and a road (area index).
        bool blocking = false, bag = false, otherStack = false;
        plan->VisitObjectsAt(cell, [&](const CNorvastID& element, CNorvastPlan::EIndex index) {
            const int type = element.GetType();
            if (std::find(std::begin(kPathBlockingTypes), std::end(kPathBlockingTypes), type) !=
                std::end(kPathBlockingTypes))
                blocking = true;
            if (type == kIdTypeBag && index == CNorvastPlan::kPointIndex) bag = true;
            // The moving stack's own entry does not count, or it would bar the cell it stands on.
            if (type == kIdTypeStack && element != stack) otherStack = true;
            if (type == kIdTypeRoad && index == CNorvastPlan::kAreaIndex) road = true;
        });
        if (blocking) return 0;
        // The allowed bitmap lifts only bags and other stacks; a blocking element has already
        // ended the call.
        if (!IsCellInBitmap(allowedCells, cell) && (bag || otherStack)) return 0;
    }

    // 1000 is far above the 1 to 12 of fit ground, so such a cell stays enterable but very dear.
    const int32_t unfit = unfitGroundImpassable ? 0 : kUnfitGroundCost;
    LGroundCategory ground;
    if (!grid->GetGround(ground, cell, map)) return 0;
    if (PathGroundIs(ground, LGroundCategory::L_WATER)) {
        // Decided before the leader's life is looked at: a water-only leader pays 2 here alive or
        // dead.
        if (waterOnly) return grid->IsSurroundedByWater(cell, map) ? 2 : unfit;
        // On each ground a dead leader pays twice what a living one without bonus or road pays: 12
        // for 6, 8 for 4, 4 for 2.
        if (!leaderAlive) return 12;
        return waterBonus ? 2 : 6;
    }
    if (PathGroundIs(ground, LGroundCategory::L_FOREST)) {
        if (waterOnly) return unfit;
        if (!leaderAlive) return 8;
        return forestBonus ? 2 : 4;
    }
    if (PathGroundIs(ground, LGroundCategory::L_PLAIN)) {
        if (waterOnly) return unfit;
        if (!leaderAlive) return 4;
        if (plainBonus) return 2;
        return road ? 1 : 2;
    }
    return 0;
}

bool CNorPathFinder::IsCellInBitmap(const uint8_t* bitmap, const CKyPoint& cell) {
    if (!bitmap || cell.x < 0 || cell.y < 0 || cell.x >= kMaxSide || cell.y >= kMaxSide) return false;
    // Cell (10, 3) is in byte 3 * 18 + 10 / 8 = 55, at bit 10 % 8 = 2.
    return (bitmap[cell.y * kBitmapRowBytes + cell.x / 8] >> (cell.x % 8)) & 1;
}

void CNorPathFinder::AddCellToBitmap(uint8_t* bitmap, const CKyPoint& cell) {
    if (!bitmap || cell.x < 0 || cell.y < 0 || cell.x >= kMaxSide || cell.y >= kMaxSide) return;
    // The OR leaves the other seven cells of the byte as they were.
    bitmap[cell.y * kBitmapRowBytes + cell.x / 8] |= static_cast<uint8_t>(1u << (cell.x % 8));
}
