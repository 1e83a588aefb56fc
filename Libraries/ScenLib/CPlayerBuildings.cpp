/*
 * Keeps one player's list of building identifiers and judges, from the global data, which
 * buildings conflict or may come next. The list stores identifiers alone, so each rule looks the
 * type up again through FindBuildingType. CollectBuildable combines the list lookup, the
 * requirement test and the slot test, while AddBuilding refuses duplicates only and leaves the
 * other rules to its callers. Streaming writes or replaces the list and then sorts it, which ends
 * the order of additions.
 */
#include "ScenLib/CPlayerBuildings.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CLordBuildingList.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TLordType.h"
#include "KyBase/KySet.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

// Null both when there is no global data or building table and when the table lacks the
// identifier, so callers cannot tell these cases apart.
const TBuildingType* FindBuildingType(const CNorvastID& id) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* buildings = globals ? globals->GetBuildings() : nullptr;
    return buildings ? static_cast<const TBuildingType*>(buildings->Find(id)) : nullptr;
}

// The unit-building view of a type of category L_UNIT; null for any other.
const TBuildingUnitUpgType* AsUnitBuilding(const TBuildingType* type) {
    if (!type || !(type->GetCategory() == LBuildingCategory::L_UNIT)) return nullptr;
    return dynamic_cast<const TBuildingUnitUpgType*>(type);
}

} // namespace

CPlayerBuildings::CPlayerBuildings(const CNorvastID& id) : INorScenarioObject(id) {}

CPlayerBuildings::CPlayerBuildings(const CNorvastID& id, const KyVector<CNorvastID>& buildings)
    : INorScenarioObject(id), m_buildings(buildings) {}

CPlayerBuildings::~CPlayerBuildings() = default;

CPlayerBuildings::const_iterator CPlayerBuildings::Find(const CNorvastID& building) const {
    return std::find(m_buildings.begin(), m_buildings.end(), building);
}

CPlayerBuildings::const_iterator CPlayerBuildings::FindByCategory(const LBuildingCategory& category) const {
    return std::find_if(m_buildings.begin(), m_buildings.end(), [&](const CNorvastID& building) {
        const TBuildingType* type = FindBuildingType(building);
        return type && type->GetCategory() == category;
    });
}

CPlayerBuildings::const_iterator CPlayerBuildings::FindSameSlot(const CNorvastID& building) const {
    // SameSlot answers true for a type it cannot find, so without this test an unknown `building`
    // would match the first listed building other than itself.
    if (!FindBuildingType(building)) return End();
    return std::find_if(m_buildings.begin(), m_buildings.end(),
                        [&](const CNorvastID& listed) { return SameSlot(listed, building); });
}

bool CPlayerBuildings::AddBuilding(const CScenarioVisitor&, const CNorvastID& building) {
    if (Find(building) != End()) return false;
    m_buildings.push_back(building);
    return true;
}

bool CPlayerBuildings::RemoveBuilding(const CScenarioVisitor&, const CNorvastID& building) {
    auto it = std::find(m_buildings.begin(), m_buildings.end(), building);
    if (it == m_buildings.end()) return false;
    m_buildings.erase(it);
    return true;
}

bool CPlayerBuildings::CollectBuildable(const TLordType& lord, int32_t maxUnitLevel,
                                        KyVector<CNorvastID>& result) const {
    const CLordBuildingList* list = lord.GetBuildList();
    if (!list) return true;
    for (const CNorvastID& building : *list) {
        const TBuildingType* type = FindBuildingType(building);
        if (!type) return false;
        if (Find(building) != End()) continue;
        const CNorvastID& required = type->GetRequired();
        // Only the direct requirement has to be listed; its own requirements are not followed.
        if (!required.IsEmpty() && Find(required) == End()) continue;
        if (FindSameSlot(building) != End()) continue;
        const TBuildingUnitUpgType* unit = AsUnitBuilding(type);
        // A limit of 2 lets a level 2 unit building through and skips level 3; for other
        // categories `unit` is null and the limit does not apply.
        if (unit && unit->GetLevel() > maxUnitLevel) continue;
        result.push_back(building);
    }
    return true;
}

void CPlayerBuildings::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    int32_t count = static_cast<int32_t>(m_buildings.size());
    // Has to precede the record loop: reading takes its number of records from `count`, which this
    // call receives by address.
    StreamListLength(env, kCountPlayerBuilding, m_id, &count);
    CStreamKeys keys;
    keys.AddId("BLIST_ID", m_id);
    StreamOpener opener(env, scenstream::kBuildings, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    if (s.IsWriting()) {
        for (CNorvastID& building : m_buildings) {
            s.BegRecord();
            s.StreamId("BUILD_ID", &building);
            s.EndRecord();
        }
    } else {
        m_buildings.clear();
        for (int32_t i = 0; i < count; ++i) {
            CNorvastID building;
            s.BegRecord();
            s.StreamId("BUILD_ID", &building);
            s.EndRecord();
            m_buildings.push_back(building);
        }
    }
    // Sorting brings equal identifiers together, which adjacent_find needs: 7, 3, 7 becomes 3, 7,
    // 7. When writing, the records have already gone out in the list's earlier order.
    std::sort(m_buildings.begin(), m_buildings.end());
    if (std::adjacent_find(m_buildings.begin(), m_buildings.end()) != m_buildings.end())
        ThrowScenarioError("PlayerBuilding: Duplicate entries");
    opener.Close();
}

void CPlayerBuildings::FillSchemaSample() {
    m_buildings.assign(1, CNorvastID());
}

bool SameSlot(const CNorvastID& a, const CNorvastID& b) {
    // Comes before the lookup, so an identifier without a type still does not conflict with
    // itself.
    if (a == b) return false;
    const TBuildingType* typeA = FindBuildingType(a);
    const TBuildingType* typeB = FindBuildingType(b);
    if (!typeA || !typeB) return true;
    if (!(typeA->GetCategory() == typeB->GetCategory())) return false;
    if (!(typeA->GetCategory() == LBuildingCategory::L_UNIT)) return true;
    const TBuildingUnitUpgType* unitA = AsUnitBuilding(typeA);
    const TBuildingUnitUpgType* unitB = AsUnitBuilding(typeB);
    return unitA && unitB && unitA->GetBranch() == unitB->GetBranch() &&
           unitA->GetLevel() == unitB->GetLevel();
}

bool SameUpgradeLine(const CNorvastID& a, const CNorvastID& b) {
    const TBuildingType* typeA = FindBuildingType(a);
    const TBuildingType* typeB = FindBuildingType(b);
    if (!typeA || !typeB) return true;
    const TBuildingUnitUpgType* x = AsUnitBuilding(typeA);
    const TBuildingUnitUpgType* y = AsUnitBuilding(typeB);
    // Levels can be compared only between two unit buildings; a unit building and one of another
    // category come out as false through SameSlot.
    if (!x || !y) return SameSlot(a, b);

    CNorvastID xId = a;
    CNorvastID yId = b;
    if (y->GetLevel() > x->GetLevel()) {
        // The identifiers swap with the pointers because the final SameSlot takes identifiers, and
        // `xId` must keep naming the building `x` points to.
        std::swap(x, y);
        std::swap(xId, yId);
    }
    // The global data refuses a building that requires itself, not a longer cycle of
    // requirements: a building met twice ends the walk.
    KySet<CNorvastID> met{xId};
    // With levels 3 and 1 the higher one steps down until its level is 1 or less. A step may skip
    // a level: going from 3 straight to 1 against a 2 ends the loop, and SameSlot then gives false
    // for the differing levels.
    while (y->GetLevel() < x->GetLevel()) {
        const CNorvastID required = x->GetRequired();
        if (required.IsEmpty()) return false;
        const TBuildingUnitUpgType* next = AsUnitBuilding(FindBuildingType(required));
        if (!next || !met.insert(required).second) return false;
        x = next;
        xId = required;
    }
    return SameSlot(xId, yId);
}
