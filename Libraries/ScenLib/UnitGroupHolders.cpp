/*
 * Works from the identifier of a stack, fortification or ruin to the unit group that object holds,
 * and from a unit back to its holder. Group, owner and sub-race all come from one typed cast that
 * fills three pointers, of which at most one is set; the caller then reads from whichever that is.
 * The cast for change runs the cast for reading first. The way back from a unit has no index: it
 * walks the holders kind by kind until a group lists the unit.
 */
#include "ScenLib/UnitGroupHolders.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// The holder of `id` as found by `find` (for reading or for change).
template <class Find>
bool CastHolder(const CNorvastID& id, Find&& find, CNorStack*& stack, CFortification*& fortification,
                CNorRuin*& ruin) {
    // All three are cleared before the type is looked at, so on every return at most one is set
    // and callers need not initialise theirs.
    stack = nullptr;
    fortification = nullptr;
    ruin = nullptr;
    switch (id.GetType()) {
    case kIdTypeStack:
        stack = dynamic_cast<CNorStack*>(find(id));
        return stack != nullptr;
    case kIdTypeFortification:
        fortification = dynamic_cast<CFortification*>(find(id));
        return fortification != nullptr;
    case kIdTypeRuin:
        ruin = dynamic_cast<CNorRuin*>(find(id));
        return ruin != nullptr;
    default:
        return false;
    }
}

// The order of the tests does not matter, since the cast sets at most one pointer. With all three
// null, as after a failed cast, the result is null.
CNorUnitGroup* GroupOfHolder(CNorStack* stack, CFortification* fortification, CNorRuin* ruin) {
    if (stack) return &stack->GetGroup();
    if (fortification) return &fortification->GetGroup();
    if (ruin) return &ruin->GetGroup();
    return nullptr;
}

// The first holder of `type`, in map order, whose group lists the unit.
CNorvastID FindHolderOfType(const INorvastObjectMap* map, int type, const CNorvastID& unit) {
    // Each holder's group is fetched for reading, so a search marks nothing as changed. The cost
    // grows with the number of holders times the units they list.
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next()) {
        const CNorUnitGroup* group = GetUnitGroupOf(map, *it.GetId());
        if (group && group->HasUnit(unit)) return *it.GetId();
    }
    return CNorvastID();
}

} // namespace

bool CastUnitGroupHolder(const INorvastObjectMap* map, const CNorvastID& id, CNorStack*& stack,
                         CFortification*& fortification, CNorRuin*& ruin) {
    // The lambda below calls through the map, so a null map is answered here, with the pointers
    // cleared as for any other failure.
    if (!map) {
        stack = nullptr;
        fortification = nullptr;
        ruin = nullptr;
        return false;
    }
    return CastHolder(
        id, [map](const CNorvastID& key) { return map->FindObject(key); }, stack, fortification, ruin);
}

bool CastUnitGroupHolderForChange(INorvastObjectMap* map, const CNorvastID& id, CNorStack*& stack,
                                  CFortification*& fortification, CNorRuin*& ruin) {
    // Only an object of the right class is marked changed.
    if (!CastUnitGroupHolder(map, id, stack, fortification, ruin)) return false;
    // The object is looked up a second time, now for change, and the pointers of the first cast
    // are overwritten. Callers must use only these.
    return CastHolder(
        id, [map](const CNorvastID& key) { return map->FindObjectForChange(key); }, stack, fortification,
        ruin);
}

// The cast's result can be ignored: on failure all pointers are null and the group is null too.
// The group is not const although it was found for reading; callers here keep it as a pointer to
// const and take the variant for change when they alter it.
CNorUnitGroup* GetUnitGroupOf(const INorvastObjectMap* map, const CNorvastID& id) {
    CNorStack* stack;
    CFortification* fortification;
    CNorRuin* ruin;
    CastUnitGroupHolder(map, id, stack, fortification, ruin);
    return GroupOfHolder(stack, fortification, ruin);
}

CNorUnitGroup* GetUnitGroupOfForChange(INorvastObjectMap* map, const CNorvastID& id) {
    CNorStack* stack;
    CFortification* fortification;
    CNorRuin* ruin;
    CastUnitGroupHolderForChange(map, id, stack, fortification, ruin);
    return GroupOfHolder(stack, fortification, ruin);
}

// A ruin is cast successfully but has no branch here, so it gives the empty id just as an unknown
// holder does.
CNorvastID GetOwnerIdOf(const INorvastObjectMap* map, const CNorvastID& id) {
    CNorStack* stack;
    CFortification* fortification;
    CNorRuin* ruin;
    CastUnitGroupHolder(map, id, stack, fortification, ruin);
    if (stack) return stack->GetOwner();
    if (fortification) return fortification->GetOwner();
    return CNorvastID();
}

CNorvastID GetSubRaceIdOf(const INorvastObjectMap* map, const CNorvastID& id) {
    CNorStack* stack;
    CFortification* fortification;
    CNorRuin* ruin;
    CastUnitGroupHolder(map, id, stack, fortification, ruin);
    if (stack) return stack->GetSubRace();
    if (fortification) return fortification->GetSubRace();
    return CNorvastID();
}

int32_t CountLivingUnits(const INorvastObjectMap* map, const CNorUnitGroup* group) {
    if (!group) return 0;
    int32_t living = 0;
    // A listed id that names no unit is passed over and not counted.
    for (const CNorvastID& id : group->GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && unit->IsAlive()) ++living;
    }
    return living;
}

int32_t QueryUnitGroupOf(const INorvastObjectMap* map, const CNorvastID& holder) {
    return CountLivingUnits(map, GetUnitGroupOf(map, holder));
}

bool AddModifierToAllUnits(INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& modifier) {
    // The holder is only read; the units are what is fetched for change. A missing group or unit
    // is skipped, so the result is true even when nothing was altered.
    if (const CNorUnitGroup* group = GetUnitGroupOf(map, holder))
        for (const CNorvastID& id : group->GetUnits())
            if (CNorUnit* unit = GetUnitForChange(map, id)) unit->AddModifier(modifier);
    return true;
}

bool RemoveModifierFromAllUnits(INorvastObjectMap* map, const CNorvastID& holder,
                                const CNorvastID& modifier) {
    if (const CNorUnitGroup* group = GetUnitGroupOf(map, holder))
        for (const CNorvastID& id : group->GetUnits())
            if (CNorUnit* unit = GetUnitForChange(map, id)) unit->RemoveModifier(modifier);
    return true;
}

bool IsStackHolderAvailable(const INorvastObjectMap* map, const CNorvastID& id, bool allowInside) {
    if (id.GetType() == kIdTypeFortification || id.GetType() == kIdTypeRuin) return false;
    // An id of stack type that finds no stack leaves the pointer null, and the answer is then
    // true, as for any other type.
    const CNorStack* stack = id.GetType() == kIdTypeStack ? GetStack(map, id) : nullptr;
    return !(stack && stack->IsInside() && !allowInside);
}

bool CanGroupRetreat(const INorvastObjectMap* map, const CNorvastID& holder, bool isAttacker) {
    // The attacker flag serves as allowInside: a stack inside a fortification may retreat when it
    // attacks (true) but not when it defends (false).
    return IsStackHolderAvailable(map, holder, isAttacker);
}

CNorvastID FindUnitHolder(const INorvastObjectMap* map, const CNorvastID& unit) {
    // The empty id is refused before the search, so it is never compared with the ids a group
    // lists.
    if (!map || unit.IsEmpty()) return CNorvastID();
    for (int type : {kIdTypeStack, kIdTypeFortification, kIdTypeRuin}) {
        const CNorvastID holder = FindHolderOfType(map, type, unit);
        if (!holder.IsEmpty()) return holder;
    }
    return CNorvastID();
}

CNorvastID GetUnitOwnerPlayer(const INorvastObjectMap* map, const CNorvastID& unit) {
    // A unit held by a ruin has a holder but still no owner, because the owner look-up answers for
    // stacks and fortifications only.
    return GetOwnerIdOf(map, FindUnitHolder(map, unit));
}
