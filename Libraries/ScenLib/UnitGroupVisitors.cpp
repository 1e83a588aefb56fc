/*
 * Checks and carries out changes to the unit group of a stack, fortification or ruin. Each visitor
 * splits its change in two: CanApply reads the objects and may refuse, Apply fetches them again
 * for change and does the work. Beside the map the visitors keep ids, places, flags and counts but
 * no object pointers, so both halves start from the map's present state. Apply leans on the check
 * and does not repeat all its tests, such as room and turn for a new unit. Questions of placement
 * are tried on a validator filled from the group's places. The free functions build a visitor and
 * run it with the given mode.
 */
#include "ScenLib/UnitGroupVisitors.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/CUnitPosValidator.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>
#include <iterator>
#include <utility>

bool CVisitorRmvUnitFromGroup::CanApply() const {
    const CNorUnitGroup* group = GetUnitGroupOf(m_map, m_holder);
    return group && GetUnit(m_map, m_unit) && group->HasUnit(m_unit) &&
           group->CanRemoveUnit(m_map, m_unit, m_flagA, m_flagB);
}

bool CVisitorRmvUnitFromGroup::Apply() {
    // The group drops the unit before the object is erased, so it never lists an id whose object
    // is gone. The unit's type is released in between, while the object can still be reached.
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    if (!group || !group->RemoveUnit(*this, m_unit, m_map)) return false;
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!unit || !unit->ReleaseType()) return false;
    if (!m_map->EraseObject(m_unit)) return false;
    // The effects of the erased unit go with it, first to last.
    const CNorSpellEffects* effects = GetSpellEffects(m_map);
    if (!effects) return true;
    // The origins are copied out first because removing an effect alters the very list being
    // walked. The effects object is fetched for change only once there is something to remove.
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

namespace {

// The room a unit takes in a group: 0 for none, 1 small, 2 big.
int32_t UnitGroupRoom(const INorvastObjectMap* map, const CNorvastID& unit) {
    // An id that names no unit counts as big here, taking 2, while IsBigUnitObject answers false
    // for it. The swap check makes sure its units exist before it asks for their room.
    if (unit.IsEmpty()) return 0;
    const CNorUnit* object = GetUnit(map, unit);
    return object && object->GetSoldierValue() ? 1 : 2;
}

bool IsBigUnitObject(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object && !object->GetSoldierValue();
}

// A validator holding the group's places.
CUnitPosValidator PlaceValidatorOf(const CNorUnitGroup& group, const INorvastObjectMap* map) {
    // The validator gets a snapshot, so clearing or placing units in it leaves the group
    // untouched.
    CUnitPosValidator::Entry entries[CUnitPosValidator::kPlaceCount];
    group.SnapshotPositions(entries, map);
    CUnitPosValidator validator;
    validator.Assign(entries);
    return validator;
}

// Empties the places of a listed unit in the validator; nothing for the empty id.
void ClearUnitPlaces(CUnitPosValidator& validator, const CNorUnitGroup& group, const CNorvastID& unit) {
    // The position is asked of the group, not of the validator, so the unit must still be listed
    // in the group when this is called.
    if (!unit.IsEmpty()) validator.ClearPosition(group.GetUnitPosition(unit));
}

bool IsUnitGroupPlace(int32_t place) {
    return place >= 0 && place < CNorUnitGroup::kPlaceCount;
}

// Odd places move to the even place of their lane.
void MoveToEvenPlace(int32_t& place) {
    // Place 3 becomes 2, while 4 stays 4. Callers check the range first, so the result stays
    // within the group.
    if (place & 1) --place;
}

} // namespace

CVisitorReOrderGroup::CVisitorReOrderGroup(const CNorvastID& holder, const CNorvastID (&units)[kPlaceCount],
                                           INorvastObjectMap* map)
    : CScenarioVisitor(map), m_holder(holder) {
    // The ids are copied, so the caller's array need not outlive the constructor.
    std::copy(std::begin(units), std::end(units), std::begin(m_units));
}

bool CVisitorReOrderGroup::CanApply() const {
    // Only the existence of the group is checked; the ids of the new order are not looked at here.
    return GetUnitGroupOf(m_map, m_holder) != nullptr;
}

bool CVisitorReOrderGroup::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    return group && group->SetPositions(*this, m_units);
}

bool CVisitorAddUnitToGroup::CanApply() const {
    const CNorUnitGroup* group = GetUnitGroupOf(m_map, m_holder);
    if (!group || !FindGlobalUnitType(m_unitType) || !TurnValue::IsValidTurnValue(m_turn)) return false;
    // A big type needs two free units of capacity, a small one needs one. Capacity and place are
    // separate conditions: a group can have room while the wanted place is taken, and the
    // validator decides that next.
    if (group->FreeCapacity(m_map) < (IsBigUnitType(m_unitType) ? 2 : 1)) return false;
    if (PlaceValidatorOf(*group, m_map).CheckTypeAt(m_unitType, m_place) != CUnitPosValidator::kAllowed)
        return false;
    return group->CanAddUnit(m_map, m_unitType, m_flag);
}

bool CVisitorAddUnitToGroup::Apply() {
    // The unit belongs to this method until the map accepts it, hence the delete on both early
    // failures; after the insert it must not be deleted here. The insert comes before AddUnit,
    // which is given just the id and the map and not the object.
    const CNorvastID id = m_map->CreateId(kIdTypeUnit);
    auto* unit = new CNorUnit(id);
    if (!unit->Initialize(m_map, m_unitType, m_turn)) {
        delete unit;
        return false;
    }
    if (!m_map->InsertObject(unit)) {
        delete unit;
        return false;
    }
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    return group && group->AddUnit(*this, id, m_place, m_map);
}

bool CVisitorExtractUnitFromGroup::CanApply() const {
    const CNorUnitGroup* group = GetUnitGroupOf(m_map, m_holder);
    // Unlike the removing visitor, this one does not ask the group's CanRemoveUnit; being listed
    // is enough.
    return GetUnit(m_map, m_unit) && group && group->HasUnit(m_unit);
}

bool CVisitorExtractUnitFromGroup::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    return group && group->ExtractUnit(*this, m_unit, m_map);
}

bool CVisitorReinsertUnitIntoGroup::CanApply() const {
    // The place is checked for range only. Whether it is free, or whether the group already lists
    // the unit, is not asked.
    return GetUnit(m_map, m_unit) && GetUnitGroupOf(m_map, m_holder) && IsUnitGroupPlace(m_place);
}

bool CVisitorReinsertUnitIntoGroup::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    return group && group->ReinsertUnit(*this, m_unit, m_place, m_map);
}

bool CVisitorSwapUnitPosition::Normalise(Ends& e) const {
    // Works on a copy of the arguments, leaving the members as given. Both CanApply and Apply can
    // therefore call it and get the same ends as long as the map is unchanged.
    e = Ends{m_placeA, m_holderA, m_placeB, m_holderB, false};
    if (!IsUnitGroupPlace(e.placeA) || !IsUnitGroupPlace(e.placeB)) return false;
    const CNorUnitGroup* groupA = GetUnitGroupOf(m_map, e.holderA);
    const CNorUnitGroup* groupB = GetUnitGroupOf(m_map, e.holderB);
    if (!groupA || !groupB) return false;

    // A small unit given against a big one on a place of the other line: the small one and its
    // partner go to the lane the big one leaves, each on the place opposite to the one it had.
    const CNorvastID atA = groupA->GetUnitIdByPosition(e.placeA);
    const CNorvastID atB = groupB->GetUnitIdByPosition(e.placeB);
    // Must be settled before the places are rounded below, as the rounding wipes out the odd and
    // even difference it compares. A small unit at 1 given against a big one at 2 pairs; a small
    // one at 0 against the same big one does not.
    e.pairing = (e.placeA & 1) != (e.placeB & 1) && !atA.IsEmpty() && !atB.IsEmpty() &&
                !IsBigUnitObject(m_map, atA) && IsBigUnitObject(m_map, atB);

    // Whole lanes move with a big unit, and the big one is the one that leaves A.
    if (IsBigUnitObject(m_map, groupA->GetUnitIdByPosition(e.placeA))) {
        MoveToEvenPlace(e.placeA);
        MoveToEvenPlace(e.placeB);
    }
    // Asked again with the place as rounded so far. If either end holds a big unit both places are
    // even from here on; with two small units they stay as given.
    if (IsBigUnitObject(m_map, groupB->GetUnitIdByPosition(e.placeB))) {
        MoveToEvenPlace(e.placeA);
        MoveToEvenPlace(e.placeB);
    }
    // Exchanging the ends lets the later code treat only the unit leaving A as possibly big. A
    // small unit at 1 of A against a big one at 2 of B turns into the big one going from 2 to 0.
    if (IsBigUnitObject(m_map, groupB->GetUnitIdByPosition(e.placeB))) {
        std::swap(e.placeA, e.placeB);
        std::swap(e.holderA, e.holderB);
    }
    return true;
}

bool CVisitorSwapUnitPosition::CanApply() const {
    Ends e;
    if (!Normalise(e)) return false;
    const CNorUnitGroup* groupA = GetUnitGroupOf(m_map, e.holderA);
    const CNorUnitGroup* groupB = GetUnitGroupOf(m_map, e.holderB);

    // The end the swap starts from must hold a unit, while the other end may be empty, which makes
    // the swap a plain move.
    const CNorvastID u1 = groupA->GetUnitIdByPosition(e.placeA);
    if (!GetUnit(m_map, u1)) return false;
    const CNorvastID u2 = groupB->GetUnitIdByPosition(e.placeB);
    if (!u2.IsEmpty() && !GetUnit(m_map, u2)) return false;
    CNorvastID u3;
    // A big unit takes the whole lane at B, so a small unit on the lane's other place has to leave
    // as well. The index is in range because a big unit has made placeB even, 4 at most. A big u2
    // fills both places itself and leaves u3 empty.
    if (IsBigUnitObject(m_map, u1) && (u2.IsEmpty() || !IsBigUnitObject(m_map, u2))) {
        u3 = groupB->GetUnitIdByPosition(e.placeB + 1);
        if (!u3.IsEmpty() && !GetUnit(m_map, u3)) return false;
    }

    const bool sameGroup = e.holderA == e.holderB;
    // Nothing would move, so the swap is allowed as it is. This also covers a big unit at 2
    // swapped with its own place 3: both round to 2.
    if (sameGroup && e.placeA == e.placeB) return true;
    // Leave to go, consent to join and capacity matter only when units change groups; within one
    // group the members stay the same.
    if (!sameGroup) {
        if (!groupA->CanRemoveUnit(m_map, u1, false, false)) return false;
        for (const CNorvastID& leaving : {u2, u3})
            if (!leaving.IsEmpty() && !groupB->CanRemoveUnit(m_map, leaving, false, false)) return false;
        if (!groupB->CanAddUnit(m_map, GetUnitTypeIdOf(m_map, u1), false)) return false;
        for (const CNorvastID& coming : {u2, u3})
            if (!coming.IsEmpty() && !groupA->CanAddUnit(m_map, GetUnitTypeIdOf(m_map, coming), false))
                return false;
        // The room of those leaving counts as free for those coming. A big unit (2) against one
        // small unit (1) needs one free unit of capacity in B; against two small ones it needs
        // none.
        const int32_t room1 = UnitGroupRoom(m_map, u1);
        const int32_t room23 = UnitGroupRoom(m_map, u2) + UnitGroupRoom(m_map, u3);
        if (groupB->FreeCapacity(m_map) + room23 < room1) return false;
        if (room23 > 0 && groupA->FreeCapacity(m_map) + room1 < room23) return false;
        // Units about to leave are taken off the copy first, otherwise they would block the unit
        // that comes to their places.
        CUnitPosValidator withoutB = PlaceValidatorOf(*groupB, m_map);
        ClearUnitPlaces(withoutB, *groupB, u2);
        ClearUnitPlaces(withoutB, *groupB, u3);
        if (withoutB.CheckUnitAt(u1, e.placeB, m_map) != CUnitPosValidator::kAllowed) return false;
    }
    // Within one group this is the only placement test made here; Apply tries the full arrangement
    // on a validator before it sets the new order.
    CUnitPosValidator withoutA = PlaceValidatorOf(*groupA, m_map);
    ClearUnitPlaces(withoutA, *groupA, u1);
    for (const CNorvastID& coming : {u2, u3})
        if (!coming.IsEmpty() && withoutA.CheckUnitAt(coming, e.placeA, m_map) != CUnitPosValidator::kAllowed)
            return false;
    return true;
}

bool CVisitorSwapUnitPosition::Apply() {
    // The ends the check normalised: the map has not changed since.
    Ends e;
    if (!Normalise(e)) return false;
    CNorUnitGroup* groupA = GetUnitGroupOfForChange(m_map, e.holderA);
    CNorUnitGroup* groupB = GetUnitGroupOfForChange(m_map, e.holderB);
    if (!groupA || !groupB) return false;
    const bool sameGroup = e.holderA == e.holderB;
    if (sameGroup && e.placeA == e.placeB) return true;

    const CNorvastID u1 = groupA->GetUnitIdByPosition(e.placeA);
    const CNorvastID u2 = groupB->GetUnitIdByPosition(e.placeB);
    CNorvastID u3;
    // Here the lane's second place is read without asking whether u2 is big. A big u2 is found on
    // both places, so the equal id is dropped and the unit is not moved twice.
    if (IsBigUnitObject(m_map, u1) && e.placeB + 1 < CNorUnitGroup::kPlaceCount) {
        u3 = groupB->GetUnitIdByPosition(e.placeB + 1);
        if (u3 == u2) u3 = CNorvastID();
    }
    // The place at A that u2 receives; u3 gets the other one of that lane. With the big unit at 2
    // and small ones at 0 and 1, a pairing swap sends 0 to 3 and 1 to 2, so the unit given from
    // place 1 lands on the place it was given against. Without pairing 0 goes to 2 and 1 to 3.
    const int32_t c = e.pairing ? CNorUnitGroup::PartnerPosition(e.placeA) : e.placeA;
    const int32_t partnerC = CNorUnitGroup::PartnerPosition(c);

    if (sameGroup) {
        // All three units are lifted before any is placed, so they cannot stand in each other's
        // way. A refused placement returns before SetPositions, leaving the group's order as it
        // was.
        CUnitPosValidator validator = PlaceValidatorOf(*groupA, m_map);
        for (const CNorvastID& unit : {u1, u2, u3})
            ClearUnitPlaces(validator, *groupA, unit);
        const std::pair<CNorvastID, int32_t> placements[] = {{u1, e.placeB}, {u2, c}, {u3, partnerC}};
        for (const auto& [unit, place] : placements)
            if (!unit.IsEmpty() && validator.PlaceUnit(unit, place, m_map) != CUnitPosValidator::kAllowed)
                return false;
        CUnitPosValidator::Entry entries[CUnitPosValidator::kPlaceCount];
        validator.GetEntries(entries);
        CNorvastID places[CNorUnitGroup::kPlaceCount];
        // The entries stand in place order, and the first part of each is the unit's id.
        for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
            places[place] = entries[place].first;
        return groupA->SetPositions(*this, places);
    }

    // Every removal comes before the first addition, so that the places and the capacity given up
    // are free for the units coming in. The unit objects stay in the map; only the groups' lists
    // change.
    if (!groupA->RemoveUnit(*this, u1, m_map)) return false;
    for (const CNorvastID& leaving : {u2, u3})
        if (!leaving.IsEmpty() && !groupB->RemoveUnit(*this, leaving, m_map)) return false;
    if (!groupB->AddUnit(*this, u1, e.placeB, m_map)) return false;
    if (!u2.IsEmpty() && !groupA->AddUnit(*this, u2, c, m_map)) return false;
    if (!u3.IsEmpty() && !groupA->AddUnit(*this, u3, partnerC, m_map)) return false;
    return true;
}

bool CVisitorUpgradeUnit::CanApply() const {
    const CNorUnit* unit = GetUnit(m_map, m_unit);
    const CNorUnitGroup* group = GetUnitGroupOf(m_map, m_holder);
    if (!group || !unit || !group->HasUnit(m_unit) || !unit->GetType()) return false;
    IUsUnit* type = FindGlobalUnitType(m_type);
    // The new type must be of the same category as the present one, so a soldier cannot turn into
    // a leader through a matching previous id.
    if (!type || !(type->GetCategory() == unit->GetType()->GetCategory())) return false;
    // The previous type of a racial soldier or of a hireable leader.
    CNorvastID previous;
    // A type that is neither leaves `previous` empty and is refused below, as is one at the start
    // of its chain.
    if (const IUsRacialSoldier* racial = CastToIUsRacialSoldier(type))
        previous = racial->GetPrevId();
    else if (const IUsLeader* leader = CastToIUsLeader(type))
        previous = leader->GetPrevId();
    // Upgrades go one step at a time: in a chain X, Y, Z a unit of type X can become Y but not Z.
    return !previous.IsEmpty() && previous == unit->GetTypeId();
}

bool CVisitorUpgradeUnit::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    CNorUnit* unit = GetUnitForChange(m_map, m_unit);
    if (!group || !unit || !unit->Upgrade(*this, m_type)) return false;
    // Only a stack has a leader whose upgrades are counted. For any other holder, and for a unit
    // that is not the leader, the upgrade is complete at this point and the result is true.
    const CNorStack* stack = m_holder.GetType() == CNorStack::kType ? GetStack(m_map, m_holder) : nullptr;
    if (!stack || stack->GetLeader() != m_unit) return true;
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
    // A leader above the level limit is upgraded without a further count: with a limit of 10,
    // level 10 still counts and 11 does not. Missing global data also skips the count and is no
    // failure.
    if (!variables || !soldier || variables->LeaderMaxAbilities() < soldier->GetLevel()) return true;
    CNorStack* changed = GetStackForChange(m_map, m_holder);
    return changed && changed->ChangeUpgradeCount(m_map, *this, true);
}

bool CVisitorForceUnitMax::CanApply() const {
    // Zero and counts above 6 are refused; the value for no override is let through apart from the
    // range.
    const bool validCount = m_count == CNorUnitGroup::kNotForced || (m_count >= 1 && m_count <= 6);
    return validCount && GetUnitGroupOf(m_map, m_holder);
}

bool CVisitorForceUnitMax::Apply() {
    CNorUnitGroup* group = GetUnitGroupOfForChange(m_map, m_holder);
    return group && group->ForceUnitMax(*this, m_count);
}

bool VisitorReOrderGroup(const CNorvastID& holder,
                         const CNorvastID (&units)[CVisitorReOrderGroup::kPlaceCount], INorvastObjectMap* map,
                         int mode) {
    CVisitorReOrderGroup visitor(holder, units, map);
    return ApplyScenarioVisitor(visitor, mode);
}

bool VisitorAddUnitToGroup(const CNorvastID& unitType, const CNorvastID& holder, int32_t place, int32_t turn,
                           bool flag, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorAddUnitToGroup>(map, mode, unitType, holder, place, turn, flag);
}

bool VisitorExtractUnitFromGroup(const CNorvastID& holder, const CNorvastID& unit, INorvastObjectMap* map,
                                 int mode) {
    return RunScenarioVisitor<CVisitorExtractUnitFromGroup>(map, mode, holder, unit);
}

bool VisitorReinsertUnitIntoGroup(const CNorvastID& holder, const CNorvastID& unit, int32_t place,
                                  INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorReinsertUnitIntoGroup>(map, mode, holder, unit, place);
}

bool VisitorSwapUnitPosition(int32_t placeA, const CNorvastID& holderA, int32_t placeB,
                             const CNorvastID& holderB, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorSwapUnitPosition>(map, mode, placeA, holderA, placeB, holderB);
}

bool VisitorUpgradeUnit(const CNorvastID& unit, const CNorvastID& type, const CNorvastID& holder,
                        INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorUpgradeUnit>(map, mode, unit, type, holder);
}

bool VisitorForceUnitMax(const CNorvastID& holder, int32_t count, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorForceUnitMax>(map, mode, holder, count);
}

bool ClearUnitGroup(const CNorvastID& holder, const CNorUnitGroup& group, INorvastObjectMap* map) {
    // The loop relies on this being the group's own list and not a copy, since it ends when the
    // removals have emptied it.
    const KyVector<CNorvastID>& units = group.GetUnits();
    while (!units.empty()) {
        const size_t before = units.size();
        // The visitor stores its own copy of the id, so the reference to the front element may go
        // stale during the removal.
        if (!VisitorRmvUnitFromGroup(units.front(), holder, true, true, map, kVisitorApply)) return false;
        // The visitor reaches the group through the holder: a group that is not the holder's would
        // never shrink.
        if (units.size() >= before) return false;
    }
    return true;
}
