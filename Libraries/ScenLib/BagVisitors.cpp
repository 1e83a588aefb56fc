/*
 * Checks and carries out three edits of a scenario: erasing a landmark, placing a bag and erasing
 * a bag. Each visitor has a CanApply that inspects the map and an Apply that fetches objects for
 * change and updates both the plan and the object map. Apply does not repeat the ground and cell
 * checks, so it relies on CanApply having passed. The wrappers at the end pass the visitor's
 * arguments and the mode to RunScenarioVisitor.
 */
#include "ScenLib/BagVisitors.h"

#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"

namespace {

// The plain lookup comes first, so the cast is reached only for an identifier that names a
// landmark.
CNorLandmark* GetLandmarkForChangeOf(INorvastObjectMap* map, const CNorvastID& landmark) {
    if (!GetLandmark(map, landmark)) return nullptr;
    return static_cast<CNorLandmark*>(map->FindObjectForChange(landmark));
}

// Plain, water or forest: the grounds a bag may lie on.
bool IsBagGround(const CNorvastMap& norvastMap, const CKyPoint& cell, const INorvastObjectMap* map) {
    LGroundCategory ground;
    // Ground that cannot be read or is unresolved counts as unsuitable.
    if (!norvastMap.GetGround(ground, cell, map) || !ground.IsResolved()) return false;
    return ground == LGroundCategory::L_PLAIN || ground == LGroundCategory::L_WATER ||
           ground == LGroundCategory::L_FOREST;
}

// Only roads and locations may share a bag's cell.
bool HasOnlyRoadsAndLocations(const CNorvastPlan& plan, const CKyPoint& cell) {
    KyVector<CNorvastID> elements;
    if (!plan.GetObjectsAt(elements, cell)) return false;
    // An empty list passes, so a bare cell is accepted; another bag on the cell fails, its type
    // being neither of the two.
    for (const CNorvastID& element : elements)
        if (element.GetType() != kIdTypeRoad && element.GetType() != kIdTypeLocation) return false;
    return true;
}

} // namespace

bool CVisitorEraseLandmark::CanApply() const {
    const CNorLandmark* landmark = GetLandmark(m_map, m_landmark);
    return landmark && IsElementOnPlanRect(m_map, m_landmark, *landmark);
}

bool CVisitorEraseLandmark::Apply() {
    CNorLandmark* landmark = GetLandmarkForChangeOf(m_map, m_landmark);
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    // The plan is given the landmark object itself, so this has to happen before the map erases
    // it.
    if (!landmark || !plan || !plan->RemoveElement(landmark, false)) return false;
    return m_map->EraseObject(m_landmark);
}

bool CVisitorCreateBag::CanApply() const {
    const CNorvastMap* norvastMap = GetNorvastMap(m_map);
    const CNorvastPlan* plan = GetNorvastPlan(m_map);
    // The bounds test stands before the ground and plan lookups, which therefore run only for
    // cells inside the map.
    return norvastMap && plan && norvastMap->IsInside(m_cell) && IsBagGround(*norvastMap, m_cell, m_map) &&
           HasOnlyRoadsAndLocations(*plan, m_cell);
}

bool CVisitorCreateBag::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    if (!plan) return false;
    auto* bag = new CNorBag(m_map->CreateId(CNorBag::kType));
    // Until the map accepts the bag, this method owns it and must delete it on failure. After
    // InsertObject succeeds it is no longer deleted here, whatever AddElement returns.
    if (!bag->Place(m_map, m_cell, m_image) || !m_map->InsertObject(bag)) {
        delete bag;
        return false;
    }
    return plan->AddElement(bag, false);
}

bool CVisitorEraseBag::CanApply() const {
    const CNorBag* bag = GetBag(m_map, m_bag);
    return bag && IsElementOnPlanCell(m_map, m_bag, *bag);
}

bool CVisitorEraseBag::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    CNorBag* bag = GetBagForChange(m_map, m_bag);
    if (!plan || !bag || !plan->RemoveElement(bag, false)) return false;
    // The items are reached through the bag's inventory, so they go while the bag still exists;
    // the bag itself is erased last.
    if (!DestroyAllItems(m_bag, bag->GetInventory(), m_map)) return false;
    return m_map->EraseObject(m_bag);
}

bool VisitorEraseLandmark(const CNorvastID& landmark, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorEraseLandmark>(map, mode, landmark);
}

bool VisitorCreateBag(const CKyPoint& cell, int32_t image, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorCreateBag>(map, mode, cell, image);
}

bool VisitorEraseBag(const CNorvastID& bag, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorEraseBag>(map, mode, bag);
}
