/*
 * Checks and carries out changes to two records of the map: the spell effects on units, and the
 * casts of spells and wands by players. An effect lives in two places, as a modifier on the unit
 * and as an entry keyed by unit and origin, so its visitors change both; the cast visitors touch
 * only the cast record. The CanApply methods test the identifiers and turns, and Apply then
 * fetches the objects for change and makes the entry or removes it.
 */
#include "ScenLib/SpellVisitors.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/INorvastObjectMap.h"

namespace {

// A turn a record may hold: anything else would make every later save fail.
bool IsStoredTurn(int32_t turn) {
    return TurnValue::IsValidTurnValue(turn);
}

bool IsGlobalSpell(const CNorvastID& spell) {
    // The identifier's type is tested before the table is asked. Missing global data or a missing
    // spell table counts as an unknown spell.
    if (spell.GetType() != kIdTypeSpell) return false;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* spells = globals ? globals->GetSpells() : nullptr;
    return spells && spells->Find(spell);
}

} // namespace

bool CVisitorAddSpellEffect::CanApply() const {
    // An effect may have no caster, but a caster that is named must be a player of the map.
    if (!m_caster.IsEmpty() && !GetPlayer(m_map, m_caster)) return false;
    const CNorUnit* unit = GetUnit(m_map, m_unit);
    // The origin must lead to a modifier because CVisitorDelSpellEffect is given only the origin
    // and finds through it the modifier to take off.
    if (!unit || !GetEffectModifier(m_origin) || !IsStoredTurn(m_turnStop)) return false;
    if (!unit->CanAddModifier(m_modifier)) return false;
    const CNorSpellEffects* effects = GetSpellEffects(m_map);
    // A unit has one entry for each origin: a second effect of the same origin is refused while
    // the first is recorded.
    return effects && effects->FindSpellEffect(m_unit, m_origin) == effects->End();
}

bool CVisitorAddSpellEffect::Apply() {
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!unit || !unit->AddModifier(m_modifier)) return false;
    CNorSpellEffects* effects = GetSpellEffectsForChange(m_map);
    return effects && effects->AddSpellEffect(*this, m_unit, m_origin, m_caster, TurnValue(m_turnStop));
}

bool CVisitorDelSpellEffect::CanApply() const {
    const CNorSpellEffects* effects = GetSpellEffects(m_map);
    // Only the entry is asked for, not the unit, so the effect of a unit that is gone can still be
    // removed.
    return effects && effects->FindSpellEffect(m_unit, m_origin) != effects->End();
}

bool CVisitorDelSpellEffect::Apply() {
    const CNorvastID* modifier = GetEffectModifier(m_origin);
    // The unit is looked up without change first. When it is gone, or the origin has no modifier,
    // this step is skipped and the entry is still removed below.
    if (modifier && GetUnit(m_map, m_unit)) {
        CNorUnit* unit = GetUnitForChange(m_map, m_unit);
        unit->RemoveModifier(*modifier);
    }
    CNorSpellEffects* effects = GetSpellEffectsForChange(m_map);
    return effects && effects->RemoveSpellEffect(*this, m_unit, m_origin);
}

bool CVisitorAddSpellCast::CanApply() const {
    return GetPlayer(m_map, m_player) && IsGlobalSpell(m_spell) && IsStoredTurn(m_turnStop) &&
           GetSpellCast(m_map);
}

bool CVisitorAddSpellCast::Apply() {
    CNorSpellCast* casts = GetSpellCastForChange(m_map);
    return casts && casts->AddSpellCast(*this, m_player, m_spell, TurnValue(m_turnStop));
}

bool CVisitorAddWandCast::CanApply() const {
    // The wand is named by its item in the map, so the item is looked up there and no spell of the
    // global data is asked for.
    return GetPlayer(m_map, m_player) && GetItem(m_map, m_item) && IsStoredTurn(m_turnStop) &&
           GetSpellCast(m_map);
}

bool CVisitorAddWandCast::Apply() {
    CNorSpellCast* casts = GetSpellCastForChange(m_map);
    return casts && casts->AddWandCast(*this, m_player, m_item, TurnValue(m_turnStop));
}

bool CVisitorDelCast::CanApply() const {
    // The turn is only a bound for the erasing and is not stored, so its range is not tested here
    // as the stop turns are.
    return GetPlayer(m_map, m_player) && GetSpellCast(m_map);
}

bool CVisitorDelCast::Apply() {
    CNorSpellCast* casts = GetSpellCastForChange(m_map);
    return casts && casts->DeleteCasts(*this, m_player, m_turn);
}

bool VisitorAddSpellEffect(const CNorvastID& unit, const CNorvastID& origin, const CNorvastID& caster,
                           const CNorvastID& modifier, int32_t turnStop, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorAddSpellEffect>(map, mode, unit, origin, caster, modifier, turnStop);
}

bool VisitorDelSpellEffect(const CNorvastID& unit, const CNorvastID& origin, INorvastObjectMap* map,
                           int mode) {
    return RunScenarioVisitor<CVisitorDelSpellEffect>(map, mode, unit, origin);
}

bool VisitorAddSpellCast(const CNorvastID& player, const CNorvastID& spell, int32_t turnStop,
                         INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorAddSpellCast>(map, mode, player, spell, turnStop);
}

bool VisitorAddWandCast(const CNorvastID& player, const CNorvastID& item, int32_t turnStop,
                        INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorAddWandCast>(map, mode, player, item, turnStop);
}

bool VisitorDelCast(const CNorvastID& player, int32_t turn, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDelCast>(map, mode, player, turn);
}
