#include "ScenLib/ItemQueries.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorTalismanCharges.h"

CCurrency ComputeItemValue(const INorvastObjectMap* map, const CNorvastID& itemOrType) {
    const bool isItem = itemOrType.GetType() == kIdTypeItem;
    CNorvastID typeId = itemOrType;
    if (isItem) {
        const CNorItem* item = GetItem(map, itemOrType);
        typeId = item ? item->GetItemType() : CNorvastID();
    }
    CCurrency value;
    value.Clear();
    const IItem* type = FindItemType(typeId);
    if (!type) return value;
    value = type->GetValue();
    const LItemCategory& category = type->GetCategory();
    if (category.IsResolved() && category == LItemCategory::L_TALISMAN) {
        int32_t multiplier = CNorTalismanCharges::kNewTalismanCharges;
        if (isItem) {
            const CNorTalismanCharges* charges = GetTalismanCharges(map);
            multiplier = charges ? charges->GetTalismanCharge(itemOrType) : 0;
        }
        value.Set(CCurrency::kGold, value.Get(CCurrency::kGold) * multiplier);
    }
    return value;
}

bool IsPotionType(const CNorvastID& itemType) {
    const IItem* type = FindItemType(itemType);
    if (!type || !type->GetCategory().IsResolved()) return false;
    const LItemCategory& category = type->GetCategory();
    return category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_HEAL ||
           category == LItemCategory::L_POTION_REVIVE || category == LItemCategory::L_POTION_PERMANENT;
}

const CNorInventory* GetInventoryOf(const CNorvastID& holder, const INorvastObjectMap* map) {
    switch (holder.GetType()) {
    case kIdTypeBag: {
        const CNorBag* bag = GetBag(map, holder);
        return bag ? &bag->GetInventory() : nullptr;
    }
    default:
        return nullptr;
    }
}

CNorInventory* GetInventoryForChange(const CNorvastID& holder, INorvastObjectMap* map) {
    switch (holder.GetType()) {
    case kIdTypeBag: {
        CNorBag* bag = GetBagForChange(map, holder);
        return bag ? &bag->GetInventory() : nullptr;
    }
    default:
        return nullptr;
    }
}

bool HolderHasItemOfType(const INorvastObjectMap* map, const CNorvastID& itemType, const CNorvastID& holder) {
    const CNorInventory* inventory = GetInventoryOf(holder, map);
    if (!inventory) return false;
    for (const CNorvastID& id : inventory->GetItems()) {
        const CNorItem* item = GetItem(map, id);
        if (item && item->GetItemType() == itemType) return true;
    }
    return false;
}
