#pragma once
// The visitors that create, destroy, move, equip and unequip items and count talisman charges, each with its
// wrapper. A holder is a bag, a stack or a fortification; its inventory is the one GetInventoryOf gives.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

class CNorInventory;

// Creates an item of a global item type in a holder's inventory; a talisman gets its charges entry
// with 5 charges (an entry already there keeps its charges).
class CVisitorCreateItem : public CScenarioVisitor {
public:
    CVisitorCreateItem(const CNorvastID& holder, const CNorvastID& itemType, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_itemType(itemType) {}
    // The holder is fetched for change already here.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_itemType;
};

// Destroys an item its holder lists: a talisman loses its charges entry, a stack first empties
// every equipment slot that holds it, then the item leaves the inventory and the map.
class CVisitorDestroyItem : public CScenarioVisitor {
public:
    CVisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_item(item) {}
    // The holder is fetched for change already here, so a check alone leaves it in the map's
    // changed set.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_item;
};

// Moves an item from one holder's inventory to another's. A stack keeps an item it still has
// equipped: the exchange then stops with false before the item reaches the second holder.
class CVisitorExchangeItem : public CScenarioVisitor {
public:
    CVisitorExchangeItem(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item,
                         INorvastObjectMap* map)
        : CScenarioVisitor(map), m_from(from), m_to(to), m_item(item) {}
    // Both holders are fetched for change already here.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_from;
    CNorvastID m_to;
    CNorvastID m_item;
};

// Empties an equipment slot of a stack: the item's modifiers leave the leader (and, for a banner,
// every unit); the item stays in the inventory.
class CVisitorUnEquipItem : public CScenarioVisitor {
public:
    CVisitorUnEquipItem(const CNorvastID& stack, int32_t slot, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_slot(slot) {}
    // A slot 0..6 of an existing stack that holds an item.
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_slot;
};

// Equips an item the stack carries in a slot; the item's modifiers go to the leader. Refused for a
// dead leader, for an item that would add nothing to the leader and for one worn already.
class CVisitorEquipItem : public CScenarioVisitor {
public:
    CVisitorEquipItem(const CNorvastID& stack, const CNorvastID& item, int32_t slot, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_item(item), m_slot(slot) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_item;
    int32_t m_slot;
};

// Takes one charge off a talisman that has any left.
class CVisitorRmvTalismanCharge : public CScenarioVisitor {
public:
    CVisitorRmvTalismanCharge(const CNorvastID& item, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_item(item) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_item;
};

// Sets a talisman's charges to a positive count, above or below the present one.
class CVisitorSetTalismanCharge : public CScenarioVisitor {
public:
    CVisitorSetTalismanCharge(const CNorvastID& item, int32_t count, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_item(item), m_count(count) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_item;
    int32_t m_count;
};

bool VisitorCreateItem(const CNorvastID& holder, const CNorvastID& itemType, INorvastObjectMap* map,
                       int mode);
bool VisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map, int mode);
bool VisitorExchangeItem(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item,
                         INorvastObjectMap* map, int mode);
bool VisitorEquipItem(const CNorvastID& stack, const CNorvastID& item, int32_t slot, INorvastObjectMap* map,
                      int mode);
bool VisitorUnEquipItem(const CNorvastID& stack, int32_t slot, INorvastObjectMap* map, int mode);
bool VisitorRmvTalismanCharge(const CNorvastID& item, INorvastObjectMap* map, int mode);
bool VisitorSetTalismanCharge(const CNorvastID& item, int32_t count, INorvastObjectMap* map, int mode);

// Destroys the first item the holder's inventory lists through the destroy-item visitor until none
// is left; the first refusal ends it with false, the items destroyed before staying destroyed.
bool DestroyAllItems(const CNorvastID& holder, const CNorInventory& inventory, INorvastObjectMap* map);
