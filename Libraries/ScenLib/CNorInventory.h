#pragma once
// The items one holder keeps: a list of item identifiers in insertion order, each listed at most
// once. It lives inside its holder (a stack, a fortification or a bag) and streams under the
// holder's identifier. Changing operations take the running visitor as proof of their caller.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"

#include <cstdint>

class CNorStack;
class CScenarioVisitor;
class INorvastObjectMap;
class INorvastStreamEnv;

class CNorInventory {
public:
    CNorInventory() = default;
    virtual ~CNorInventory();
    CNorInventory(const CNorInventory&) = default;
    CNorInventory& operator=(const CNorInventory&) = default;

    // Asked before the holder takes up its place; answers true.
    virtual bool CanHold(const CNorvastID& holder, INorvastObjectMap* map);
    // Stream "SInventr.dbf" keyed by "INV_ID" = the holder, its length under INVENTORY_CONTENT. An
    // item listed twice fails the load; a failed load leaves the list as it was.
    virtual void Stream(INorvastStreamEnv* env, const CNorvastID& holder);
    // One item, for the holder's schema sample (INorScenarioObject::FillSchemaSample).
    void FillSchemaSample() { m_items.assign(1, CNorvastID()); }
    // Every listed identifier names an item of the map.
    virtual bool IsValid(INorvastObjectMap* map);
    virtual int32_t GetItemCount() const;
    // Null outside 0 .. count - 1.
    virtual const CNorvastID* GetItem(int32_t index) const;
    // The index of the item, -1 when it is not listed.
    virtual int32_t FindItem(const CNorvastID& item) const;
    // Refused when the identifier names no item of the map or is listed already; else appended.
    virtual bool AddItem(const CScenarioVisitor& visitor, const CNorvastID& item, INorvastObjectMap* map);
    // Refused when the item is not listed; else erased, the others keeping their order.
    virtual bool RemoveItem(const CScenarioVisitor& visitor, const CNorvastID& item, INorvastObjectMap* map);

    const KyVector<CNorvastID>& GetItems() const { return m_items; }

private:
    KyVector<CNorvastID> m_items;
};

// The inventory of a stack. The stack tells it where its seven equipment slots lie, and an item
// that a slot holds cannot leave: it must be unequipped first.
class CNorInventoryStack : public CNorInventory {
public:
    // The number of equipment slots of a stack.
    static constexpr int32_t kEquipmentSlots = 7;

    CNorInventoryStack() = default;
    ~CNorInventoryStack() override;
    // A copy belongs to no stack until its own stack sets it.
    CNorInventoryStack(const CNorInventoryStack& other) : CNorInventory(other) {}
    CNorInventoryStack& operator=(const CNorInventoryStack& other) {
        CNorInventory::operator=(other);
        return *this;
    }

    // `equipment` points at the stack's kEquipmentSlots item identifiers, slot 0 first; both stay
    // the stack's and must live as long as this inventory.
    void SetStack(CNorStack* stack, const CNorvastID* equipment) {
        m_stack = stack;
        m_equipment = equipment;
    }
    CNorStack* GetStack() const { return m_stack; }

    // Refused while an equipment slot holds the item.
    bool RemoveItem(const CScenarioVisitor& visitor, const CNorvastID& item, INorvastObjectMap* map) override;

private:
    CNorStack* m_stack = nullptr;
    const CNorvastID* m_equipment = nullptr;
};
