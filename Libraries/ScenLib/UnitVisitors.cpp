/*
 * Changes a single unit of the scenario map: its hit points, experience, name, type,
 * transformation or life. A wrapper function hands its arguments to RunScenarioVisitor together
 * with the mode, which selects between checking and applying. CanApply looks the unit up
 * read-only, while Apply fetches it again for change and answers false when the unit is not found
 * or refuses. Changing hit points and reviving also reach a second object, the stack the unit
 * leads, so that its leader flag keeps in step with the unit.
 */
#include "ScenLib/UnitVisitors.h"

#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"

namespace {

// The first stack, in map order, that names the unit as its leader; null when there is none. The
// leader field is asked rather than the groups, so a leader the battle took out of its group still
// counts.
const CNorStack* FindStackLedBy(const INorvastObjectMap* map, const CNorvastID& unit) {
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetLeader() == unit) return stack;
    }
    return nullptr;
}

// "LEADR_ALIV" of the stack the unit leads follows the unit's state when it changed.
bool FollowLeaderAlive(INorvastObjectMap* map, const CScenarioVisitor& visitor, const CNorvastID& unit,
                       bool aliveBefore) {
    // An unchanged state returns before the search, so the walk over the stacks is made only when
    // the unit died or came back. A unit that leads no stack counts as success, not as a refusal.
    const CNorUnit* object = GetUnit(map, unit);
    if (!object || object->IsAlive() == aliveBefore) return true;
    const CNorStack* stack = FindStackLedBy(map, unit);
    if (!stack) return true;
    // The search reads stacks without changing them; the one found is then fetched again for
    // change.
    CNorStack* changed = GetStackForChange(map, stack->GetId());
    return changed && changed->SetLeaderAlive(visitor, object->IsAlive());
}

} // namespace

bool CVisitorChangeUnitHP::CanApply() const {
    return GetUnit(m_map, m_unit) != nullptr;
}

bool CVisitorChangeUnitHP::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!unit) return false;
    // Read before the change, because the same object is altered below. A unit that drops from 10
    // hit points to 4 is alive before and after, so its stack is left alone.
    const bool aliveBefore = unit->IsAlive();
    if (!unit->ChangeHitPoints(*this, m_amount)) return false;
    return FollowLeaderAlive(m_map, *this, m_unit, aliveBefore);
}

bool CVisitorChangeUnitXP::CanApply() const {
    return GetUnit(m_map, m_unit) != nullptr;
}

bool CVisitorChangeUnitXP::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->ChangeExperience(*this, m_amount);
}

bool CVisitorChangeUnitName::CanApply() const {
    // The limit itself is allowed: with a maximum of 30, a text of 30 chars passes and one of 31
    // is refused. A null text is refused like an empty one.
    return GetUnit(m_map, m_unit) && m_hasText && !m_text.empty() &&
           m_text.size() <= static_cast<size_t>(CNorUnit::kMaxNameLength);
}

bool CVisitorChangeUnitName::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->ChangeName(*this, m_text.c_str());
}

bool CVisitorOverlayUnit::CanApply() const {
    return GetUnit(m_map, m_unit) && m_source;
}

bool CVisitorOverlayUnit::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->Overlay(m_source);
}

bool CVisitorTransformUnit::CanApply() const {
    // The new type must be found in the global data before the unit is touched.
    return GetUnit(m_map, m_unit) && FindGlobalUnitType(m_type);
}

bool CVisitorTransformUnit::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->Transform(*this, m_map, m_type, m_keepHp);
}

bool CVisitorUndoTransformUnit::CanApply() const {
    return GetUnit(m_map, m_unit) != nullptr;
}

bool CVisitorUndoTransformUnit::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->UndoTransform(*this);
}

bool CVisitorReviveUnit::CanApply() const {
    const CNorUnit* unit = GetUnit(m_map, m_unit);
    return unit && !unit->IsAlive();
}

bool CVisitorReviveUnit::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!unit || !unit->Revive(*this)) return false;
    // CanApply accepts dead units only, so the state before is known to be false and need not be
    // read first.
    return FollowLeaderAlive(m_map, *this, m_unit, false);
}

bool CVisitorForceDynLevel::CanApply() const {
    const CNorUnit* unit = GetUnit(m_map, m_unit);
    // What the unit is comes from its type, while GetDynLevel is asked of the unit itself: one
    // that already has it is refused.
    return unit && !QueryIUsStackLeader(unit->GetType()) && !CastToIUsGuardian(unit->GetType()) &&
           !unit->GetDynLevel();
}

bool CVisitorForceDynLevel::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    return unit && unit->ForceDynLevel(*this);
}

bool VisitorChangeUnitHP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangeUnitHP>(map, mode, unit, amount);
}

bool VisitorChangeUnitXP(const CNorvastID& unit, int32_t amount, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangeUnitXP>(map, mode, unit, amount);
}

bool VisitorChangeUnitName(const CNorvastID& unit, const char* text, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangeUnitName>(map, mode, unit, text);
}

bool VisitorOverlayUnit(const CNorvastID& unit, const CNorUnit* source, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorOverlayUnit>(map, mode, unit, source);
}

bool VisitorTransformUnit(const CNorvastID& unit, const CNorvastID& type, bool keepHp, INorvastObjectMap* map,
                          int mode) {
    return RunScenarioVisitor<CVisitorTransformUnit>(map, mode, unit, type, keepHp);
}

bool VisitorUndoTransformUnit(const CNorvastID& unit, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorUndoTransformUnit>(map, mode, unit);
}

bool VisitorReviveUnit(const CNorvastID& unit, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorReviveUnit>(map, mode, unit);
}

bool VisitorForceDynLevel(const CNorvastID& unit, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorForceDynLevel>(map, mode, unit);
}
