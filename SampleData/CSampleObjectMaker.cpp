/*
 * Fills m_map with scenario objects by way of the visitors, which take types and holders as
 * identifiers. A visitor's answer tells only whether it worked, so the code looks in the map
 * afterwards for what was made: a unit by its place, an item at the end of the inventory, a stack
 * by its cell or its fortification. Holders must exist before units, items or effects are given to
 * them. A refused step goes to Fail, and changes applied before it stay in the map.
 */
#include "SampleData/CSampleObjectMaker.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

std::string CSampleObjectMaker::IdText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

// A map without a plan fails with the same message as an element the plan refuses.
bool CSampleObjectMaker::AddToPlan(const IMapElement& element, const CNorvastID& id) {
    CNorvastPlan* plan = GetNorvastPlanForChange(&m_map);
    if (!plan || !plan->AddElement(&element, false))
        return Fail("the plan does not take " + IdText(id) + " at " +
                    std::to_string(element.GetPosition().x) + ":" + std::to_string(element.GetPosition().y));
    return true;
}

CNorvastID CSampleObjectMaker::Join(const CNorvastID& holder, const char* type) {
    const CNorvastID typeId = CNorvastID::FromString(type);
    // The lowest place that passes the check gets the unit: if 0 and 1 are refused and 2 is
    // accepted, the unit is added at 2 and its identifier is read back from 2.
    for (int32_t place = 0; place < CNorUnitGroup::kPlaceCount; ++place)
        if (VisitorAddUnitToGroup(typeId, holder, place, 1, false, &m_map, kVisitorCheck)) {
            // A refusal after a passed check ends the search; later places are not tried.
            if (!VisitorAddUnitToGroup(typeId, holder, place, 1, false, &m_map, kVisitorApply)) break;
            const CNorUnitGroup* group = GetUnitGroupOf(&m_map, holder);
            return group ? group->GetUnitIdByPosition(place) : CNorvastID();
        }
    Fail(std::string("the group of ") + IdText(holder) + " does not take a unit of the type " + type);
    return CNorvastID();
}

bool CSampleObjectMaker::Carry(const CNorvastID& holder, const char* type, CNorvastID* item) {
    if (!VisitorCreateItem(holder, CNorvastID::FromString(type), &m_map, kVisitorApply))
        return Fail(std::string("no item of the type ") + type + " for " + IdText(holder));
    const CNorInventory* inventory = GetInventoryOf(holder, &m_map);
    if (!inventory || inventory->GetItems().empty())
        return Fail("the inventory of " + IdText(holder) + " holds no new item");
    // The new item is taken to be the last of the list: with three items carried before, it is the
    // fourth. Callers that do not need the identifier pass null.
    if (item) *item = inventory->GetItems().back();
    return true;
}

// The item has to be in the stack's inventory before it can be equipped, so it is carried first
// and then put in the lowest slot that accepts it. If no slot does, the call fails and the item
// remains carried.
bool CSampleObjectMaker::Equip(const CNorvastID& stack, const char* type) {
    CNorvastID item;
    if (!Carry(stack, type, &item)) return false;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        if (VisitorEquipItem(stack, item, slot, &m_map, kVisitorCheck))
            return VisitorEquipItem(stack, item, slot, &m_map, kVisitorApply) ||
                   Fail("the leader of " + IdText(stack) + " does not equip " + type);
    return Fail("the leader of " + IdText(stack) + " cannot equip " + type);
}

bool CSampleObjectMaker::AddEffect(const CNorvastID& unit, const char* origin, int casterPlayer,
                                   int32_t turnStop) {
    const CNorvastID originId = CNorvastID::FromString(origin);
    const CNorvastID* modifier = GetEffectModifier(originId);
    // The null test must stay first, because the modifier is dereferenced in the visitor's
    // arguments.
    if (!modifier || !VisitorAddSpellEffect(unit, originId, Player(casterPlayer), *modifier, turnStop, &m_map,
                                            kVisitorApply))
        return Fail("the effect of " + std::string(origin) + " does not take on " + IdText(unit));
    return true;
}

CNorStack* CSampleObjectMaker::NewStack(int player, const char* leader, const CKyPoint& cell) {
    // The game makes a stack neutral and then gives it to its player.
    if (!VisitorCreateStack(CNorvastID::FromString(leader), cell, 1, &m_map, kVisitorApply)) {
        Fail(std::string("no stack led by a unit of the type ") + leader + " at " + std::to_string(cell.x) +
             ":" + std::to_string(cell.y));
        return nullptr;
    }
    CNorStack* stack = nullptr;
    // The cell is the only link to the stack just made, and the search ends at the first stack
    // found there.
    for (iterator_omap it(&m_map, CNorStack::kType); !it.IsEnd() && !stack; it.Next()) {
        CNorStack* found = GetStackForChange(&m_map, *it.GetId());
        if (found && found->GetPosition() == cell) stack = found;
    }
    if (!stack) {
        Fail("the new stack is not on its cell");
        return nullptr;
    }
    // A stack that already belongs to the wanted player skips the change of owner.
    if (stack->GetOwner() != Player(player) &&
        !VisitorChangeStackOwner(stack->GetId(), Player(player), SubRace(player), &m_map, kVisitorApply)) {
        Fail("player " + std::to_string(player) + " cannot own the stack " + IdText(stack->GetId()));
        return nullptr;
    }
    return stack;
}

CNorStack* CSampleObjectMaker::NewStackInside(const char* leader, const CFortification& fortification) {
    if (!VisitorCreateStackInside(CNorvastID::FromString(leader), fortification.GetId(), 1, &m_map,
                                  kVisitorApply)) {
        Fail(std::string("no stack led by a unit of the type ") + leader + " inside " +
             IdText(fortification.GetId()));
        return nullptr;
    }
    // The visitor is read only after the creation, through the caller's reference, so no search by
    // cell is needed. The owner is left as the creation set it.
    CNorStack* stack = GetStackForChange(&m_map, fortification.GetVisitingStack());
    if (!stack) Fail("the new stack does not visit " + IdText(fortification.GetId()));
    return stack;
}

// The event takes its identifier from the map at once but stays outside it, owned by the caller,
// who can add conditions and effects before passing it to InsertEvent.
std::unique_ptr<CNorEvent> CSampleObjectMaker::NewEvent(const char* name, const CNorEvent::RaceSet& races,
                                                        int32_t order) {
    auto event = std::make_unique<CNorEvent>(m_map.CreateId(CNorEvent::kType));
    event->SetName(name);
    event->SetRaces(races);
    event->SetVerifierRaces(races);
    event->SetOrder(order);
    return event;
}

CNorEvent* CSampleObjectMaker::InsertEvent(std::unique_ptr<CNorEvent> event) {
    const std::string name = event->GetName();
    // The event, its conditions and its effects are checked before anything is inserted. On a
    // failure the event is destroyed on return and the map does not receive it. Indexes in the
    // messages count from 0.
    if (!event->IsValid(&m_map)) {
        Fail("the event " + name + " is not valid");
        return nullptr;
    }
    for (int32_t i = 0; i < event->GetConditionCount(); ++i)
        if (!event->GetCondition(i)->IsValid(&m_map)) {
            Fail("the event " + name + " has an invalid condition " + std::to_string(i));
            return nullptr;
        }
    for (int32_t i = 0; i < event->GetEffectCount(); ++i)
        if (!event->GetEffect(i)->IsValid(&m_map)) {
            Fail("the event " + name + " has an invalid effect " + std::to_string(i));
            return nullptr;
        }
    return Insert(event.release(), false);
}
