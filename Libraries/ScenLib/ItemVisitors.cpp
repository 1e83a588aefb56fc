/*
 * Each change to an item is a visitor: CanApply reads the map and answers whether the change may
 * be made, Apply fetches the objects for change and makes it. The free functions pass their
 * arguments and the caller's mode to RunScenarioVisitor. Apply repeats only some of the tests, so
 * the rules hold only when CanApply has agreed first. Talisman charges live in an object of their
 * own, apart from the item, so creating and destroying an item has to keep the two in step.
 */
#include "ScenLib/ItemVisitors.h"

#include "GlobalData/IItem.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemQueries.h"

namespace {

bool IsTalismanType(const CNorvastID& itemType) {
    const IItem* type = FindItemType(itemType);
    // A missing type and an unresolved category both count as no talisman; the category is
    // compared only once it is known to be resolved.
    return type && type->GetCategory().IsResolved() && type->GetCategory() == LItemCategory::L_TALISMAN;
}

bool IsTalismanItem(const CNorItem& item) {
    return IsTalismanType(item.GetItemType());
}

// The item, when it exists and is a talisman.
const CNorItem* FindTalismanItem(const INorvastObjectMap* map, const CNorvastID& id) {
    const CNorItem* item = GetItem(map, id);
    return item && IsTalismanItem(*item) ? item : nullptr;
}

// The slots of the stack that hold the item; none for another kind of holder.
KyVector<int32_t> SlotsHolding(const CNorvastID& holder, const CNorvastID& item,
                               const INorvastObjectMap* map) {
    KyVector<int32_t> slots;
    // For a bag or a fortification the stack stays null, which ends the loop before its first
    // round.
    const CNorStack* stack = holder.GetType() == kIdTypeStack ? GetStack(map, holder) : nullptr;
    // The walk does not stop at the first hit: an item found in slots 1 and 4 gives the list 1, 4.
    for (int32_t slot = 0; stack && slot < CNorStack::kSlotCount; ++slot)
        if (stack->GetEquippedItem(slot) == item) slots.push_back(slot);
    return slots;
}

} // namespace

bool CVisitorCreateItem::CanApply() const {
    return FindItemType(m_itemType) && GetInventoryOf(m_holder, m_map);
}

bool CVisitorCreateItem::Apply() {
    CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    if (!inventory) return false;
    const CNorvastID id = m_map->CreateId(CNorItem::kType);
    auto* item = new CNorItem(id);
    // The item gets its type before the map receives it. Until InsertObject succeeds the object
    // belongs to this method, so a failure of either call deletes it here; after that the map
    // holds it and it must not be deleted.
    if (!item->SetItemType(*this, m_itemType) || !m_map->InsertObject(item)) {
        delete item;
        return false;
    }
    // The inventory receives the identifier, not the pointer; by now the map can already resolve
    // it.
    if (!inventory->AddItem(*this, id, m_map)) return false;
    if (IsTalismanType(m_itemType)) {
        CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map);
        if (!charges) return false;
        if (!charges->IsListed(id)) charges->AddTalisman(*this, id);
    }
    return true;
}

bool CVisitorDestroyItem::CanApply() const {
    if (!GetItem(m_map, m_item)) return false;
    const CNorInventory* inventory = GetInventoryOf(m_holder, m_map);
    if (!inventory || inventory->FindItem(m_item) < 0) return false;
    // Apply empties these slots through the unequip visitor, so each has to pass that visitor's
    // own check. An item that is only carried gives no slots and needs none.
    for (int32_t slot : SlotsHolding(m_holder, m_item, m_map))
        if (!CheckScenarioVisitor<CVisitorUnEquipItem>(m_map, m_holder, slot)) return false;
    return true;
}

bool CVisitorDestroyItem::Apply() {
    CNorInventory* inventory = GetInventoryForChange(m_holder, m_map);
    const CNorItem* item = GetItem(m_map, m_item);
    if (!inventory || !item) return false;
    // The category is reached through the item, so this has to happen while the item is still in
    // the map. Without a charges object the step is passed over and the destruction goes on.
    if (IsTalismanItem(*item))
        if (CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map))
            charges->RemoveTalisman(*this, m_item);
    // SlotsHolding returns a finished list, so emptying a slot does not disturb the walk. The
    // slots come before the removal because a stack refuses to give up an item it still has
    // equipped.
    for (int32_t slot : SlotsHolding(m_holder, m_item, m_map))
        VisitorUnEquipItem(m_holder, slot, m_map, kVisitorApply);
    // The inventory lets go of the item before the map erases it, so its list does not name an
    // erased object. A refusal ends here with the object still in the map.
    if (!inventory->RemoveItem(*this, m_item, m_map)) return false;
    return GetItemForChange(m_map, m_item) && m_map->EraseObject(m_item);
}

bool CVisitorExchangeItem::CanApply() const {
    if (!GetItem(m_map, m_item)) return false;
    const CNorInventory* from = GetInventoryOf(m_from, m_map);
    const CNorInventory* to = GetInventoryOf(m_to, m_map);
    // The inventories are compared by address, so a move from a holder to itself is refused. The
    // receiver must not list the item yet, or it would stand there twice.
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

bool CVisitorEquipItem::CanApply() const {
    const CNorItem* item = GetItem(m_map, m_item);
    const CNorStack* stack = GetStack(m_map, m_stack);
    // An item worn already would give its modifiers to the leader a second time.
    return item && stack && stack->GetInventory().FindItem(m_item) >= 0 && !stack->IsItemEquipped(m_item) &&
           stack->CanEquipItem(m_map, m_item, m_slot, true) &&
           stack->ItemAddsToLeader(m_map, item->GetItemType()) && stack->IsLeaderAlive();
}

bool CVisitorEquipItem::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    // The tests for a living leader and for an item worn already are made in CanApply and not
    // repeated here.
    return stack && stack->EquipItem(m_map, *this, m_item, m_slot);
}

bool CVisitorRmvTalismanCharge::CanApply() const {
    const CNorTalismanCharges* charges = GetTalismanCharges(m_map);
    // A talisman with 1 charge passes and goes down to 0; the next check then refuses it.
    return FindTalismanItem(m_map, m_item) && charges && charges->GetTalismanCharge(m_item) > 0;
}

bool CVisitorRmvTalismanCharge::Apply() {
    CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map);
    return charges && charges->SpendTalismanCharges(*this, m_item, 1);
}

bool CVisitorSetTalismanCharge::CanApply() const {
    // A count of 0 is refused, so this visitor cannot empty a talisman; the last charge goes
    // through CVisitorRmvTalismanCharge.
    return m_count > 0 && FindTalismanItem(m_map, m_item);
}

bool CVisitorSetTalismanCharge::Apply() {
    CNorTalismanCharges* charges = GetTalismanChargesForChange(m_map);
    // Only an entry that is already listed is changed; none is made here.
    if (!charges || !charges->IsListed(m_item)) return false;
    // Spending a negative amount raises the count.
    return charges->SpendTalismanCharges(*this, m_item, charges->GetTalismanCharge(m_item) - m_count);
}

bool CVisitorUnEquipItem::CanApply() const {
    // The range is tested first so that GetEquippedItem is not asked for a slot the stack does not
    // have.
    if (m_slot < 0 || m_slot >= CNorStack::kSlotCount) return false;
    const CNorStack* stack = GetStack(m_map, m_stack);
    return stack && !stack->GetEquippedItem(m_slot).IsEmpty();
}

bool CVisitorUnEquipItem::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    return stack && stack->UnequipItem(m_map, *this, m_slot);
}

// Here and in the wrappers below, the arguments after the mode are those of the visitor's
// constructor in the same order; the map, last in the constructor, goes first.
bool VisitorCreateItem(const CNorvastID& holder, const CNorvastID& itemType, INorvastObjectMap* map,
                       int mode) {
    return RunScenarioVisitor<CVisitorCreateItem>(map, mode, holder, itemType);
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

bool VisitorEquipItem(const CNorvastID& stack, const CNorvastID& item, int32_t slot, INorvastObjectMap* map,
                      int mode) {
    return RunScenarioVisitor<CVisitorEquipItem>(map, mode, stack, item, slot);
}

bool VisitorRmvTalismanCharge(const CNorvastID& item, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorRmvTalismanCharge>(map, mode, item);
}

bool VisitorSetTalismanCharge(const CNorvastID& item, int32_t count, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorSetTalismanCharge>(map, mode, item, count);
}

bool DestroyAllItems(const CNorvastID& holder, const CNorInventory& inventory, INorvastObjectMap* map) {
    // This is the holder's live list, not a copy, so `inventory` has to be the one that belongs to
    // `holder`: the loop ends only because the visitor shortens this same list. An empty list
    // gives true at once.
    const KyVector<CNorvastID>& items = inventory.GetItems();
    while (!items.empty()) {
        // The visitor takes the item off the list, so the next round sees the next one first.
        const CNorvastID first = items.front();
        // `first` is a copy because the front element it came from is gone once the visitor has
        // run.
        if (!VisitorDestroyItem(holder, first, map, kVisitorApply)) return false;
        // A visitor that answered true without taking the item off would loop forever.
        if (!items.empty() && items.front() == first) return false;
    }
    return true;
}
