/*
 * Changes the ground or the terrain of a group of cells. The cells are kept in an ordered set, so
 * repeated ones fall together and the map receives them row by row. The rules between ground and
 * elements are tested only in CanApply of the ground visitor; the terrain visitor instead widens
 * its cells round crystals, and does so only in Apply. The map object makes the change itself and
 * is given the caller's set for the changed cells.
 */
#include "ScenLib/MapVisitors.h"

#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"

namespace {

// The kinds of map element the rules name, by identifier type.
constexpr int kElementFortification = 29; // FT
constexpr int kElementRoad = 34;          // RA
constexpr int kElementSite = 40;          // SI
constexpr int kElementRuin = 41;          // RU
constexpr int kElementRod = 43;           // RD
constexpr int kElementCrystal = 44;       // CR
constexpr int kElementMountain = 53;      // ML

// Used for water and forest only; mountain needs no list, as any element on the cell refuses it.
constexpr int kBlocksForestAndWater[] = {kElementFortification, kElementRoad, kElementMountain, kElementSite,
                                         kElementRuin,          kElementRod,  kElementCrystal};
// These also keep mountain and water off the cell to their lower right: a site covering (4, 4)
// blocks (5, 5).
constexpr int kBlocksBelowRight[] = {kElementFortification, kElementSite, kElementRuin};

// The neighbour order of these rules: column by column from the left.
constexpr CKyPoint kVisitorNeighbours[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                            {0, 1},   {1, -1}, {1, 0},  {1, 1}};

MapPointSet VisitorCellSet(const KyVector<CKyPoint>& cells) {
    MapPointSet set;
    for (const CKyPoint& cell : cells)
        set.insert(cell);
    return set;
}

KyVector<CKyPoint> VisitorCellList(const MapPointSet& set) {
    return KyVector<CKyPoint>(set.begin(), set.end());
}

// An empty set passes, which is why the terrain visitor tests for no cells itself.
bool AllCellsInside(const MapPointSet& cells, const CNorvastMap& grid) {
    for (const CKyPoint& cell : cells)
        if (!grid.IsInside(cell)) return false;
    return true;
}

// A map without a plan has no elements standing on it.
bool PlanHasTypes(const CNorvastPlan* plan, const CKyPoint& cell, const int* types, int32_t count) {
    return plan && plan->HasElementOfTypes(cell, types, count);
}

// Takes the count from the array, so a kind added to one of the lists above is picked up without
// further change.
template <size_t N>
bool PlanHasTypes(const CNorvastPlan* plan, const CKyPoint& cell, const int (&types)[N]) {
    return PlanHasTypes(plan, cell, types, static_cast<int32_t>(N));
}

bool PlanHasCrystal(const CNorvastPlan* plan, const CKyPoint& cell) {
    return plan && !plan->GetObjectAt(cell, kElementCrystal).IsEmpty();
}

} // namespace

// Only the pointer to `changed` is kept, so the caller's set has to outlive the visitor.
CVisitorMapGround::CVisitorMapGround(const LGroundCategory& ground, const KyVector<CKyPoint>& cells,
                                     MapPointSet* changed, INorvastObjectMap* map)
    : CScenarioVisitor(map), m_ground(ground), m_cells(VisitorCellSet(cells)), m_changed(changed) {}

bool CVisitorMapGround::CanApply() const {
    const CNorvastMap* grid = GetNorvastMap(m_map);
    if (!grid || !m_changed || !m_ground.IsResolved()) return false;
    const CNorvastPlan* plan = GetNorvastPlan(m_map);
    const bool mountain = m_ground == LGroundCategory::L_MOUNTAIN;
    const bool water = m_ground == LGroundCategory::L_WATER;
    const bool forest = m_ground == LGroundCategory::L_FOREST;
    MapPointSet neighbours;
    for (const CKyPoint& cell : m_cells) {
        if (mountain) {
            if (plan && plan->HasElementAt(cell)) return false;
        } else if ((water || forest) && PlanHasTypes(plan, cell, kBlocksForestAndWater)) {
            return false;
        }
        // This looks at the upper-left neighbour in addition to the cell itself; forest is free of
        // the rule.
        if ((mountain || water) && PlanHasTypes(plan, cell + CKyPoint(-1, -1), kBlocksBelowRight))
            return false;
        // The neighbours of all cells are gathered first, so one shared by several cells is looked
        // up once. The cell itself is not added: for mountain and water a crystal on it was
        // refused above.
        for (const CKyPoint& offset : kVisitorNeighbours)
            neighbours.insert(cell + offset);
    }
    if (mountain || water) {
        for (const CKyPoint& cell : neighbours)
            if (PlanHasCrystal(plan, cell)) return false;
    }
    return AllCellsInside(m_cells, *grid);
}

bool CVisitorMapGround::Apply() {
    CNorvastMap* grid = GetNorvastMapForChange(m_map);
    return grid && m_changed && grid->SetGround(*this, m_ground, VisitorCellList(m_cells), *m_changed, m_map);
}

CVisitorMapTerrain::CVisitorMapTerrain(const LTerrainCategory& terrain, const KyVector<CKyPoint>& cells,
                                       MapPointSet* changed, INorvastObjectMap* map)
    : CScenarioVisitor(map), m_terrain(terrain), m_cells(VisitorCellSet(cells)), m_changed(changed) {}

bool CVisitorMapTerrain::CanApply() const {
    const CNorvastMap* grid = GetNorvastMap(m_map);
    return grid && m_changed && m_terrain.IsResolved() && !m_cells.empty() && AllCellsInside(m_cells, *grid);
}

bool CVisitorMapTerrain::Apply() {
    // The plan is only read, but fetched for change as every visitor fetches what it works on.
    const CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    CNorvastMap* grid = GetNorvastMapForChange(m_map);
    if (!grid || !m_changed) return false;
    // The walk goes on over cells added ahead of it; a crystal's square is changed whole.
    for (auto it = m_cells.begin(); it != m_cells.end(); ++it) {
        const CKyPoint cell = *it;
        CKyPoint crystal;
        bool found = false;
        // The neighbours are asked in their fixed order and the first crystal ends the search; the
        // cell itself is asked only when no neighbour has one.
        for (const CKyPoint& offset : kVisitorNeighbours) {
            if (PlanHasCrystal(plan, cell + offset)) {
                crystal = cell + offset;
                found = true;
                break;
            }
        }
        if (!found && PlanHasCrystal(plan, cell)) {
            crystal = cell;
            found = true;
        }
        if (!found) continue;
        // The walk relies on insertions leaving `it` valid. From cell (5, 5) with a crystal at (6,
        // 5), the square x 5..7, y 4..6 joins the set; row 4 sorts before the walk and is not
        // visited, the rest is, and may meet a further crystal. The walk ends because only
        // crystals and cells inside the map are added, each once.
        m_cells.insert(crystal);
        // CanApply tested the bounds of the caller's cells only, so the added ones are tested
        // here: a crystal at (0, 0) brings in just (0, 1), (1, 0) and (1, 1).
        for (const CKyPoint& offset : kVisitorNeighbours)
            if (grid->IsInside(crystal + offset)) m_cells.insert(crystal + offset);
    }
    return grid->SetTerrain(*this, m_terrain, VisitorCellList(m_cells), *m_changed, m_map);
}

// Here and in the terrain wrapper `changed` has to be given even by a caller with no use for the
// changed cells, since the visitor refuses null.
bool VisitorMapGround(const LGroundCategory& ground, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                      INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorMapGround>(map, mode, ground, cells, changed);
}

bool VisitorMapTerrain(const LTerrainCategory& terrain, const KyVector<CKyPoint>& cells, MapPointSet* changed,
                       INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorMapTerrain>(map, mode, terrain, cells, changed);
}
