#include "ScenLib/ItemVisitors.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemQueries.h"

namespace {

bool IsTalismanItem(const CNorItem& item) {
    const IItem* type = FindItemType(item.GetItemType());
    return type && type->GetCategory().IsResolved() && type->GetCategory() == LItemCategory::L_TALISMAN;
}

// Runs the unequip visitor in `mode` on every slot of the stack that holds the item; false at the
// first refusal. Nothing to do for another kind of holder.
bool UnequipEverySlot(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map, int mode) {
    const CNorStack* stack = holder.GetType() == kIdTypeStack ? GetStack(map, holder) : nullptr;
    if (!stack) return true;
    for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
        if (stack->GetEquippedItem(slot) == item && !VisitorUnEquipItem(holder, slot, map, mode))
            return false;
    return true;
}

} // namespace

bool CVisitorDestroyItem::CanApply() {
    if (!GetItem(m_map, m_item)) return false;
    const CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    return inventory && inventory->FindItem(m_item) >= 0 &&
           UnequipEverySlot(m_holder, m_item, m_map, kVisitorCheck);
}

bool CVisitorDestroyItem::Apply() {
    CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    const CNorItem* item = GetItem(m_map, m_item);
    if (!inventory || !item) return false;
    if (IsTalismanItem(*item))
        if (CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map))
            charges->RemoveTalisman(*this, m_item);
    UnequipEverySlot(m_holder, m_item, m_map, kVisitorApply);
    if (!inventory->RemoveItem(*this, m_item, m_map)) return false;
    return GetItemForChange(m_map, m_item) && m_map->EraseObject(m_item);
}

bool CVisitorExchangeItem::CanApply() {
    if (!GetItem(m_map, m_item)) return false;
    const CNorInventory* from = GetInventoryForChange(m_from, m_map);
    const CNorInventory* to = GetInventoryForChange(m_to, m_map);
    return from && to && from != to && from->FindItem(m_item) >= 0 && to->FindItem(m_item) < 0;
}

bool CVisitorExchangeItem::Apply() {
    CNorInventory* from = GetInventoryForChange(m_from, m_map);
    CNorInventory* to = GetInventoryForChange(m_to, m_map);
    if (!from || !to || from == to) return false;
    // A refused removal (an equipped item) must not leave the item in both inventories.
    if (!from->RemoveItem(*this, m_item, m_map)) return false;
    return to->AddItem(*this, m_item, m_map);
}

bool CVisitorUnEquipItem::CanApply() {
    if (m_slot < 0 || m_slot >= CNorStack::kSlotCount) return false;
    const CNorStack* stack = GetStack(m_map, m_stack);
    return stack && !stack->GetEquippedItem(m_slot).IsEmpty();
}

bool CVisitorUnEquipItem::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    return stack && stack->UnequipItem(m_map, *this, m_slot);
}

bool VisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorDestroyItem>(map, mode, holder, item);
}

bool VisitorExchangeItem(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item,
                         INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorExchangeItem>(map, mode, from, to, item);
}

bool VisitorUnEquipItem(const CNorvastID& stack, int32_t slot, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorUnEquipItem>(map, mode, stack, slot);
}
