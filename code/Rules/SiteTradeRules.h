#pragma once
// The trade of a stack with the site it stands at: buying items from a merchant and selling items
// to him, buying spells from a mage tower, hiring mercenaries from a camp, and marking the site as
// visited by the stack's owner. Checks answer codes or bool; actions change the scenario only
// through the visitor wrappers and answer bool. Whether the acting player owns the stack or stands
// at the site is the caller's business.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>

class INorvastObjectMap;

// The result codes of CheckItemGold and CheckBuySpell.
enum SiteTradeCode : int {
    kSiteTradeOk = 0,
    kSiteSpellKnown = 1,     // the player knows the spell already
    kSiteSpellCannotPay = 2, // the BANK cannot pay BUY_C
    kSiteNotMageTower = 3,
    kSiteSpellNotOffered = 4,
    kSiteItemGoldShort = 10, // the BANK's gold is below the item's gold value
};

// The stack's leader is alive and no illusion.
bool CanVisitSite(const INorvastObjectMap* map, const CNorvastID& stack);
// The site is a merchant offering the item type, and the stack's owner can pay its value.
bool CanBuyItem(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                const CNorvastID& itemType);
// The merchant takes the item: always a valuable, never a special item, any other one when he buys
// its category and would take the type among his goods. The stack is not read.
bool CanSellItem(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                 const CNorvastID& item);
// What a merchant pays for the item: every part of its value taken at SELL_RATIO percent,
// truncated, within 0..9999.
CCurrency GetSellPrice(const INorvastObjectMap* map, const CNorvastID& item);
// 10 when the player's gold is below the gold of the item's value (also for a missing player or
// item), else 0.
int CheckItemGold(const INorvastObjectMap* map, const CNorvastID& itemOrType, const CNorvastID& player);
// Whether the player may buy the spell at the mage tower: 3, 4, 2, 1 in this order, else 0. A
// missing player cannot pay (2).
int CheckBuySpell(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                  const CNorvastID& spell);
// The site is a mercenary camp offering the unit type, and the stack's owner can pay its ENROLL_C.
bool CheckBuyMercenary(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                       const CNorvastID& unitType);

// The stack's owner joins the site's visitors (once). False when the stack may not visit.
bool ApplySiteVisit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack);
// Buys one piece of the item type into the stack's inventory (equipped in `slot` unless it is -1);
// the new item takes the identifier the map gives next to items.
bool ApplySiteBuyItem(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                      const CNorvastID& itemType, int32_t slot);
// Sells an item the stack carries: it leaves the game, and the owner is paid GetSellPrice. False,
// unpaid, when the stack does not list the item or it cannot be destroyed.
bool ApplySiteSellItem(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                       const CNorvastID& item);
// Buys a spell at a mage tower; the spell is known from the player's last research turn on.
bool ApplySiteBuySpell(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                       const CNorvastID& spell);
// Hires a mercenary into the stack's group at `position`; false, nothing paid, when the group
// cannot take it there.
bool ApplySiteBuyUnit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& stack,
                      const CNorvastID& unitType, int32_t position);
