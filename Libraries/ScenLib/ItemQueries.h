#pragma once
// The item queries that rules, scenario events, dialogs and the server share: the value of an
// item, the potion test, the inventory of a holder and which holder keeps an item.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

class CNorInventory;
class INorvastObjectMap;

// The value of a scenario item (type IM) or of an item type: the type's value; for a talisman the
// gold part times the charges the item has left (5 for a bare item type), held within 0..9999.
// Nothing (all parts 0) for an item or a type that does not exist.
CCurrency ComputeItemValue(const INorvastObjectMap* map, const CNorvastID& itemOrType);
// The item type exists and is one of the four kinds of potion.
bool IsPotionType(const CNorvastID& itemType);
// The inventory of a bag; null for any other identifier and for one that names nothing of its
// kind.
const CNorInventory* GetInventoryOf(const CNorvastID& holder, const INorvastObjectMap* map);
// The same, the holder fetched for change.
CNorInventory* GetInventoryForChange(const CNorvastID& holder, INorvastObjectMap* map);
// Some item the holder's inventory lists is of that type.
bool HolderHasItemOfType(const INorvastObjectMap* map, const CNorvastID& itemType, const CNorvastID& holder);
