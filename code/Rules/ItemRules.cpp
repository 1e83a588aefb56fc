/*
 * Decides whether items may be equipped, drunk or used and carries out the resulting moves between
 * stacks, fortifications and bags. The check functions change nothing and return the code of the
 * first rule that fails, or kItemRuleOk. The apply functions run the matching check where there is
 * one, then act through visitors inside RunAsOneChange. MoveItem is the shared step under
 * equipping, taking a bag and emptying a holder: it takes an item off before handing it over.
 * After an equip, ReEquipAll and ClampStackMoveToLeader bring equipment and movement back in line
 * with the leader.
 */
#include "Rules/ItemRules.h"

#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CellAdjacency.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitVisitors.h"

namespace {

// Null both for an id that names no item and for an item whose type is not found, so one test at
// the caller covers both.
const IItem* ItemRulesTypeOf(const INorvastObjectMap* map, const CNorvastID& item) {
    const CNorItem* object = GetItem(map, item);
    return object ? FindItemType(object->GetItemType()) : nullptr;
}

// The leader view of the stack's leader unit; null when there is none.
const IUsStackLeader* ItemRulesLeaderOf(const INorvastObjectMap* map, const CNorStack* stack) {
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    return leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
}

// A missing leader counts as one without the ability.
bool ItemRulesHasAbility(const IUsStackLeader* leader, const LLeaderAbility& ability) {
    return leader && leader->HasAbility(ability);
}

// The code a leader without the category's ability gets; 0 for categories that need none.
int ItemRulesAbilityCode(const IUsStackLeader* leader, const LItemCategory& category) {
    // Armour and weapons share one ability and one code. A category without a row, such as a
    // potion or a scroll, falls through the loop and needs no ability.
    struct Need {
        const LItemCategory* category;
        const LLeaderAbility* ability;
        int code;
    };
    const Need needs[] = {
        {&LItemCategory::L_ARMOR, &LLeaderAbility::L_WEAPON_ARMOR_USE, kItemNeedsWeaponArmor},
        {&LItemCategory::L_WEAPON, &LLeaderAbility::L_WEAPON_ARMOR_USE, kItemNeedsWeaponArmor},
        {&LItemCategory::L_JEWEL, &LLeaderAbility::L_JEWELRY_USE, kItemNeedsJewelry},
        {&LItemCategory::L_BANNER, &LLeaderAbility::L_BANNER_USE, kItemNeedsBanner},
        {&LItemCategory::L_ORB, &LLeaderAbility::L_ORB_USE, kItemNeedsOrb},
        {&LItemCategory::L_TALISMAN, &LLeaderAbility::L_TALISMAN_USE, kItemNeedsTalisman},
        {&LItemCategory::L_TRAVEL_ITEM, &LLeaderAbility::L_TRAVEL_ITEM_USE, kItemNeedsTravelItem},
    };
    for (const Need& need : needs)
        if (category == *need.category && !ItemRulesHasAbility(leader, *need.ability)) return need.code;
    return kItemRuleOk;
}

// Callers treat an id of any other type as a possible fortification or bag, so this test decides
// which lookup they use.
bool ItemRulesIsStack(const CNorvastID& id) {
    return id.GetType() == kIdTypeStack;
}

} // namespace

// Null answers false, and CheckUsePotion relies on that: it passes its lookup result in untested
// and reads the category afterwards.
bool IsPotionItem(const IItem* itemType) {
    if (!itemType) return false;
    const LItemCategory& category = itemType->GetCategory();
    return category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_HEAL ||
           category == LItemCategory::L_POTION_REVIVE || category == LItemCategory::L_POTION_PERMANENT;
}

// Answers in the negative, so everything doubtful counts as not held: an empty item id, a holder
// that does not exist, or one that is neither stack nor fortification.
bool IsItemNotInHolder(const INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& item) {
    const CNorInventory* inventory = nullptr;
    if (ItemRulesIsStack(holder)) {
        if (const CNorStack* stack = GetStack(map, holder)) inventory = &stack->GetInventory();
    } else if (const CFortification* fortification = GetFortification(map, holder)) {
        inventory = &fortification->GetInventory();
    }
    return !inventory || item.IsEmpty() || inventory->FindItem(item) < 0;
}

CCurrency GetItemValue(const INorvastObjectMap* map, const CNorvastID& itemOrType) {
    return ComputeItemValue(map, itemOrType);
}

int CheckEquipItem(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack,
                   int32_t slot, bool equip) {
    const IItem* type = ItemRulesTypeOf(map, item);
    // Potions are let through besides real equipment because they can be carried in a slot.
    if (!type || (!QueryIItemExEquipment(type) && !IsPotionItem(type))) return kItemNotEquippable;
    const CNorStack* object = GetStack(map, stack);
    const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
    // A missing stack, a missing leader and a dead leader all give the same code.
    if (!leader || !leader->IsAlive()) return kItemLeaderDead;
    // Relies on kItemRuleOk being 0: any other code ends the check here.
    if (const int code = ItemRulesAbilityCode(ItemRulesLeaderOf(map, object), type->GetCategory()))
        return code;
    const CNorItem* itemObject = GetItem(map, item);
    // Asked only when putting the item on. The item object cannot be null here, since its type was
    // found through it above.
    if (equip && !object->ItemAddsToLeader(map, itemObject->GetItemType())) return kItemAddsNothing;
    if (!object->CanEquipItem(map, item, slot, equip)) return kItemNotEquippable;
    return kItemRuleOk;
}

int CheckBattleSlotItem(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot) {
    const IItem* type = ItemRulesTypeOf(map, item);
    // An item without a known type is refused for every slot, even outside the two battle slots.
    if (!type) return kItemBattleSlot;
    if (slot != CNorStack::kSlotBattle1 && slot != CNorStack::kSlotBattle2) return kItemRuleOk;
    const LItemCategory& category = type->GetCategory();
    // Boost and permanent potions are missing from this list, so they fit other slots but not a
    // battle slot.
    const bool battleItem = category == LItemCategory::L_POTION_HEAL ||
                            category == LItemCategory::L_POTION_REVIVE ||
                            category == LItemCategory::L_TALISMAN || category == LItemCategory::L_ORB;
    return battleItem ? kItemRuleOk : kItemBattleSlot;
}

int CheckUsePotion(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder,
                   const CNorvastID& item) {
    const CNorUnit* target = GetUnit(map, unit);
    // The unit is only looked up, not matched with the holder; it is the item that must lie in the
    // holder's inventory.
    if (!target || IsItemNotInHolder(map, holder, item)) return kItemNotInHolder;
    const IItem* type = ItemRulesTypeOf(map, item);
    if (!IsPotionItem(type)) return kItemNotPotion;
    const LItemCategory& category = type->GetCategory();
    if (category == LItemCategory::L_POTION_BOOST || category == LItemCategory::L_POTION_PERMANENT) {
        const IItemExPotionBoost* boost = QueryIItemExPotionBoost(type);
        // Refuses a second dose while the living unit still has the potion's modifier. A dead unit
        // skips this and gets the dead code below.
        if (target->IsAlive() && boost && target->HasModifier(boost->GetModifierId()))
            return kItemBoostCarried;
        if (!target->IsAlive()) return kItemBoostDead;
    } else if (category == LItemCategory::L_POTION_HEAL) {
        if (!target->IsAlive()) return kItemHealDead;
        // Any missing hit point is enough: 59 of 60 passes, 60 of 60 is refused.
        if (target->GetHitPoints() >= target->GetHitPointMax()) return kItemPotionFullHp;
    } else if (category == LItemCategory::L_POTION_REVIVE) {
        if (target->IsAlive()) return kItemPotionAlive;
    }
    return kItemRuleOk;
}

int CheckUseWandScroll(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder,
                       const CNorvastID& item) {
    const CNorUnit* target = GetUnit(map, unit);
    if (!target || IsItemNotInHolder(map, holder, item)) return kItemNotInHolder;
    const IItem* type = ItemRulesTypeOf(map, item);
    const bool wand = type && type->GetCategory() == LItemCategory::L_WAND;
    const bool scroll = type && type->GetCategory() == LItemCategory::L_SCROLL;
    if (!wand && !scroll) return kItemNotWandScroll;
    const IUsStackLeader* leader = QueryIUsStackLeader(target->GetType());
    // A unit that is no stack leader gets the same code as an item the holder lacks.
    if (!leader) return kItemNotInHolder;
    const bool able = leader->HasAbility(LLeaderAbility::L_WAND_SCROLL_USE);
    if (target->IsAlive()) {
        if (!able) return wand ? kItemWandNoAbility : kItemScrollNoAbility;
        return kItemRuleOk;
    }
    // Every path for a dead leader is a refusal; the code only tells whether the ability is
    // missing too or which kind of item was tried.
    if (!able) return kItemDeadNoAbility;
    return wand ? kItemDeadWand : kItemDeadScroll;
}

bool MoveItem(INorvastObjectMap* map, const CNorvastID& from, const CNorvastID& to, const CNorvastID& item) {
    return RunAsOneChange(map, [&] {
        if (ItemRulesIsStack(from)) {
            // An item still worn must come off before it changes hands. The stack is looked up
            // anew for each slot because taking an item off changes it.
            for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
                const CNorStack* stack = GetStack(map, from);
                if (stack && !item.IsEmpty() && stack->GetEquippedItem(slot) == item &&
                    !VisitorUnEquipItem(from, slot, map, kVisitorApply))
                    return false;
            }
        }
        // With the same holder on both sides the call amounts to taking the item off;
        // ApplyStackEquipItem uses this to move an item between slots of one stack.
        if (from != to && !VisitorExchangeItem(from, to, item, map, kVisitorApply)) return false;
        return true;
    });
}

bool MoveAllItems(INorvastObjectMap* map, const CNorvastID& from, const CNorvastID& to) {
    return RunAsOneChange(map, [&] {
        // An unknown destination or source counts as nothing to do and answers true.
        if (!GetStack(map, to) && !GetFortification(map, to)) return true;
        const CNorInventory* inventory = GetInventoryOf(from, map);
        if (!inventory) return true;
        const int32_t count = inventory->GetItemCount();
        // Takes the item at index 0 each time, since the rest move up: from A, B, C it takes A,
        // then B, then C. The count is fixed beforehand, so the loop ends even when source and
        // destination are the same.
        for (int32_t moved = 0; moved < count; ++moved) {
            // The inventory may have been fetched anew for change: look it up each time.
            const CNorInventory* now = GetInventoryOf(from, map);
            const CNorvastID* first = now ? now->GetItem(0) : nullptr;
            if (!first) return false;
            const CNorvastID item = *first;
            if (!MoveItem(map, from, to, item)) return false;
        }
        return true;
    });
}

bool ApplyStackEquipItem(INorvastObjectMap* map, const CNorvastID& source, const CNorvastID& stack,
                         const CNorvastID& item, int32_t slot, bool equip) {
    return RunAsOneChange(map, [&] {
        if (CheckEquipItem(map, item, stack, slot, equip) != kItemRuleOk) return false;
        // Remembers where the source stack wore the item, so that the displaced one can go into
        // that slot. It must be read before MoveItem takes the item off; -1 means it was not worn.
        int32_t oldSlot = -1;
        if (const CNorStack* from = ItemRulesIsStack(source) ? GetStack(map, source) : nullptr)
            for (int32_t at = 0; at < CNorStack::kSlotCount && oldSlot < 0; ++at)
                if (from->GetEquippedItem(at) == item) oldSlot = at;
        // The stack exists: CheckEquipItem has already found its living leader.
        const CNorvastID previous = GetStack(map, stack)->GetEquippedItem(slot);
        if (!previous.IsEmpty() && !VisitorUnEquipItem(stack, slot, map, kVisitorApply)) return false;
        if (!MoveItem(map, source, stack, item)) {
            // The displaced item stays where it was rather than going to a holder that kept the new one.
            if (!previous.IsEmpty() && VisitorEquipItem(stack, previous, slot, map, kVisitorCheck))
                VisitorEquipItem(stack, previous, slot, map, kVisitorApply);
            return false;
        }
        if (equip) {
            VisitorEquipItem(stack, item, slot, map, kVisitorApply);
            // The displaced item goes back to the source in exchange. Within one stack this swaps
            // slots: with X worn in slot 2 and Y in slot 0, equipping X in 0 puts Y in 2 if the
            // check allows it there.
            if (!previous.IsEmpty() && MoveItem(map, stack, source, previous) && oldSlot >= 0 &&
                VisitorEquipItem(source, previous, oldSlot, map, kVisitorCheck))
                VisitorEquipItem(source, previous, oldSlot, map, kVisitorApply);
        }
        // Both holders are gone over because the exchange may have changed what each leader can
        // wear; for a fortification ReEquipAll does nothing.
        ReEquipAll(map, stack);
        ReEquipAll(map, source);
        ClampStackMoveToLeader(map, stack);
        if (source != stack && ItemRulesIsStack(source)) ClampStackMoveToLeader(map, source);
        return true;
    });
}

bool ReEquipAll(INorvastObjectMap* map, const CNorvastID& holder) {
    return RunAsOneChange(map, [&] {
        if (!ItemRulesIsStack(holder) || !GetStack(map, holder)) return true;
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
            const CNorStack* stack = GetStack(map, holder);
            const CNorvastID item = stack ? stack->GetEquippedItem(slot) : CNorvastID();
            if (item.IsEmpty()) continue;
            // Each item comes off and goes on again only if the check still passes, so one that is
            // no longer allowed stays in the inventory unworn. Slots are settled in ascending
            // order.
            VisitorUnEquipItem(holder, slot, map, kVisitorApply);
            if (VisitorEquipItem(holder, item, slot, map, kVisitorCheck))
                VisitorEquipItem(holder, item, slot, map, kVisitorApply);
        }
        return true;
    });
}

bool ClampStackMoveToLeader(INorvastObjectMap* map, const CNorvastID& stack) {
    return RunAsOneChange(map, [&] {
        const CNorStack* object = GetStack(map, stack);
        if (!object) return true;
        const int32_t movement = object->GetLeaderValue(map);
        // The visitor is given the excess, not the new value: with 25 moves left and a leader
        // value of 20 it gets 5. Movement at or below the leader's value is left alone, so a
        // better leader adds nothing here.
        if (object->GetMove() > movement)
            VisitorChangeStackMoveAllowance(stack, object->GetMove() - movement, map, kVisitorApply);
        return true;
    });
}

bool ApplyStackUsePotion(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit,
                         const CNorvastID& holder, const CNorvastID& item, bool destroy) {
    return RunAsOneChange(map, [&] {
        if (CheckUsePotion(map, unit, holder, item) != kItemRuleOk) return false;
        const CNorItem* object = GetItem(map, item);
        const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
        const CScenarioInfo* info = GetScenarioInfo(map);
        if (!type || !info) return false;
        // A potion that cannot leave its holder is not drunk.
        if (destroy && !VisitorDestroyItem(holder, item, map, kVisitorCheck)) return false;
        const LItemCategory& category = type->GetCategory();
        const IItemExPotionBoost* boost = QueryIItemExPotionBoost(type);
        const IItemExPotionHeal* heal = QueryIItemExPotionHeal(type);
        bool applied = false;
        if (category == LItemCategory::L_POTION_BOOST && boost) {
            // The boost is given the turn after the current one: drunk on turn 7, it is passed 8.
            applied = VisitorAddSpellEffect(unit, object->GetItemType(), player, boost->GetModifierId(),
                                            info->GetCurrentTurn().Get() + 1, map, kVisitorApply);
        } else if (category == LItemCategory::L_POTION_HEAL && heal) {
            applied = VisitorChangeUnitHP(unit, heal->GetHitPoints(), map, kVisitorApply);
        } else if (category == LItemCategory::L_POTION_REVIVE) {
            applied = VisitorReviveUnit(unit, map, kVisitorApply);
        } else if (category == LItemCategory::L_POTION_PERMANENT && boost) {
            const CNorUnit* target = GetUnit(map, unit);
            // The unit keeps the modifier for good; there is no visitor for it, so it is asked first.
            applied = target && target->CanAddModifier(boost->GetModifierId()) &&
                      AddModifierToUnit(map, unit, boost->GetModifierId());
        }
        // Covers a visitor that refused and a type without the boost or heal data its category
        // needs. The potion is used up only after this point, so a failed effect does not cost it.
        if (!applied) return false;
        return !destroy || VisitorDestroyItem(holder, item, map, kVisitorApply);
    });
}

bool ApplyTakeBag(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& bag) {
    return RunAsOneChange(map, [&] {
        const CNorBag* object = GetBag(map, bag);
        if (!object || !GetStack(map, stack)) return false;
        if (!IsAdjacentCell(GetStackPosition(map, stack), object->GetPosition())) return false;
        // A copy, because each move takes an item out of the bag's own inventory while the loop
        // runs. Items are handed over from last to first.
        const KyVector<CNorvastID> items = object->GetInventory().GetItems();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (!MoveItem(map, bag, stack, *it)) return false;
        // The erase would destroy whatever the bag still held.
        const CNorBag* emptied = GetBag(map, bag);
        if (!emptied || emptied->GetInventory().GetItemCount() != 0) return false;
        return VisitorEraseBag(bag, map, kVisitorApply);
    });
}

bool PrepareDropBag(INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell) {
    return RunAsOneChange(map, [&] {
        const CNorStack* object = GetStack(map, stack);
        if (!object) return false;
        // The cell comes from a client's request and may lie anywhere.
        if (!IsAdjacentCell(object->GetPosition(), cell)) return false;
        const CNorvastPlan* plan = GetNorvastPlan(map);
        if (!plan) return false;
        // A bag already lying in the cell is used as it is. No item is moved here, only the place
        // to drop into is made ready.
        if (!plan->GetObjectAt(cell, kIdTypeBag).IsEmpty()) return true;
        return VisitorCreateBag(cell, 0, map, kVisitorApply);
    });
}

bool ApplyCloseBag(INorvastObjectMap* map, const CNorvastID& bag) {
    return RunAsOneChange(map, [&] {
        const CNorBag* object = GetBag(map, bag);
        // A bag that still holds something is left in place, and a missing bag is no failure: the
        // answer is true in every case.
        if (object && object->GetInventory().GetItemCount() == 0) VisitorEraseBag(bag, map, kVisitorApply);
        return true;
    });
}
