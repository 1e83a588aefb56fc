/*
 * Decides and carries out changes to ruins and rods. The ruin visitors find the ruin and leave the
 * change to its own methods. The rod visitors keep two records in step: the object map, which
 * holds the rod itself, and the plan, which knows what stands on a cell. Planting enters the rod
 * in the object map and then on the plan; destroying goes the other way round. The rules for the
 * cell are tested in CanApply alone, so it has to pass before Apply plants anything.
 */
#include "ScenLib/RuinRodVisitors.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The ground comes back through the out parameter and must be resolved before it is compared; a
// failed read counts as unsuitable ground.
bool IsRodGround(const CNorvastMap& norvastMap, const CKyPoint& cell, const INorvastObjectMap* map) {
    LGroundCategory ground;
    return norvastMap.GetGround(ground, cell, map) && ground.IsResolved() &&
           ground == LGroundCategory::L_PLAIN;
}

// An empty cell passes, since the loop finds nothing to object to. A failed read of the plan
// refuses the cell.
bool IsCoveredOnlyByLocations(const CNorvastPlan& plan, const CKyPoint& cell) {
    KyVector<CNorvastID> elements;
    if (!plan.GetObjectsAt(elements, cell)) return false;
    for (const CNorvastID& element : elements)
        if (element.GetType() != kIdTypeLocation) return false;
    return true;
}

// Cells of the square outside the map hold nothing.
bool HasFortificationAround(const CNorvastMap& norvastMap, const CNorvastPlan& plan, const CKyPoint& cell) {
    // The middle cell is part of the square. At a corner of the map five of the nine cells lie
    // outside and are skipped, leaving four to search.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const CKyPoint near(cell.x + dx, cell.y + dy);
            if (!norvastMap.IsInside(near)) continue;
            KyVector<CNorvastID> elements;
            if (!plan.GetObjectsAt(elements, near)) continue;
            for (const CNorvastID& element : elements)
                if (element.GetType() == kIdTypeFortification) return true;
        }
    return false;
}

} // namespace

bool CVisitorChangeRuinLootState::CanApply() const {
    // An empty looter stands for clearing, so only a filled one has to name a player.
    if (!m_looter.IsEmpty() && !GetPlayer(m_map, m_looter)) return false;
    return GetRuin(m_map, m_ruin) != nullptr;
}

// The present looter is not looked at in CanApply, so a second looter is turned down only by the
// answer of SetLooter here.
bool CVisitorChangeRuinLootState::Apply() {
    CNorRuin* ruin = GetRuinForChange(m_map, m_ruin);
    return ruin && ruin->SetLooter(*this, m_looter);
}

bool CVisitorRuinAddVisiter::CanApply() const {
    return GetRuin(m_map, m_ruin) && GetPlayer(m_map, m_player);
}

bool CVisitorRuinAddVisiter::Apply() {
    CNorRuin* ruin = GetRuinForChange(m_map, m_ruin);
    return ruin && ruin->AddVisiter(*this, m_player);
}

// The order matters: the pointers are tested before they are used, and the cell is known to be
// inside before ground and plan are read at it.
bool CVisitorCreateRod::CanApply() const {
    if (!GetPlayer(m_map, m_owner)) return false;
    const CNorvastMap* norvastMap = GetNorvastMap(m_map);
    const CNorvastPlan* plan = GetNorvastPlan(m_map);
    return norvastMap && plan && norvastMap->IsInside(m_cell) && IsRodGround(*norvastMap, m_cell, m_map) &&
           IsCoveredOnlyByLocations(*plan, m_cell) && !HasFortificationAround(*norvastMap, *plan, m_cell);
}

bool CVisitorCreateRod::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    // The grid is fetched for change with the plan, as every planting does; it is not changed.
    if (!plan || !GetNorvastMapForChange(m_map)) return false;
    auto* rod = new CNorRod(m_map->CreateId(CNorRod::kType));
    // Plant comes first, so the object map receives only a rod that already has its owner and
    // cell.
    if (!rod->Plant(m_map, m_owner, m_cell) || !m_map->InsertObject(rod)) {
        // In both failing cases the object map has not taken the rod, so it still belongs to this
        // method. After a successful insert it must not be deleted here.
        delete rod;
        return false;
    }
    return plan->AddElement(rod, false);
}

// Apply begins by taking the rod off the plan, so existing is not enough: it must also pass the
// test of its place there.
bool CVisitorDestroyRod::CanApply() const {
    const CNorRod* rod = GetRod(m_map, m_rod);
    return rod && IsElementOnPlanCell(m_map, m_rod, *rod);
}

bool CVisitorDestroyRod::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    // GetRod confirms that the identifier names a rod, which the unchecked cast below depends on.
    if (!plan || !GetRod(m_map, m_rod)) return false;
    auto* rod = static_cast<CNorRod*>(m_map->FindObjectForChange(m_rod));
    // The plan is served first because it needs the rod object, which is erased afterwards. If the
    // plan refuses, the rod stays in the object map.
    if (!plan->RemoveElement(rod, false)) return false;
    return m_map->EraseObject(m_rod);
}

// An empty looter clears the ruin's looter.
bool VisitorChangeRuinLootState(const CNorvastID& ruin, const CNorvastID& looter, INorvastObjectMap* map,
                                int mode) {
    return RunScenarioVisitor<CVisitorChangeRuinLootState>(map, mode, ruin, looter);
}

bool VisitorRuinAddVisiter(const CNorvastID& ruin, const CNorvastID& player, INorvastObjectMap* map,
                           int mode) {
    return RunScenarioVisitor<CVisitorRuinAddVisiter>(map, mode, ruin, player);
}

bool VisitorCreateRod(const CNorvastID& owner, const CKyPoint& cell, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorCreateRod>(map, mode, owner, cell);
}

bool VisitorDestroyRod(const CNorvastID& rod, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDestroyRod>(map, mode, rod);
}
