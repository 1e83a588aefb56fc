#pragma once
// The visitors that destroy, move and unequip items, each with its wrapper. A holder is a bag, a stack
// or a fortification; its inventory is the one GetInventoryOf gives.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// Destroys an item its holder lists: a talisman loses its charges entry, a stack first empties
// every equipment slot that holds it, then the item leaves the inventory and the map.
class CVisitorDestroyItem : public CScenarioVisitor {
public:
    CVisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_holder(holder), m_item(item) {}
    // The holder is fetched for change already here, so a check alone leaves it in the map's
    // changed set.
    bool CanApply() override;
    bool Apply() override;

private:
    CNorvastID m_holder;
    CNorvastID m_item;
};

// Moves an item from one holder's inventory to another's. A stack keeps an item it still has
// equipped: the exchange then stops with false before the item reaches the second holder.
class CVisitorExchangeItem : public CScenarioVisitor {
public:
    CVisitorExchangeItem(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_from(from), m_to(to), m_item(item) {}
    // Both holders are fetched for change already here.
    bool CanApply() override;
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
    bool CanApply() override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    int32_t m_slot;
};

bool VisitorDestroyItem(const CNorvastID& holder, const CNorvastID& item, INorvastObjectMap* map, int mode);
bool VisitorExchangeItem(const CNorvastID& from, const CNorvastID& to, const CNorvastID& item,
                         INorvastObjectMap* map, int mode);
bool VisitorUnEquipItem(const CNorvastID& stack, int32_t slot, INorvastObjectMap* map, int mode);
