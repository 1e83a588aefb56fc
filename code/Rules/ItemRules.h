#pragma once
// The item rules: moving items between holders (stacks, fortifications, bags), equipping and
// unequipping the items of a stack's leader, potions, wands and scrolls, and the bags on the map.
// Checks answer a result code (0 = allowed) that the server, the client and the computer players
// share; actions change the scenario only through the visitor wrappers and answer bool.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IItem;
class INorvastObjectMap;

// The result codes of the item checks, grouped by check; the values are part of the contract
// with the client and the computer players.
enum ItemRuleCode : int {
    kItemRuleOk = 0,
    // CheckEquipItem.
    kItemNeedsWeaponArmor = 2, // armour or weapon without L_WEAPON_ARMOR_USE
    kItemNeedsJewelry = 3,
    kItemNeedsBanner = 4,
    kItemNeedsOrb = 5,
    kItemNeedsTalisman = 6,
    kItemNeedsTravelItem = 7,
    kItemLeaderDead = 8,
    kItemNotEquippable = 9,
    kItemAddsNothing = 11,
    // CheckBattleSlotItem.
    kItemBattleSlot = 12,
    // CheckUsePotion.
    kItemNotInHolder = 1, // also CheckUseWandScroll, there also for a unit that is no leader
    kItemPotionFullHp = 3,
    kItemPotionAlive = 5, // a revive potion on a living unit
    kItemNotPotion = 8,
    kItemBoostCarried = 9, // the unit carries the potion's modifier already
    kItemBoostDead = 10,   // a boost or permanent potion on a dead unit
    kItemHealDead = 11,
    // CheckUseWandScroll.
    kItemNotWandScroll = 8,
    kItemDeadScroll = 12, // a dead leader with L_WAND_SCROLL_USE
    kItemDeadWand = 13,
    kItemScrollNoAbility = 14, // a living leader without L_WAND_SCROLL_USE
    kItemWandNoAbility = 15,
    kItemDeadNoAbility = 16,
};

// The item type is one of the four kinds of potion; false for null.
bool IsPotionItem(const IItem* itemType);
// True when the item is not listed in the holder's inventory: a stack (KC) or else a
// fortification; also true when the holder names neither.
bool IsItemNotInHolder(const INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& item);
// The value of an item (IM) or an item type (IG), all parts 0 for one that does not exist.
CCurrency GetItemValue(const INorvastObjectMap* map, const CNorvastID& itemOrType);

// Whether the stack's leader may equip the item in the slot (0..6); with `equip` set the item must
// also add something to the leader. A missing item (or type) answers 9, a missing stack or leader 8.
int CheckEquipItem(const INorvastObjectMap* map, const CNorvastID& item, const CNorvastID& stack,
                   int32_t slot, bool equip);
// The computer players' filter of the two battle slots (2 and 3): only heal and revive potions,
// talismans and orbs go there (12 else); any other slot takes any item. A missing item answers 12.
int CheckBattleSlotItem(const INorvastObjectMap* map, const CNorvastID& item, int32_t slot);
// Whether the unit may drink the potion the holder keeps. A missing unit answers 1.
int CheckUsePotion(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder,
                   const CNorvastID& item);
// Whether the leader may use the wand or scroll the holder keeps. A missing unit answers 1.
int CheckUseWandScroll(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& holder,
                       const CNorvastID& item);

// Moves an item between holders, first emptying every equipment slot of a source stack that holds
// it; the same holder on both sides only unequips. False at the first refusal.
bool MoveItem(INorvastObjectMap* map, const CNorvastID& from, const CNorvastID& to, const CNorvastID& item);
// Moves every item of `from` to `to` (a stack or a fortification; anything else: nothing moves,
// true). False at the first refusal.
bool MoveAllItems(INorvastObjectMap* map, const CNorvastID& from, const CNorvastID& to);
// Equips (or, with `equip` clear, takes into the inventory) an item from the source holder. An
// item the stack wore in the slot goes back to the source, into the slot the new item left when the
// source was a stack wearing it. False when the check refuses or the item cannot be moved.
bool ApplyStackEquipItem(INorvastObjectMap* map, const CNorvastID& source, const CNorvastID& stack,
                         const CNorvastID& item, int32_t slot, bool equip);
// Takes off and puts on again every equipped item of a stack; an item the leader may no longer
// wear stays in the inventory. Nothing for other holders. True.
bool ReEquipAll(INorvastObjectMap* map, const CNorvastID& holder);
// Lowers the stack's MOVE to its leader's movement when it is above it (an item the leader took off
// may have carried the movement). True.
bool ClampStackMoveToLeader(INorvastObjectMap* map, const CNorvastID& stack);
// The unit drinks the potion: CheckUsePotion must answer 0, else false and nothing changes. With
// `destroy` the potion leaves its holder.
bool ApplyStackUsePotion(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit,
                         const CNorvastID& holder, const CNorvastID& item, bool destroy);
// The stack takes every item of a bag on its cell or a neighbouring one; only an emptied bag is
// erased. False when the bag is out of reach or an item cannot be moved.
bool ApplyTakeBag(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& bag);
// Makes sure a bag lies on the cell (the stack's own or a neighbouring one) to drop items into.
// False when the cell is out of reach or no bag can be placed there.
bool PrepareDropBag(INorvastObjectMap* map, const CNorvastID& stack, const CKyPoint& cell);
// Erases the bag when it is empty. True.
bool ApplyCloseBag(INorvastObjectMap* map, const CNorvastID& bag);
