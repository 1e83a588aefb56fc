/*
 * Creates, moves, erases and kills stacks, replaces their leaders and takes them in and out of
 * fortifications. The work is to keep three things in step: the stack's own position and
 * fortification, the plan's elements, and the visiting stack a fortification names. CanApply
 * gathers the refusals, mostly through StackMayStandOn for the ground, and Apply stops at its
 * first failed step. Killing runs through the most stages: tomb, equipment, items, spell effects,
 * then the same erasing steps that CVisitorEraseStack uses.
 */
#include "ScenLib/StackPlaceVisitors.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPathFinder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The leader type of the global data with its stack-leader view; null otherwise.
const IUsUnit* StackLeaderTypeOf(const CNorvastID& type) {
    // The leader view serves only as a test here; the unit record is returned, so a caller that
    // needs the leadership queries the view again.
    const IUsUnit* record = FindGlobalUnitType(type);
    return record && QueryIUsStackLeader(record) ? record : nullptr;
}

bool IsWaterOnlyType(const IUsUnit* type) {
    // A null type, or one without a soldier view, counts as not bound to water.
    const IUsSoldier* soldier = type ? QueryIUsSoldier(type) : nullptr;
    return soldier && soldier->IsWaterOnly();
}

// The cost test with every bonus and unfit ground closed; `waterOnly` as the leader has it.
bool StackPlaceCellPasses(const INorvastObjectMap* map, const CKyPoint& cell, const CNorvastID& stack,
                          bool waterOnly) {
    // A cost of 0 is taken as closed ground; any other cost lets the stack stand there.
    return CNorPathFinder::ComputeCost(cell, map, GetNorvastMap(map), GetNorvastPlan(map), stack, nullptr,
                                       nullptr, true, true, true, true, waterOnly, true) != 0;
}

// Creates the leader and a neutral stack of the neutral sub-race on the cell, in the map and the
// plan; the new stack's id in `created`.
bool CreateNeutralStack(INorvastObjectMap* map, const CNorvastID& leaderType, const CKyPoint& cell,
                        int32_t turn, CNorvastID& created) {
    // The plan is fetched before anything is built, so a map without one gets neither a unit nor a
    // stack.
    CNorvastPlan* plan = GetNorvastPlanForChange(map);
    if (!plan) return false;
    const CNorvastID leaderId = map->CreateId(kIdTypeUnit);
    auto* leader = new CNorUnit(leaderId);
    if (!leader->Initialize(map, leaderType, turn)) {
        // A leader that failed to initialize is not in the map yet, so it has to be deleted here;
        // the same holds for the stack below.
        delete leader;
        return false;
    }
    // The leader enters the map before the stack is built, because the stack is given only the
    // leader's identifier and the map to find it in.
    if (!map->InsertObject(leader)) return false;
    const CNorPlayer* neutral = FindPlayerByRace(LRaceCategory::L_NEUTRAL, map);
    const CNorSubRace* subRace = FindSubRace(map, LSubRaceCategory::L_NEUTRAL);
    const CNorvastID stackId = map->CreateId(kIdTypeStack);
    auto* stack = new CNorStack(stackId);
    // A missing neutral player or sub-race is passed on as an empty identifier. Both creating
    // visitors refuse beforehand when there is no neutral player.
    if (!stack->Initialize(map, leaderId, neutral ? neutral->GetId() : CNorvastID(),
                           subRace ? subRace->GetId() : CNorvastID(), cell)) {
        delete stack;
        return false;
    }
    if (!map->InsertObject(stack)) return false;
    // Set as soon as the stack is in the map, thus also when the plan then refuses it. Callers go
    // by the return value first.
    created = stackId;
    return plan->AddElement(stack, false);
}

// Whether a fortification that covers the cell has a visiting stack.
bool CellHasVisitedFortification(const INorvastObjectMap* map, const CKyPoint& cell) {
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification->GetVisitingStack().IsEmpty()) continue;
        const CKyPoint& p = fortification->GetPosition();
        const CKyPoint& s = fortification->GetSize();
        // The far edges do not belong to the area: position 10 with size 4 covers 10 to 13. The
        // sums are made in 64 bits so that they cannot overflow.
        if (cell.x >= p.x && cell.y >= p.y && int64_t{cell.x} < int64_t{p.x} + s.x &&
            int64_t{cell.y} < int64_t{p.y} + s.y)
            return true;
    }
    return false;
}

// Takes the stack off the plan, moves it and puts it back.
bool MoveStackOverPlan(CScenarioVisitor& visitor, INorvastObjectMap* map, CNorvastPlan* plan,
                       CNorStack* stack, const CKyPoint& cell) {
    // The plan gives up the stack while it still has its old position and takes it back with the
    // new one, so both calls see the stack where the plan has to change.
    if (!plan->RemoveElement(stack, false)) return false;
    if (!stack->Move(map, visitor, cell, false)) return false;
    return plan->AddElement(stack, false);
}

// The erased unit's spell effects go with it.
bool DropSpellEffectsOfUnit(CScenarioVisitor& visitor, INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorSpellEffects* effects = GetSpellEffects(map);
    // A map without an effects object has nothing to drop, which counts as success.
    if (!effects) return true;
    // The origins are copied out first, because removing an effect alters the entries this loop
    // walks over.
    KyVector<CNorvastID> origins;
    for (const CSpellEffectEntry& entry : effects->GetEntries())
        if (entry.unit == unit) origins.push_back(entry.origin);
    // Leaving here keeps the effects object from being fetched for change when the unit has no
    // effect.
    if (origins.empty()) return true;
    CNorSpellEffects* changed = GetSpellEffectsForChange(map);
    for (const CNorvastID& origin : origins)
        if (!changed || !changed->RemoveSpellEffect(visitor, unit, origin)) return false;
    return true;
}

// Off the plan, out of its city, emptied and erased.
bool EraseStackSteps(INorvastObjectMap* map, const CNorvastID& id) {
    CNorvastPlan* plan = GetNorvastPlanForChange(map);
    CNorStack* stack = GetStackForChange(map, id);
    // Both objects must be there before the plan is touched; the stack leaves the plan first,
    // while its position is still intact.
    if (!plan || !stack || !plan->RemoveElement(stack, false)) return false;
    // A stack inside a fortification must be unlinked from it, or the fortification would go on
    // naming an erased stack.
    if (stack->IsInside()) {
        CFortification* fortification = GetFortificationForChange(map, stack->GetInside());
        if (!fortification) return false;
        // Only its own visit is ended: a city that names another stack keeps it.
        if (fortification->GetVisitingStack() == id && !fortification->ClearVisitingStack()) return false;
    }
    if (!ClearStack(*stack, map)) return false;
    // Erasing comes last because the steps above still work through the stack object.
    return map->EraseObject(id);
}

} // namespace

bool StackMayStandOn(const INorvastObjectMap* map, const CKyPoint& cell, const CNorvastID& stack) {
    if (!map) return false;
    bool waterOnly = false;
    // An empty identifier stands for a stack that does not exist yet. It has no leader to ask, so
    // the ground is tested as for one not bound to water, and the creating visitor tests the water
    // itself.
    if (!stack.IsEmpty()) {
        const CNorStack* object = GetStack(map, stack);
        const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
        // A named stack must exist and its leader must be in the map, otherwise the cell is
        // refused.
        if (!leader) return false;
        waterOnly = IsWaterOnlyType(leader->GetType());
    }
    return StackPlaceCellPasses(map, cell, stack, waterOnly);
}

bool CVisitorCreateStack::CanApply() const {
    const IUsUnit* type = StackLeaderTypeOf(m_leaderType);
    if (!type || !TurnValue::IsValidTurnValue(m_turn)) return false;
    // The new stack belongs to the neutral player: without one it would have no owner.
    if (!FindPlayerByRace(LRaceCategory::L_NEUTRAL, m_map)) return false;
    if (!StackMayStandOn(m_map, m_cell, CNorvastID())) return false;
    // A leader bound to water needs a cell surrounded by water on top of the ground test, which
    // was made without knowing the leader.
    return !IsWaterOnlyType(type) || IsSurroundedByWater(m_cell, m_map);
}

bool CVisitorCreateStack::Apply() {
    CNorvastID created;
    return CreateNeutralStack(m_map, m_leaderType, m_cell, m_turn, created);
}

bool CVisitorCreateStackInside::CanApply() const {
    const IUsUnit* type = StackLeaderTypeOf(m_leaderType);
    // A leader bound to water is refused outright: the stack is to stand in a fortification.
    if (!type || !TurnValue::IsValidTurnValue(m_turn) || IsWaterOnlyType(type)) return false;
    const CFortification* fortification = GetFortification(m_map, m_fortification);
    // The new stack visits it: no other may, and its owner must be a player to own the stack.
    return fortification && fortification->GetVisitingStack().IsEmpty() &&
           GetPlayer(m_map, fortification->GetOwner()) && FindPlayerByRace(LRaceCategory::L_NEUTRAL, m_map);
}

bool CVisitorCreateStackInside::Apply() {
    const CFortification* fortification = GetFortification(m_map, m_fortification);
    if (!fortification) return false;
    CNorvastID created;
    // The stack first appears as a neutral one on the fortification's position; the steps below
    // make it the owner's and link the two.
    if (!CreateNeutralStack(m_map, m_leaderType, fortification->GetPosition(), m_turn, created)) return false;
    // Both objects are fetched for change only after the creation has succeeded.
    CNorStack* stack = GetStackForChange(m_map, created);
    CFortification* changed = GetFortificationForChange(m_map, m_fortification);
    if (!stack || !changed) return false;
    // The stack takes over the fortification's owner and sub-race before it becomes the visitor.
    // CVisitorEnterFortification likewise asks for equal sub-races.
    if (!stack->ChangeOwner(m_map, *this, changed->GetOwner(), changed->GetSubRace())) return false;
    // The link has two sides, the visiting stack in the fortification and the fortification in the
    // stack. Leaving again is refused unless both are set.
    return changed->SetVisitingStack(m_map, *this, created) &&
           stack->EnterFortification(m_map, *this, m_fortification);
}

bool CVisitorMoveStack::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    // A stack in a city leaves it through its own visitor.
    if (!stack || stack->IsInside() || !GetUnit(m_map, stack->GetLeader())) return false;
    return StackMayStandOn(m_map, m_cell, m_stack);
}

bool CVisitorMoveStack::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    return plan && stack && MoveStackOverPlan(*this, m_map, plan, stack, m_cell);
}

bool CVisitorChangeStackLeader::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    const CNorUnit* leader = stack ? GetUnit(m_map, stack->GetLeader()) : nullptr;
    const IUsUnit* type = StackLeaderTypeOf(m_leaderType);
    if (!leader || !type) return false;
    // The old leader is swapped for one new unit, so the present unit count is what the new type
    // must be able to lead: a leadership of 3 is refused for 4 units.
    if (QueryIUsStackLeader(type)->GetLeadership() < stack->GetGroup().GetUnitCount()) return false;
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    // A type without a soldier view counts as big.
    const bool bigType = !soldier || !soldier->IsSizeSmall();
    // Only the change from a leader with a soldier value to a big type needs more room: the
    // partner of the leader's place must then be empty. In the other cases the new unit fits where
    // the old one stood.
    if (leader->GetSoldierValue() && bigType) {
        const int32_t place = stack->GetGroup().GetUnitPosition(leader->GetId());
        // The place is checked before it is used to work out the partner place.
        if (place < 0 || place >= CNorUnitGroup::kPlaceCount) return false;
        if (!stack->GetGroup().GetUnitIdByPosition(CNorUnitGroup::PartnerPosition(place)).IsEmpty())
            return false;
    }
    return !IsWaterOnlyType(type) || IsSurroundedByWater(stack->GetPosition(), m_map);
}

bool CVisitorChangeStackLeader::Apply() {
    // The grid and the plan are fetched for change, though neither changes: both go to the changed
    // set the clients' refresh is built from.
    GetNorvastMapForChange(m_map);
    GetNorvastPlanForChange(m_map);
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    CNorUnit* old = stack ? GetUnitForChange(m_map, stack->GetLeader()) : nullptr;
    if (!old) return false;
    // The identifier is copied because the old unit is erased before its spell effects are
    // dropped.
    const CNorvastID oldId = old->GetId();
    const CNorvastID newId = m_map->CreateId(kIdTypeUnit);
    auto* unit = new CNorUnit(newId);
    // The new leader takes over the creation turn of the old one instead of the current turn.
    if (!unit->Initialize(m_map, m_leaderType, old->GetCreationTurn().Get())) {
        delete unit;
        return false;
    }
    // The unit must be in the map before the group is given its identifier further down.
    if (!m_map->InsertObject(unit)) return false;
    // The place is read before the old unit leaves the group, since afterwards it has none to
    // report.
    int32_t place = stack->GetGroup().GetUnitPosition(oldId);
    if (!stack->GetGroup().RemoveUnit(*this, oldId, m_map)) return false;
    // A unit without a soldier value is put on the even place of a pair: 3 becomes 2, while 2
    // stays.
    if (!unit->GetSoldierValue() && (place & 1)) --place;
    if (!stack->GetGroup().AddUnit(*this, newId, place, m_map)) return false;
    // The old unit is erased only after the group has let go of it, so the group does not name a
    // missing unit.
    if (!old->ReleaseType() || !m_map->EraseObject(oldId)) return false;
    return DropSpellEffectsOfUnit(*this, m_map, oldId);
}

bool CVisitorEnterFortification::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    const CFortification* fortification = GetFortification(m_map, m_fortification);
    if (!stack || !fortification) return false;
    const CNorUnit* leader = GetUnit(m_map, stack->GetLeader());
    // A stack led by a summoned unit may not enter.
    if (!leader || CastToIUsSummon(leader->GetType())) return false;
    if (IsVillageInRiot(fortification)) return false;
    // Only a capital asks about its owner: a captured owner closes it, while an owner that is not
    // found does not.
    if (fortification->GetCategory() == LFortCategory::L_CAPITAL) {
        const CNorPlayer* owner = GetPlayer(m_map, fortification->GetOwner());
        if (owner && owner->IsCaptured()) return false;
    }
    // The cell itself is tested, so a visited fortification that overlaps this one's position
    // refuses the entry as well.
    if (CellHasVisitedFortification(m_map, fortification->GetPosition())) return false;
    return fortification->GetVisitingStack().IsEmpty() &&
           stack->GetSubRace() == fortification->GetSubRace() && !stack->IsInside();
}

bool CVisitorEnterFortification::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    CFortification* fortification = GetFortificationForChange(m_map, m_fortification);
    if (!plan || !stack || !fortification) return false;
    // The fortification's side of the link is set first, then the stack's, and only then does the
    // stack move to the fortification's position.
    if (!fortification->SetVisitingStack(m_map, *this, m_stack)) return false;
    if (!stack->EnterFortification(m_map, *this, m_fortification)) return false;
    return MoveStackOverPlan(*this, m_map, plan, stack, fortification->GetPosition());
}

CVisitorExitFortification::CVisitorExitFortification(const CNorvastID& stack, const CKyPoint& cell,
                                                     INorvastObjectMap* map)
    : CScenarioVisitor(map), m_stack(stack), m_cell(cell) {
    // The request may name a stack that is gone: the check then refuses.
    if (const CNorStack* object = GetStack(map, stack)) m_fortification = object->GetInside();
}

bool CVisitorExitFortification::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack || !stack->IsInside() || !StackMayStandOn(m_map, m_cell, m_stack)) return false;
    const CFortification* fortification = GetFortification(m_map, m_fortification);
    // The fortification must name this very stack as its visitor. EraseStackSteps is more lenient
    // and merely leaves another stack's visit alone.
    return fortification && !IsVillageInRiot(fortification) && fortification->GetVisitingStack() == m_stack;
}

bool CVisitorExitFortification::Apply() {
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    CFortification* fortification = GetFortificationForChange(m_map, m_fortification);
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!plan || !fortification || !stack) return false;
    // Both sides of the link are undone before the stack is moved to the cell outside.
    if (!fortification->ClearVisitingStack() || !stack->ExitFortification(m_map, *this)) return false;
    return MoveStackOverPlan(*this, m_map, plan, stack, m_cell);
}

bool CVisitorEraseStack::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    // A stack whose fortification is not in the map is refused here, because EraseStackSteps would
    // find that out only after taking the stack off the plan.
    return stack && (!stack->IsInside() || GetFortification(m_map, stack->GetInside()));
}

bool CVisitorEraseStack::Apply() {
    return EraseStackSteps(m_map, m_stack);
}

bool CVisitorKillStack::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack || stack->GetLeader().IsEmpty() || !GetUnit(m_map, stack->GetLeader())) return false;
    // The killers may be gone by now: only the kind of the stack's id is asked.
    if (!m_killerStack.IsEmpty() && m_killerStack.GetType() != kIdTypeStack) return false;
    // Unlike the killing stack, a killing player that is named must still be in the map; an empty
    // identifier is accepted.
    if (!m_killer.IsEmpty() && !GetPlayer(m_map, m_killer)) return false;
    if (!TurnValue::IsValidTurnValue(m_turn)) return false;
    return !stack->IsInside() || GetFortification(m_map, stack->GetInside());
}

bool CVisitorKillStack::LeaveTomb(const CNorStack& stack) {
    // True means that there is no tomb to leave, not that one was made; the kill goes on.
    if (!m_leaveTomb || !CanLeaveTomb(m_map, m_stack)) return true;
    const CNorUnit* leader = GetUnit(m_map, stack.GetLeader());
    // The name is held by pointer into the leader's unit, so it has to be used while that unit
    // still exists.
    const char* name = leader ? leader->GetName() : "";
    const CKyPoint cell = stack.GetPosition();
    const TurnValue turn(m_turn);
    // A tomb already on the cell gets one more entry instead of a second tomb beside it.
    if (const CNorTomb* standing = FindTombAt(m_map, cell)) {
        auto* tomb = dynamic_cast<CNorTomb*>(m_map->FindObjectForChange(standing->GetId()));
        return tomb && tomb->AddEntry(*this, m_map, stack.GetOwner(), m_killerStack, m_killer, name, turn);
    }
    // The plan is fetched before the tomb is made, so that a missing plan leaves no tomb behind.
    CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
    if (!plan) return false;
    auto* tomb = new CNorTomb(m_map->CreateId(kIdTypeTomb));
    if (!tomb->PlaceAndAddEntry(*this, m_map, cell, stack.GetOwner(), m_killerStack, m_killer, name, turn)) {
        // The tomb is not in the map yet, so a failed placing has to delete it here.
        delete tomb;
        return false;
    }
    if (!m_map->InsertObject(tomb)) return false;
    return plan->AddElement(tomb, false);
}

bool CVisitorKillStack::HandOnItems(const CNorStack& stack) {
    const int32_t count = stack.GetInventory().GetItemCount();
    // The items of a stack inside a fortification go to that fortification. Otherwise a bag is
    // made on the stack's cell, but only when there is at least one item.
    CNorvastID destination = stack.GetInside();
    if (destination.IsEmpty() && count >= 1) {
        CNorvastPlan* plan = GetNorvastPlanForChange(m_map);
        if (!plan) return false;
        destination = m_map->CreateId(kIdTypeBag);
        auto* bag = new CNorBag(destination);
        if (!bag->Place(m_map, stack.GetPosition(), m_bagImage)) {
            delete bag;
            return false;
        }
        if (!m_map->InsertObject(bag) || !plan->AddElement(bag, false)) return false;
    }
    // The count was taken before the first move, and each exchange takes one item away from the
    // front: with 3 items, item 0 is taken three times.
    for (int32_t moved = 0; moved < count; ++moved) {
        // The stack is looked up anew in each round because the exchange changes it in the map.
        const CNorStack* current = GetStack(m_map, m_stack);
        const CNorvastID* item = current ? current->GetInventory().GetItem(0) : nullptr;
        if (!item) return false;
        // The identifier is copied because the pointer leads into the inventory that the exchange
        // is about to change.
        const CNorvastID itemId = *item;
        if (!VisitorExchangeItem(m_stack, destination, itemId, m_map, kVisitorApply)) return false;
    }
    return true;
}

bool CVisitorKillStack::Apply() {
    // The grid is fetched only to enter the changed set, as in CVisitorChangeStackLeader; its
    // result is not needed.
    GetNorvastMapForChange(m_map);
    if (!GetNorvastPlanForChange(m_map)) return false;
    const CNorStack* stack = GetStack(m_map, m_stack);
    // The tomb comes first, while the stack still has the leader, owner and position that its
    // entry is made from.
    if (!stack || !LeaveTomb(*stack)) return false;
    // The slots are emptied before the items are handed on, so that no slot is left naming an item
    // the stack has given away.
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        if (!stack->GetEquippedItem(slot).IsEmpty() &&
            !VisitorUnEquipItem(m_stack, slot, m_map, kVisitorApply))
            return false;
    if (!HandOnItems(*stack)) return false;
    KyVector<CNorvastID> units;
    // The spell effects are dropped while the group still lists its units; EraseStackSteps empties
    // the group.
    stack->GetGroup().AppendUnitIds(units);
    for (const CNorvastID& unit : units)
        if (!DropSpellEffectsOfUnit(*this, m_map, unit)) return false;
    return EraseStackSteps(m_map, m_stack);
}

// The wrappers from here on differ only in visitor and arguments. The map and the mode come last
// in their signatures but first in the call of RunScenarioVisitor, followed by the constructor's
// other arguments in order.
bool VisitorCreateStack(const CNorvastID& leaderType, const CKyPoint& cell, int32_t turn,
                        INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorCreateStack>(map, mode, leaderType, cell, turn);
}

bool VisitorCreateStackInside(const CNorvastID& leaderType, const CNorvastID& fortification, int32_t turn,
                              INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorCreateStackInside>(map, mode, leaderType, fortification, turn);
}

bool VisitorMoveStack(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorMoveStack>(map, mode, stack, cell);
}

bool VisitorChangeStackLeader(const CNorvastID& stack, const CNorvastID& leaderType, INorvastObjectMap* map,
                              int mode) {
    return RunScenarioVisitor<CVisitorChangeStackLeader>(map, mode, stack, leaderType);
}

bool VisitorEnterFortification(const CNorvastID& stack, const CNorvastID& fortification,
                               INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorEnterFortification>(map, mode, stack, fortification);
}

bool VisitorExitFortification(const CNorvastID& stack, const CKyPoint& cell, INorvastObjectMap* map,
                              int mode) {
    return RunScenarioVisitor<CVisitorExitFortification>(map, mode, stack, cell);
}

bool VisitorEraseStack(const CNorvastID& stack, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorEraseStack>(map, mode, stack);
}

bool VisitorKillStack(const CNorvastID& stack, const CNorvastID& killerStack, const CNorvastID& killer,
                      int32_t turn, int32_t bagImage, int32_t leaveTomb, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorKillStack>(map, mode, stack, killerStack, killer, turn, bagImage,
                                                 leaveTomb);
}

CKyPoint FindCellForNewStack(INorvastObjectMap* map, const CNorvastID& leaderType, const CKyPoint& position) {
    // A position with -1 in either coordinate means that no cell is wanted and is handed back as
    // it is.
    if (position.x == -1 || position.y == -1) return position;
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    // (-1, -1) is the answer for no cell, here without scenario info and at the end when no cell
    // passes.
    if (!info) return CKyPoint(-1, -1);
    const int32_t turn = info->GetCurrentTurn().Get();
    // The half-size grows by 0, then 1, then 2: 2 itself is skipped.
    for (const int32_t half : {0, 1, 3}) {
        // Only the border of each square is collected, since its inside belongs to smaller
        // squares: 1 cell for 0, 8 for 1 and 24 for 3. Around (10, 10) with half-size 1, the cells
        // run from (9, 9) to (11, 11), and after the rotation (11, 11) comes first.
        KyVector<CKyPoint> cells;
        for (int64_t x = int64_t{position.x} - half; x <= int64_t{position.x} + half; ++x)
            for (int64_t y = int64_t{position.y} - half; y <= int64_t{position.y} + half; ++y)
                if (std::llabs(x - position.x) == half || std::llabs(y - position.y) == half)
                    cells.push_back(CKyPoint(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        // The last cell is tried first.
        if (cells.size() > 1) std::rotate(cells.begin(), cells.end() - 1, cells.end());
        // Each cell goes through the creating visitor in check mode, so the cell found has passed
        // the same tests that a later creation makes.
        for (const CKyPoint& cell : cells)
            if (VisitorCreateStack(leaderType, cell, turn, map, kVisitorCheck)) return cell;
    }
    return CKyPoint(-1, -1);
}

bool ClearStack(CNorStack& stack, INorvastObjectMap* map) {
    // The stack gives up its leader before the units are cleared, so it does not name a unit that
    // is gone.
    stack.SetLeader(map, CNorvastID());
    // The units and the items are both cleared even when one of them fails; the two results are
    // joined only at the end.
    const bool unitsGone = ClearUnitGroup(stack.GetId(), stack.GetGroup(), map);
    const bool itemsGone = DestroyAllItems(stack.GetId(), stack.GetInventory(), map);
    stack.ClearSlotsAndOwner();
    return unitsGone && itemsGone;
}
