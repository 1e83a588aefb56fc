/*
 * Tests and carries out the trades of a stack at merchants, mage towers and mercenary camps, and
 * records site visits. The Apply functions run as one change batch, repeat the matching test on
 * the map as it is now, and then move goods, items, spells or units and the owner's money through
 * visitors. The bank visitor takes the whole new bank, not a difference, so the bank is read from
 * the player and the price added or subtracted before the call. Pointers to players and stacks are
 * fetched again after visitors have run, while ids are kept as copies.
 */
#include "Rules/SiteTradeRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TStrategicSpell.h"
#include "KyBase/KySet.h"
#include "Rules/ItemRules.h"
#include "Rules/SpellQueries.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <cstdint>

namespace {

// Null both when the stack is missing and when its owner's id names no player, so callers test one
// pointer for the two cases.
const CNorPlayer* SiteTradeOwnerOf(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    return object ? GetPlayer(map, object->GetOwner()) : nullptr;
}

// The cast answers null for a missing site and for a site of another class alike; the callers
// treat both as a site that does not offer this trade.
template <class Kind>
const Kind* SiteTradeSiteOf(const INorvastObjectMap* map, const CNorvastID& site) {
    return dynamic_cast<const Kind*>(GetSite(map, site));
}

// Works on a copy and does not test whether the bank covers the cost, so the caller must have
// asked IsLess first.
CCurrency SiteTradeAfterCost(const CCurrency& bank, const CCurrency& cost) {
    CCurrency rest = bank;
    rest -= cost;
    return rest;
}

} // namespace

bool CanVisitSite(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    const CNorUnit* leader = object ? GetUnit(map, object->GetLeader()) : nullptr;
    // A leader is found only through the stack, so a leader that is not null means the stack is
    // not null either.
    return leader && leader->IsAlive() && !object->IsLeaderIllusion(map);
}

bool CanBuyItem(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                const CNorvastID& itemType) {
    const CNorSiteMerchant* merchant = SiteTradeSiteOf<CNorSiteMerchant>(map, site);
    const CNorPlayer* owner = SiteTradeOwnerOf(map, stack);
    if (!merchant || !owner || !FindItemType(itemType)) return false;
    const auto goods = merchant->FindGoods(itemType);
    // An entry may remain among the goods with a count of 0; it then counts as not offered.
    if (goods == merchant->SiteGoodsEnd() || goods->count < 1) return false;
    // The whole value is compared, each kind of currency in it, unlike CheckItemGold, which looks
    // at the gold alone.
    return !owner->GetBank().IsLess(GetItemValue(map, itemType));
}

bool CanSellItem(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID&,
                 const CNorvastID& item) {
    const CNorSiteMerchant* merchant = SiteTradeSiteOf<CNorSiteMerchant>(map, site);
    const CNorItem* object = GetItem(map, item);
    const IItem* type = object ? FindItemType(object->GetItemType()) : nullptr;
    if (!merchant || !type) return false;
    const LItemCategory& category = type->GetCategory();
    // Valuables are accepted before the buy switches and the visitor are asked, so a merchant with
    // all his switches off still takes them.
    if (category == LItemCategory::L_VALUABLE) return true;
    if (category == LItemCategory::L_SPECIAL) return false;
    // The merchant's buy switches decide; the add-goods visitor only knows which types a merchant
    // can hold at all.
    return merchant->Buys(category) &&
           CheckScenarioVisitor<CVisitorMerchantAddItem>(map, site, object->GetItemType(), 1);
}

CCurrency GetSellPrice(const INorvastObjectMap* map, const CNorvastID& item) {
    const CCurrency value = GetItemValue(map, item);
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    // Without the rule variables the ratio is 0 and the price comes out as nothing in each part.
    const int64_t ratio = variables ? variables->SellRatio().Get() : 0;
    CCurrency price("G0000:R0000:Y0000:E0000:W0000");
    for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part) {
        // Multiplied in 64 bits before dividing, which keeps the product from overflowing and the
        // fraction until the end: a part of 55 at a ratio of 50 is 2750 / 100, paid as 27.
        const int64_t paid = static_cast<int64_t>(value.Get(part)) * ratio / 100;
        price.Set(part, static_cast<int>(paid < 0 ? 0 : paid > CCurrency::kMax ? CCurrency::kMax : paid));
    }
    return price;
}

int CheckItemGold(const INorvastObjectMap* map, const CNorvastID& itemOrType, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    // The id may name an item in the scenario or an item type; its kind decides where existence is
    // looked up, and GetItemValue below takes either.
    const bool exists = itemOrType.GetType() == kIdTypeItem ? GetItem(map, itemOrType) != nullptr
                                                            : FindItemType(itemOrType) != nullptr;
    if (!object || !exists) return kSiteItemGoldShort;
    const CCurrency value = GetItemValue(map, itemOrType);
    return object->GetBank().Get(CCurrency::kGold) < value.Get(CCurrency::kGold) ? kSiteItemGoldShort
                                                                                 : kSiteTradeOk;
}

int CheckBuySpell(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                  const CNorvastID& spell) {
    const CNorSiteMage* tower = SiteTradeSiteOf<CNorSiteMage>(map, site);
    if (!tower) return kSiteNotMageTower;
    const TStrategicSpell* record = FindStrategicSpell(spell);
    if (!record || tower->FindSpell(spell) == tower->SiteGoodsEnd()) return kSiteSpellNotOffered;
    const CNorPlayer* buyer = GetPlayer(map, player);
    if (!buyer || buyer->GetBank().IsLess(record->GetBuyCost())) return kSiteSpellCannotPay;
    // The tower is known to offer the spell by now, so its absence from the unknown ones means
    // that the player knows it. The set also stays empty when the player has no known-spells
    // record, and the answer is then kSiteSpellKnown as well.
    KySet<CNorvastID> unknown;
    CollectUnknownMageSpells(map, site, player, unknown);
    return unknown.find(spell) == unknown.end() ? kSiteSpellKnown : kSiteTradeOk;
}

bool CheckBuyMercenary(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                       const CNorvastID& unitType) {
    const CNorSiteMercs* camp = SiteTradeSiteOf<CNorSiteMercs>(map, site);
    const CNorPlayer* owner = SiteTradeOwnerOf(map, stack);
    // The price is the enroll cost of the unit type, so a type without a soldier view has no price
    // and is refused.
    const IUsSoldier* type = QueryIUsSoldier(FindGlobalUnitType(unitType));
    if (!camp || !owner || !type || camp->FindMerc(unitType) == camp->SiteGoodsEnd()) return false;
    return !owner->GetBank().IsLess(type->GetEnrollCost());
}

bool ApplySiteVisit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack) {
    return RunAsOneChange(map, [&] {
        const CNorSite* object = GetSite(map, site);
        if (!object || !CanVisitSite(map, stack)) return false;
        const CNorvastID owner = GetStack(map, stack)->GetOwner();
        // A repeated visit succeeds without a second entry for the owner.
        if (object->HasVisiter(owner)) return true;
        return VisitorSiteAddVisiter(site, owner, map, kVisitorApply);
    });
}

bool ApplySiteBuyItem(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                      const CNorvastID& itemType, int32_t slot) {
    return RunAsOneChange(map, [&] {
        if (!CanBuyItem(map, site, stack, itemType)) return false;
        // Asked in check mode before the merchant's goods shrink, so a stack that cannot take the
        // item costs him nothing.
        if (!VisitorCreateItem(stack, itemType, map, kVisitorCheck)) return false;
        if (!VisitorMerchantDelItem(site, itemType, map, kVisitorApply)) return false;
        // The creation below takes this id, and it is the only handle on the new item for
        // equipping it. No other item may be created between the two calls.
        const CNorvastID item = map->GetNextId(kIdTypeItem);
        if (!VisitorCreateItem(stack, itemType, map, kVisitorApply)) return false;
        // The answer is not looked at: an item that cannot go into the slot is still bought and
        // paid for.
        if (slot != -1) VisitorEquipItem(stack, item, slot, map, kVisitorApply);
        const CNorPlayer* owner = SiteTradeOwnerOf(map, stack);
        if (!owner) return false;
        // Paid last, from the bank read after the other steps: with 300 gold and an item worth
        // 120, the visitor is given 180.
        return VisitorChangePlayerBank(owner->GetId(),
                                       SiteTradeAfterCost(owner->GetBank(), GetItemValue(map, itemType)), map,
                                       kVisitorApply);
    });
}

bool ApplySiteSellItem(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                       const CNorvastID& item) {
    return RunAsOneChange(map, [&] {
        if (!CanSellItem(map, site, stack, item)) return false;
        const CNorStack* seller = GetStack(map, stack);
        const CNorPlayer* owner = SiteTradeOwnerOf(map, stack);
        // CanSellItem does not read the stack, so possession is tested here; FindItem answers a
        // negative index for an item the stack does not list.
        if (!seller || !owner || seller->GetInventory().FindItem(item) < 0) return false;
        const CNorvastID ownerId = owner->GetId();
        // The price is worked out while the item exists, since its value can no longer be read
        // through its id once it is destroyed.
        const CCurrency price = GetSellPrice(map, item);
        // The item is taken out of any slot that holds it before it is destroyed, so no slot keeps
        // the id of an item that is gone. The stack is looked up anew for each slot because
        // unequipping changes it.
        for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot) {
            const CNorStack* now = GetStack(map, stack);
            if (now && now->GetEquippedItem(slot) == item)
                VisitorUnEquipItem(stack, slot, map, kVisitorApply);
        }
        if (!VisitorDestroyItem(stack, item, map, kVisitorApply)) return false;
        const CNorPlayer* paid = GetPlayer(map, ownerId);
        if (!paid) return false;
        CCurrency bank = paid->GetBank();
        bank += price;
        return VisitorChangePlayerBank(ownerId, bank, map, kVisitorApply);
    });
}

bool ApplySiteBuySpell(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                       const CNorvastID& spell) {
    return RunAsOneChange(map, [&] {
        if (CheckBuySpell(map, site, player, spell) != kSiteTradeOk) return false;
        // Neither pointer is tested, because CheckBuySpell answers kSiteTradeOk only when both the
        // buyer and the spell record exist.
        const CNorPlayer* buyer = GetPlayer(map, player);
        const TStrategicSpell* record = FindStrategicSpell(spell);
        if (!VisitorMageDelSpell(site, spell, map, kVisitorApply)) return false;
        if (!VisitorPlayerAddKnownSpell(player, spell, buyer->GetResearchTurn().Get(), map, kVisitorApply))
            return false;
        // The buyer is fetched again after the spell was added, so the payment starts from the
        // current bank.
        buyer = GetPlayer(map, player);
        return buyer &&
               VisitorChangePlayerBank(player, SiteTradeAfterCost(buyer->GetBank(), record->GetBuyCost()),
                                       map, kVisitorApply);
    });
}

bool ApplySiteBuyUnit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                      const CNorvastID& unitType, int32_t position) {
    return RunAsOneChange(map, [&] {
        if (!CheckBuyMercenary(map, site, stack, unitType)) return false;
        const CScenarioInfo* info = GetScenarioInfo(map);
        if (!info) return false;
        const int32_t turn = info->GetCurrentTurn().Get();
        // The group must take the unit before anything is paid or taken off the camp.
        if (!VisitorAddUnitToGroup(unitType, stack, position, turn, false, map, kVisitorCheck)) return false;
        // CheckBuyMercenary has passed, so the owner, the unit type and the camp used below exist.
        const CNorPlayer* owner = SiteTradeOwnerOf(map, stack);
        const CNorvastID ownerId = owner->GetId();
        if (!VisitorChangePlayerBank(
                ownerId,
                SiteTradeAfterCost(owner->GetBank(),
                                   QueryIUsSoldier(FindGlobalUnitType(unitType))->GetEnrollCost()),
                map, kVisitorApply))
            return false;
        const CNorSiteMercs* camp = SiteTradeSiteOf<CNorSiteMercs>(map, site);
        const auto entry = camp->FindMerc(unitType);
        // Only an entry marked unique leaves the camp; any other stays on offer and can be hired
        // again.
        if (entry != camp->SiteGoodsEnd() && entry->unique)
            VisitorMercDelUnit(site, unitType, map, kVisitorApply);
        // The arguments match the check above, position and turn included; changing one call means
        // changing the other.
        return VisitorAddUnitToGroup(unitType, stack, position, turn, false, map, kVisitorApply);
    });
}
