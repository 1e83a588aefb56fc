#pragma once
// The item queries that rules, scenario events, dialogs and the server share: the value of an
// item, the potion test, the inventory of a holder and which holder keeps an item.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyMap.h"
#include "KyBase/KySet.h"

#include <cstdint>

class CFortification;
class CNorBag;
class CNorInventory;
class CNorStack;
class INorvastObjectMap;

// Where an item is held: at most one of the three holders is set; a stack's slot is the equipment
// slot that holds the item, -1 when the stack only carries it.
struct ItemHolder {
    CFortification* fortification = nullptr;
    CNorBag* bag = nullptr;
    CNorStack* stack = nullptr;
    int32_t slot = -1;

    // The identifier of the holder that is set; empty when none is.
    CNorvastID GetHolderId() const;
};

// The value of a scenario item (type IM) or of an item type: the type's value; for a talisman the
// gold part times the charges the item has left (5 for a bare item type), held within 0..9999.
// Nothing (all parts 0) for an item or a type that does not exist.
CCurrency ComputeItemValue(const INorvastObjectMap* map, const CNorvastID& itemOrType);
// The item type exists and is one of the four kinds of potion.
bool IsPotionType(const CNorvastID& itemType);
// The inventory of a stack (KC), a fortification (FT) or a bag (BG); null for any other identifier
// and for one that names nothing of its kind.
const CNorInventory* GetInventoryOf(const CNorvastID& holder, const INorvastObjectMap* map);
// The same, the holder fetched for change.
CNorInventory* GetInventoryForChange(const CNorvastID& holder, INorvastObjectMap* map);
// Some item the holder's inventory lists is of that type.
bool HolderHasItemOfType(const INorvastObjectMap* map, const CNorvastID& itemType, const CNorvastID& holder);
// Inserts the owner of every stack and then of every fortification that holds an item of the type.
void CollectOwnersOfItemType(const INorvastObjectMap* map, const CNorvastID& itemType,
                             KySet<CNorvastID>& owners);
// The first stack in map order whose inventory lists the item, or else that has it in an equipment
// slot (with the slot); then the first fortification; then the first bag. Nothing for the empty id.
ItemHolder FindItemHolder(const INorvastObjectMap* map, const CNorvastID& item);

// Which holder keeps each item, taken in one walk of the holders in the order FindItemHolder
// searches them: Find answers as FindItemHolder would on the map as it stood, for callers that look
// up many items of a map they do not change meanwhile.
class ItemHolderIndex {
public:
    explicit ItemHolderIndex(const INorvastObjectMap* map);
    ItemHolder Find(const CNorvastID& item) const;

private:
    void Add(const CNorvastID& item, const ItemHolder& holder);

    KyMap<CNorvastID, ItemHolder> m_holders;
};

// The sources CountItemsOfType counts, each under its own switch.
struct ItemTypeSources {
    bool items = true;     // scenario items of the type
    bool merchants = true; // the merchants' counts of it
    bool ruins = true;     // ruins that give it
    bool effects = true;   // give-item effects of events that name it
};
// How often an item type occurs in the scenario through the switched-on sources. Given a scenario
// item (IM) it counts the item's type; a missing item, the empty id or no map count 0.
int CountItemsOfType(const INorvastObjectMap* map, const CNorvastID& itemOrType,
                     const ItemTypeSources& sources);
