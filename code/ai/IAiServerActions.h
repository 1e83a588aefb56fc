#pragma once
// The server's actions as the computer players use them. The server's own action door implements
// it over its logic, so the computer players act exactly as the players' requests do, and this
// library needs nothing of the server.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CRoutePoint.h"

#include <cstdint>

// One record of the experience bonus: the unit of a stack or a fortification's garrison and the
// experience it gets.
struct AiXpRecord {
    CNorvastID holder;
    CNorvastID unit;
    int32_t amount = 0;
};

class IAiServerActions {
public:
    virtual ~IAiServerActions() = default;
    // "EndTurn" for the player.
    virtual bool EndTurn(const CNorvastID& player) = 0;
    // "AiCheatResource": the player's treasury becomes `bank`.
    virtual bool AiCheatResource(const CNorvastID& player, const CCurrency& bank) = 0;
    // "AiCheatUnitXP".
    virtual bool AiCheatUnitXP(const KyVector<AiXpRecord>& records) = 0;
    // "AcceptTrade": `player` answers the proposer's offer of `offered` (held by `holder`) for `gold`.
    virtual bool AcceptTrade(const CNorvastID& player, const CNorvastID& proposer, const CNorvastID& offered,
                             const CNorvastID& holder, int32_t gold, bool accept) = 0;
    // "AcceptAlliance": `player` answers the proposer.
    virtual bool AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) = 0;
    // "Chat": one line from `player` to `to`.
    virtual bool Chat(const CNorvastID& player, const CNorvastID& to, const char* text) = 0;

    // The strategic layer's acts.
    // "StackReorder": the rules reorder the garrison of the player's fortification.
    virtual bool StackReorder(const CNorvastID& player, const CNorvastID& fortification) = 0;
    // "StackReviveUnit" and "StackHealUnit": a unit of the group of `holder` (a stack or a
    // fortification).
    virtual bool StackReviveUnit(const CNorvastID& player, const CNorvastID& holder,
                                 const CNorvastID& unit) = 0;
    virtual bool StackHealUnit(const CNorvastID& player, const CNorvastID& holder,
                               const CNorvastID& unit) = 0;
    // "StackUpgLeaders": each stack's leader takes the upgrade.
    virtual bool StackUpgLeaders(const CNorvastID& player,
                                 const KyVector<CLeaderUpgradeChoice>& upgrades) = 0;
    // "StackEnrollLeader": a new stack led by the type inside the fortification, its leader named,
    // its AI order set (with an empty target).
    virtual bool StackEnrollLeader(const CNorvastID& player, const CNorvastID& leaderType, const char* name,
                                   const CNorvastID& fortification, const LOrderCategory& order) = 0;
    // "StackEnrollUnit": a unit of the type hired into the stack's group, or without a stack into
    // the fortification's garrison, at the place.
    virtual bool StackEnrollUnit(const CNorvastID& player, const CNorvastID& unitType,
                                 const CNorvastID& stack, const CNorvastID& fortification, int32_t place) = 0;
    // "CapitalBuildStruct": a free building costs nothing and ignores the once-per-turn limit.
    virtual bool CapitalBuildStruct(const CNorvastID& player, const CNorvastID& building, bool free) = 0;
    // "SpellResearch".
    virtual bool SpellResearch(const CNorvastID& player, const CNorvastID& spell) = 0;
    // "BreakAlliance", "ProposeAlliance": with the other player.
    virtual bool BreakAlliance(const CNorvastID& player, const CNorvastID& other) = 0;
    virtual bool ProposeAlliance(const CNorvastID& player, const CNorvastID& other) = 0;
    // "ProposeTrade": `offered` (an item held by `holder`, or a spell) to the other player for `price`.
    virtual bool ProposeTrade(const CNorvastID& player, const CNorvastID& other, const CNorvastID& offered,
                              const CNorvastID& holder, int32_t price) = 0;
    // "GiveResource": gold to the other player.
    virtual bool GiveResource(const CNorvastID& player, const CNorvastID& other, int32_t gold) = 0;
    // "VillageGrow".
    virtual bool VillageGrow(const CNorvastID& player, const CNorvastID& village) = 0;

    // The tactical layer's acts.
    // "StackMove": the stack walks the route from `start` and stops at `stop`.
    virtual bool StackMove(const CNorvastID& player, const KyVector<CRoutePoint>& route, const CNorvastID& stack,
                           const CKyPoint& start, const CKyPoint& stop) = 0;
    // "StackEmptyMoveAllowance": the stack has no movement left this turn.
    virtual bool StackEmptyMoveAllowance(const CNorvastID& stack) = 0;
    // "StackChangeOrder": with `aiOrder` the AI order and its target (refused unless the stack's order
    // is L_NORMAL), else the order and its target, the AI order going back to L_NORMAL.
    virtual bool StackChangeOrder(const CNorvastID& stack, bool aiOrder, const LOrderCategory& order,
                                  const CNorvastID& target) = 0;
    // "NobleAction": the thief takes the offered action against the target; `object` is the item,
    // spell or item type it takes, when the action needs one.
    virtual bool NobleAction(const CNorvastID& player, const LNobleActionCat& action, const CNorvastID& stack,
                             const CNorvastID& target, const CNorvastID& object) = 0;
    // "NobleActionCancel": the thief declines the offer.
    virtual bool NobleActionCancel(const CNorvastID& player, const CNorvastID& stack) = 0;
    // "SpellCast" at the cell; `useBank` lets the spell bank pay. A summoning gives the new stack
    // `order` and `orderTarget` when `summonOrder` is set.
    virtual bool SpellCast(const CNorvastID& player, const CNorvastID& spell, const CKyPoint& cell, bool useBank,
                           bool summonOrder, const LOrderCategory& order, const CNorvastID& orderTarget) = 0;
    // "SiteBuySpell": the player buys the spell at the mage tower.
    virtual bool SiteBuySpell(const CNorvastID& player, const CNorvastID& site, const CNorvastID& spell) = 0;
    // "SiteBuyItem": one piece of the item type into the stack's inventory, equipped in `slot` unless
    // it is -1.
    virtual bool SiteBuyItem(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                             const CNorvastID& itemType, int32_t slot) = 0;
    // "SiteTrainUnit": the unit buys the experience its owner can pay at the trainer.
    virtual bool SiteTrainUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& unit) = 0;
    // "LeaderDropRod": the stack's leader plants a rod on the cell.
    virtual bool LeaderDropRod(const CNorvastID& player, const CNorvastID& stack, const CKyPoint& cell) = 0;

    // The stack upkeep's and the hiring goals' acts.
    // "StackReorder" in its second form: the stack inside the fortification takes the garrison's best
    // units and both groups are arranged.
    virtual bool StackReorderGarrison(const CNorvastID& player, const CNorvastID& stack,
                                      const CNorvastID& fortification) = 0;
    // "StackExchangeItem": the items, in order, from one holder to the other.
    virtual bool StackExchangeItem(const CNorvastID& player, const CNorvastID& from, const CNorvastID& to,
                                   const KyVector<CNorvastID>& items) = 0;
    // "StackEquipItem": the stack's leader puts on (`equip`) the item of the source holder in the slot.
    virtual bool StackEquipItem(const CNorvastID& player, const CNorvastID& source, const CNorvastID& stack,
                                const CNorvastID& item, int32_t slot, bool equip) = 0;
    // "StackUsePotion": the unit drinks the potion the holder carries.
    virtual bool StackUsePotion(const CNorvastID& player, const CNorvastID& unit, const CNorvastID& holder,
                                const CNorvastID& potion) = 0;
    // "StackDismissUnit": the unit leaves the holder's group.
    virtual bool StackDismissUnit(const CNorvastID& player, const CNorvastID& unit,
                                  const CNorvastID& holder) = 0;
    // "SiteBuyUnit": a mercenary of the type from the camp joins the stack at the place.
    virtual bool SiteBuyUnit(const CNorvastID& player, const CNorvastID& site, const CNorvastID& stack,
                             const CNorvastID& unitType, int32_t place) = 0;

    // Told of every act the strategic layer runs, after it ran: its goal kind, target, what it
    // handles, a short name, the server's answer and whether the act changed the map (a server
    // answers true for some refused acts). Nothing by default; a server that prints the computer
    // players' acts overrides it.
    virtual void OnStrategicAct(const CNorvastID& /*player*/, int /*kind*/, const CNorvastID& /*target*/,
                                const CNorvastID& /*subject*/, const char* /*what*/, bool /*answer*/,
                                bool /*changed*/) {}
};
