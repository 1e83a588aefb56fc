#include "ScenLib/UnitGroupVisitors.h"

#include "KyBase/KyVector.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/UnitGroupHolders.h"

bool CVisitorRmvUnitFromGroup::CanApply() {
    const CNorUnitGroup* group = GetUnitGroupOf(m_map, m_holder);
    return group && GetUnit(m_map, m_unit) && group->CanRemoveUnit(m_map, m_unit, m_flagA, m_flagB);
}

bool CVisitorRmvUnitFromGroup::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    if (!group || !group->RemoveUnit(*this, m_unit, m_map)) return false;
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!unit || !unit->ReleaseType()) return false;
    if (!m_map->EraseObject(m_unit)) return false;
    // The effects of the erased unit go with it, first to last.
    const CNorSpellEffects* effects = GetSpellEffects(m_map);
    if (!effects) return true;
    KyVector<CNorvastID> origins;
    for (const CSpellEffectEntry& entry : effects->GetEntries())
        if (entry.unit == m_unit) origins.push_back(entry.origin);
    if (origins.empty()) return true;
    CNorSpellEffects* changed = GetSpellEffectsForChange(m_map);
    for (const CNorvastID& origin : origins)
        if (!changed->RemoveSpellEffect(*this, m_unit, origin)) return false;
    return true;
}

bool VisitorRmvUnitFromGroup(const CNorvastID& unit, const CNorvastID& holder, bool flagA, bool flagB,
                             INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorRmvUnitFromGroup>(map, mode, unit, holder, flagA, flagB);
}
