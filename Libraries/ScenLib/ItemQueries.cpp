/*
 * Answers where items are, what they are worth and how many of a type the scenario holds. Holders
 * store item ids, so a question about a type first resolves each id to its item object.
 * FindItemHolder searches the map anew for one item, while ItemHolderIndex makes one pass and then
 * answers from its table. Most queries accept ids that lead nowhere and return an empty, zero or
 * false result.
 */
#include "ScenLib/ItemQueries.h"

#include "GlobalData/IItem.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IEventEffects.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <cstdint>

// The searches below set at most one of the three pointers. With none set, as for an item nobody
// holds, the result is the empty id.
CNorvastID ItemHolder::GetHolderId() const {
    if (stack) return stack->GetId();
    if (fortification) return fortification->GetId();
    if (bag) return bag->GetId();
    return CNorvastID();
}

// Accepts an item or an item type. Only an actual item can have charges of its own, so isItem is
// kept for the talisman step after the id has been replaced by its type.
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
    // The category is compared only once it is resolved; an unresolved one leaves the plain type
    // value.
    if (category.IsResolved() && category == LItemCategory::L_TALISMAN) {
        int32_t multiplier = CNorTalismanCharges::kNewTalismanCharges;
        if (isItem) {
            const CNorTalismanCharges* charges = GetTalismanCharges(map);
            // Without a charges object an existing talisman is worth no gold, whereas a bare type
            // id is priced with the charges of a new one.
            multiplier = charges ? charges->GetTalismanCharge(itemOrType) : 0;
        }
        // Only the gold part is scaled: 200 gold with 3 charges gives 600, and the other parts of
        // the value stay as they are.
        value.Set(CCurrency::kGold, value.Get(CCurrency::kGold) * multiplier);
    }
    return value;
}

bool IsPotionType(const CNorvastID& itemType) {
    const IItem* type = FindItemType(itemType);
    // An unknown type or an unresolved category counts as no potion.
    if (!type || !type->GetCategory().IsResolved()) return false;
    const LItemCategory& category = type->GetCategory();
    return category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_HEAL ||
           category == LItemCategory::L_POTION_REVIVE || category == LItemCategory::L_POTION_PERMANENT;
}

// The kind of the id selects the look-up. The pointer leads into the holder itself, so it must not
// outlive that object; null means a missing holder or an id of another kind.
const CNorInventory* GetInventoryOf(const CNorvastID& holder, const INorvastObjectMap* map) {
    switch (holder.GetType()) {
    case kIdTypeStack: {
        const CNorStack* stack = GetStack(map, holder);
        return stack ? &stack->GetInventory() : nullptr;
    }
    case kIdTypeFortification: {
        const CFortification* fortification = GetFortification(map, holder);
        return fortification ? &fortification->GetInventory() : nullptr;
    }
    case kIdTypeBag: {
        const CNorBag* bag = GetBag(map, holder);
        return bag ? &bag->GetInventory() : nullptr;
    }
    default:
        return nullptr;
    }
}

// Matches GetInventoryOf case by case but fetches the holder for change. A new kind of holder has
// to be added to both.
CNorInventory* GetInventoryForChange(const CNorvastID& holder, INorvastObjectMap* map) {
    switch (holder.GetType()) {
    case kIdTypeStack: {
        CNorStack* stack = GetStackForChange(map, holder);
        return stack ? &stack->GetInventory() : nullptr;
    }
    case kIdTypeFortification: {
        CFortification* fortification = GetFortificationForChange(map, holder);
        return fortification ? &fortification->GetInventory() : nullptr;
    }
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
        // An id without an item object is skipped, so one stale entry does not end the search.
        if (item && item->GetItemType() == itemType) return true;
    }
    return false;
}

// Adds to whatever the set already contains. An owner with several matching holders appears once,
// and bags are not searched.
void CollectOwnersOfItemType(const INorvastObjectMap* map, const CNorvastID& itemType,
                             KySet<CNorvastID>& owners) {
    if (!map) return;
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && HolderHasItemOfType(map, itemType, *it.GetId())) owners.insert(stack->GetOwner());
    }
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (fortification && HolderHasItemOfType(map, itemType, *it.GetId()))
            owners.insert(fortification->GetOwner());
    }
}

// Stops at the first match, in the order stacks, fortifications, bags. ItemHolderIndex must keep
// the same order, or the two would disagree about an item listed twice.
ItemHolder FindItemHolder(const INorvastObjectMap* map, const CNorvastID& item) {
    ItemHolder holder;
    // An empty slot holds the empty id: it names no item.
    if (!map || item.IsEmpty()) return holder;
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack) continue;
        if (stack->GetInventory().FindItem(item) >= 0) {
            holder.stack = stack;
            return holder;
        }
        for (int32_t slot = 0; slot < CNorInventoryStack::kEquipmentSlots; ++slot) {
            if (stack->GetEquippedItem(slot) == item) {
                holder.stack = stack;
                // The slot is set only for an equipped item; one found in the inventory leaves it
                // at its default.
                holder.slot = slot;
                return holder;
            }
        }
    }
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        CFortification* fortification = GetFortification(map, *it.GetId());
        if (fortification && fortification->GetInventory().FindItem(item) >= 0) {
            holder.fortification = fortification;
            return holder;
        }
    }
    for (iterator_omap it(map, kIdTypeBag); !it.IsEnd(); it.Next()) {
        CNorBag* bag = GetBag(map, *it.GetId());
        if (bag && bag->GetInventory().FindItem(item) >= 0) {
            holder.bag = bag;
            return holder;
        }
    }
    return holder;
}

// The table is a snapshot: it keeps pointers to the holders and does not follow later changes, so
// build it again after items move or holders go.
ItemHolderIndex::ItemHolderIndex(const INorvastObjectMap* map) {
    if (!map) return;
    // The first holder found keeps the item, as in FindItemHolder: stacks (their inventory before
    // their slots), then fortifications, then bags, each in map order.
    for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack) continue;
        ItemHolder holder;
        holder.stack = stack;
        for (const CNorvastID& item : stack->GetInventory().GetItems())
            Add(item, holder);
        for (int32_t slot = 0; slot < CNorInventoryStack::kEquipmentSlots; ++slot) {
            // Set only after the inventory loop, because the same holder record is reused and
            // inventory items must keep the default slot.
            holder.slot = slot;
            Add(stack->GetEquippedItem(slot), holder);
        }
    }
    for (iterator_omap it(map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        ItemHolder holder;
        holder.fortification = GetFortification(map, *it.GetId());
        if (holder.fortification)
            for (const CNorvastID& item : holder.fortification->GetInventory().GetItems())
                Add(item, holder);
    }
    for (iterator_omap it(map, kIdTypeBag); !it.IsEnd(); it.Next()) {
        ItemHolder holder;
        holder.bag = GetBag(map, *it.GetId());
        if (holder.bag)
            for (const CNorvastID& item : holder.bag->GetInventory().GetItems())
                Add(item, holder);
    }
}

// Inserting leaves an existing entry alone, which is what makes the first holder win: an item
// listed in both a stack and a bag stays with the stack.
void ItemHolderIndex::Add(const CNorvastID& item, const ItemHolder& holder) {
    // An empty slot holds the empty id: it names no item.
    if (!item.IsEmpty()) m_holders.insert({item, holder});
}

// Returns a copy; an item not in the table gives a holder with nothing set, as FindItemHolder
// does.
ItemHolder ItemHolderIndex::Find(const CNorvastID& item) const {
    const auto found = m_holders.find(item);
    return found == m_holders.end() ? ItemHolder() : found->second;
}

// Adds up the sources that are switched on. With all four on, 2 item objects, a merchant with 5 in
// stock, 1 ruin and 1 giving effect make 9.
int CountItemsOfType(const INorvastObjectMap* map, const CNorvastID& itemOrType,
                     const ItemTypeSources& sources) {
    if (!map || itemOrType.IsEmpty()) return 0;
    CNorvastID type = itemOrType;
    if (itemOrType.GetType() == kIdTypeItem) {
        // The id may come from stored data or the editor: an item that is not there is no use.
        const CNorItem* item = GetItem(map, itemOrType);
        if (!item) return 0;
        type = item->GetItemType();
    }
    int64_t sum = 0;
    if (sources.items)
        for (iterator_omap it(map, kIdTypeItem); !it.IsEnd(); it.Next()) {
            const CNorItem* item = GetItem(map, *it.GetId());
            // Counts the item object wherever it lies, even when no holder has it.
            if (item && item->GetItemType() == type) ++sum;
        }
    if (sources.merchants)
        for (iterator_omap it(map, kIdTypeSite); !it.IsEnd(); it.Next()) {
            // Sites can be of other classes than the merchant, so the cast filters them out.
            const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(map->FindObject(*it.GetId()));
            if (!merchant) continue;
            const auto goods = merchant->FindGoods(type);
            // Adds the stock count, not one per merchant.
            if (goods != merchant->SiteGoodsEnd()) sum += goods->count;
        }
    if (sources.ruins)
        for (iterator_omap it(map, kIdTypeRuin); !it.IsEnd(); it.Next()) {
            const CNorRuin* ruin = GetRuin(map, *it.GetId());
            // A ruin names its item by type, so no item object is looked up.
            if (ruin && ruin->GetItem() == type) ++sum;
        }
    if (sources.effects)
        for (iterator_omap it(map, kIdTypeEvent); !it.IsEnd(); it.Next()) {
            const IEventEffects* event = FindEventEffects(map, *it.GetId());
            if (!event) continue;
            for (int32_t i = 0; i < event->GetEffectCount(); ++i) {
                // Other kinds of effect, and a null one, cast to null and are passed over. Two
                // giving effects in one event count twice.
                const auto* give = dynamic_cast<const CNorEffectGiveItem*>(event->GetEffect(i));
                if (give && give->itemType == type) ++sum;
            }
        }
    // Merchants' counts can add up past the int range in a broken scenario.
    return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}
