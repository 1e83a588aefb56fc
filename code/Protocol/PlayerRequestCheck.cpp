#include "Protocol/PlayerRequestCheck.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "Rules/CStackMovePath.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstring>
#include <initializer_list>

namespace {

// What every check of one request sees.
struct RequestCheckScope {
    const INorvastObjectMap* map;
    const CNorvastID& player;
    const CBattleState* battle;
};

const CNorStack* OwnStack(const RequestCheckScope& s, const CNorvastID& stack) {
    const CNorStack* object = GetStack(s.map, stack);
    return object && object->GetOwner() == s.player ? object : nullptr;
}

int CheckOwnStack(const RequestCheckScope& s, const CNorvastID& stack) {
    return OwnStack(s, stack) ? kRequestOk : kRequestNotOwnStack;
}

// A group owner: a stack or a fortification of the player.
int CheckOwnGroup(const RequestCheckScope& s, const CNorvastID& owner) {
    if (OwnStack(s, owner)) return kRequestOk;
    const CFortification* fortification = GetFortification(s.map, owner);
    return fortification && fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnGroup;
}

int CheckOwnUnit(const RequestCheckScope& s, const CNorvastID& unit) {
    if (unit.IsEmpty()) return kRequestNotOwnUnit;
    return GetUnitOwnerPlayer(s.map, unit) == s.player ? kRequestOk : kRequestNotOwnUnit;
}

bool BagNextToStack(const RequestCheckScope& s, const CNorBag& bag, const CNorvastID& stack) {
    const CNorStack* own = OwnStack(s, stack);
    if (!own) return false;
    return CStackMovePath::IsAdjacentPoint(GetStackPosition(s.map, stack), bag.GetPosition());
}

// A holder of the player that holds the item: the player's stack (in its inventory or an equipment
// slot) or fortification, or a bag on or next to `nearStack`, which must be the player's stack.
int CheckOwnHolder(const RequestCheckScope& s, const CNorvastID& holder, const CNorvastID& item,
                   const CNorvastID& nearStack) {
    if (const CNorStack* stack = OwnStack(s, holder)) {
        const bool held =
            stack->GetInventory().FindItem(item) >= 0 || (!item.IsEmpty() && stack->IsItemEquipped(item));
        return held ? kRequestOk : kRequestItemNotHeld;
    }
    if (const CFortification* fortification = GetFortification(s.map, holder)) {
        if (fortification->GetOwner() != s.player) return kRequestNotOwnHolder;
        return fortification->GetInventory().FindItem(item) >= 0 ? kRequestOk : kRequestItemNotHeld;
    }
    if (const CNorBag* bag = GetBag(s.map, holder)) {
        if (!BagNextToStack(s, *bag, nearStack)) return kRequestNotOwnHolder;
        return bag->GetInventory().FindItem(item) >= 0 ? kRequestOk : kRequestItemNotHeld;
    }
    return kRequestNotOwnHolder;
}

// Another player of the map, not the actor.
int CheckOtherPlayer(const RequestCheckScope& s, const CNorvastID& other) {
    return other != s.player && GetPlayer(s.map, other) ? kRequestOk : kRequestBadPlayer;
}

// The stack whose group lists the unit; the empty id when a fortification or ruin holds it.
CNorvastID StackOfUnit(const RequestCheckScope& s, const CNorvastID& unit) {
    const CNorvastID holder = FindUnitHolder(s.map, unit);
    return GetStack(s.map, holder) ? holder : CNorvastID();
}

// An item that the player's holders keep: a stack or a fortification of the player holds it.
int CheckOwnItem(const RequestCheckScope& s, const CNorvastID& item) {
    const ItemHolder holder = FindItemHolder(s.map, item);
    if (holder.stack && holder.stack->GetOwner() == s.player) return kRequestOk;
    if (holder.fortification && holder.fortification->GetOwner() == s.player) return kRequestOk;
    return kRequestNotOwnObject;
}

// The action is the trusted record's current unit's, on the player's side; an item use names an
// item the unit's stack has equipped while the unit leads it.
int CheckBattleAction(const RequestCheckScope& s, const CStackBattleActionMsg& msg) {
    if (!s.battle) return kRequestNoBattle;
    const CNorvastID current = s.battle->GetFirstQueuedUnit();
    if (current.IsEmpty()) return kRequestNoBattle;
    if (msg.kind == kBatActionUseItem) {
        const CNorStack* stack = GetStack(s.map, StackOfUnit(s, current));
        const bool equipped = stack && stack->GetLeader() == current && !msg.attackOwner.IsEmpty() &&
                              stack->IsItemEquipped(msg.attackOwner);
        if (!equipped) return kRequestNotCurrentUnit;
    } else if (msg.attackOwner != current) {
        return kRequestNotCurrentUnit;
    }
    const bool attacker = s.battle->IsAttackerUnit(current);
    const CNorvastID& sidePlayer =
        attacker ? s.battle->GetAttackerPlayerId() : s.battle->GetDefenderPlayerId();
    if (sidePlayer != s.player || GetUnitOwnerPlayer(s.map, current) != s.player) return kRequestNotOwnSide;
    return kRequestOk;
}

// The first refusal of a list of answers.
int FirstRefusal(std::initializer_list<int> codes) {
    for (int code : codes)
        if (code != kRequestOk) return code;
    return kRequestOk;
}

// One check per request class; classes whose fields name nothing of a player's check nothing more.
template <class T>
const T& As(const CNetMsg& msg) {
    return static_cast<const T&>(msg);
}

using RequestCheckFn = int (*)(const RequestCheckScope&, const CNetMsg&);

struct RequestCheckRow {
    const char* wireName;
    RequestCheckFn check;
};

int NoRoles(const RequestCheckScope&, const CNetMsg&) {
    return kRequestOk;
}

const RequestCheckRow kRequestChecks[] = {
    {CReqEndTurnMsg::kWireName, NoRoles},
    {CStackMoveMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CStackMoveMsg>(m).stack);
     }},
    {CStackBattleActionMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckBattleAction(s, As<CStackBattleActionMsg>(m));
     }},
    {CSiteBuyItemMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CSiteBuyItemMsg>(m).stack);
     }},
    {CSiteSellItemMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CSiteSellItemMsg>(m);
         return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.stack, r.item, r.stack)});
     }},
    {CSiteBuySpellMsg::kWireName, NoRoles},
    {CSiteBuyUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CSiteBuyUnitMsg>(m).stack);
     }},
    {CSiteTrainUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnUnit(s, As<CSiteTrainUnitMsg>(m).unit);
     }},
    {CNobleActionMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CNobleActionMsg>(m).stack);
     }},
    {CNobleActionCancelMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CNobleActionCancelMsg>(m).stack);
     }},
    {CSpellCastMsg::kWireName, NoRoles},
    {CCastWandScrollMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CCastWandScrollMsg>(m);
         return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.holder, r.item, r.stack)});
     }},
    {CSpellResearchMsg::kWireName, NoRoles},
    {CCityGrowMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto* village =
             dynamic_cast<const CNorVillage*>(GetFortification(s.map, As<CCityGrowMsg>(m).village));
         return village && village->GetOwner() == s.player ? kRequestOk : kRequestNotOwnVillage;
     }},
    {CCityBuildMsg::kWireName, NoRoles},
    {CGiveResourceMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOtherPlayer(s, As<CGiveResourceMsg>(m).player);
     }},
    // An item offered is held by one of the proposer's holders; a spell's knowledge is the diplomacy
    // rules' check.
    {CProposeTradeMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CProposeTradeMsg>(m);
         const int other = CheckOtherPlayer(s, r.player);
         if (other != kRequestOk || r.object.GetType() != kIdTypeItem) return other;
         return CheckOwnHolder(s, r.holder, r.object, CNorvastID());
     }},
    // The answer names the proposer and the proposer's holder: that holder must be the proposer's.
    {CAcceptTradeMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CAcceptTradeMsg>(m);
         const int other = CheckOtherPlayer(s, r.player);
         if (other != kRequestOk || r.object.GetType() != kIdTypeItem) return other;
         const RequestCheckScope proposer{s.map, r.player, nullptr};
         return CheckOwnHolder(proposer, r.holder, r.object, CNorvastID());
     }},
    {CProposeAllianceMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOtherPlayer(s, As<CProposeAllianceMsg>(m).player);
     }},
    {CAcceptAllianceMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOtherPlayer(s, As<CAcceptAllianceMsg>(m).player);
     }},
    {CBreakAllianceMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOtherPlayer(s, As<CBreakAllianceMsg>(m).player);
     }},
    {CStackSwapUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CStackSwapUnitMsg>(m);
         return FirstRefusal({CheckOwnGroup(s, r.firstOwner), CheckOwnGroup(s, r.secondOwner)});
     }},
    {CStackEnrollLeaderMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const CFortification* fortification =
             GetFortification(s.map, As<CStackEnrollLeaderMsg>(m).fortification);
         return fortification && fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnGroup;
     }},
    {CStackChangeLeaderNameMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CStackChangeLeaderNameMsg>(m).stack);
     }},
    {CStackDismissLeaderMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CStackDismissLeaderMsg>(m).stack);
     }},
    {CStackEnrollUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnGroup(s, As<CStackEnrollUnitMsg>(m).groupOwner);
     }},
    {CStackDismissUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CStackDismissUnitMsg>(m);
         return FirstRefusal({CheckOwnGroup(s, r.groupOwner), CheckOwnUnit(s, r.unit)});
     }},
    {CForceDynLevelUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnUnit(s, As<CForceDynLevelUnitMsg>(m).unit);
     }},
    // A bag on either side lies on or next to the stack on the other side.
    {CStackExchangeItemMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CStackExchangeItemMsg>(m);
         const int source = CheckOwnHolder(s, r.source, r.item, r.destination);
         if (source != kRequestOk) return source;
         if (OwnStack(s, r.destination)) return kRequestOk;
         const CFortification* fortification = GetFortification(s.map, r.destination);
         if (fortification) return fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnHolder;
         const CNorBag* bag = GetBag(s.map, r.destination);
         return bag && BagNextToStack(s, *bag, r.source) ? kRequestOk : kRequestNotOwnHolder;
     }},
    {CStackEquipItemMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CStackEquipItemMsg>(m);
         return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.source, r.item, r.stack)});
     }},
    {CStackUpgLeadersMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         for (const CLeaderUpgradeChoice& choice : As<CStackUpgLeadersMsg>(m).upgrades)
             if (!OwnStack(s, choice.stack)) return kRequestNotOwnStack;
         return kRequestOk;
     }},
    {CStackUsePotionMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CStackUsePotionMsg>(m);
         return FirstRefusal(
             {CheckOwnUnit(s, r.unit), CheckOwnHolder(s, r.holder, r.potion, StackOfUnit(s, r.unit))});
     }},
    {CStackHealUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnUnit(s, As<CStackHealUnitMsg>(m).unit);
     }},
    {CStackReviveUnitMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnUnit(s, As<CStackReviveUnitMsg>(m).unit);
     }},
    {CDropBagMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CDropBagMsg>(m).stack);
     }},
    // A bag to close lies on or next to one of the player's stacks.
    {CCloseBagMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const CNorBag* bag = GetBag(s.map, As<CCloseBagMsg>(m).bag);
         if (!bag) return kRequestNotOwnHolder;
         for (iterator_omap it(s.map, kIdTypeStack); !it.IsEnd(); it.Next())
             if (BagNextToStack(s, *bag, *it.GetId())) return kRequestOk;
         return kRequestNotOwnHolder;
     }},
    {CDropRodMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CDropRodMsg>(m).stack);
     }},
    {CRequestPaperdollMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         return CheckOwnStack(s, As<CRequestPaperdollMsg>(m).stack);
     }},
    // The leader stands in one of the player's stacks; every object is an item the player holds.
    {CNextScenarioMsg::kWireName,
     [](const RequestCheckScope& s, const CNetMsg& m) -> int {
         const auto& r = As<CNextScenarioMsg>(m);
         if (!r.leader.IsEmpty() &&
             (CheckOwnUnit(s, r.leader) != kRequestOk || StackOfUnit(s, r.leader).IsEmpty()))
             return kRequestNotOwnObject;
         for (const CNorvastID& object : r.objects)
             if (CheckOwnItem(s, object) != kRequestOk) return kRequestNotOwnObject;
         return kRequestOk;
     }},
    {CStartQueueCommandsMsg::kWireName, NoRoles},
    {CUnpauseAIMsg::kWireName, NoRoles},
    {CDoneExportLeaderMsg::kWireName, NoRoles},
    {CSaveGameMsg::kWireName, NoRoles},
};

const RequestCheckRow* FindRequestCheck(const char* wireName) {
    for (const RequestCheckRow& row : kRequestChecks)
        if (std::strcmp(row.wireName, wireName) == 0) return &row;
    return nullptr;
}

} // namespace

const char* DescribePlayerRequestCode(int code) {
    switch (code) {
    case kRequestOk:
        return "ok";
    case kRequestNoPlayer:
        return "not a player of the game";
    case kRequestNotOwnStack:
        return "not the player's stack";
    case kRequestNotOwnGroup:
        return "not the player's group";
    case kRequestNotOwnUnit:
        return "not the player's unit";
    case kRequestNotOwnHolder:
        return "not the player's holder";
    case kRequestItemNotHeld:
        return "item not in the holder";
    case kRequestNotOwnVillage:
        return "not the player's village";
    case kRequestBadPlayer:
        return "no other player";
    case kRequestNoBattle:
        return "no battle";
    case kRequestNotCurrentUnit:
        return "not the unit to act";
    case kRequestNotOwnSide:
        return "not the player's side";
    case kRequestHostOnly:
        return "host only";
    case kRequestNotOwnObject:
        return "not the player's object";
    case kRequestUnknown:
        return "not a request";
    default:
        return "unknown code";
    }
}

int CheckPlayerRequest(const INorvastObjectMap* map, const CNorvastID& player, bool senderIsHost,
                       const CNetMsg& request, const CBattleState* trustedBattle) {
    const char* wireName = request.GetTypeName();
    const ProtocolMsgClass* row = FindProtocolMsgClass(wireName);
    if (!row) return kRequestUnknown;
    if (row->kind == EProtocolMsgKind::Session)
        return AcceptLobbyMsg(request, senderIsHost) ? kRequestOk : kRequestHostOnly;
    const RequestCheckRow* check =
        row->kind == EProtocolMsgKind::Request ? FindRequestCheck(wireName) : nullptr;
    if (!check) return kRequestUnknown;
    if (!map || !GetPlayer(map, player)) return kRequestNoPlayer;
    return check->check(RequestCheckScope{map, player, trustedBattle}, request);
}
