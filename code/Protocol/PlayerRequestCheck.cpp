/*
 * Decides whether a player's request may act on the objects it names, by looking them up in the
 * map and comparing their owners with the player. CheckPlayerRequest finds the message's row by
 * wire name, hands session messages to AcceptLobbyMsg and sends requests through the row's slot to
 * the CheckRequestOf specialization for their class. The specializations share a few helpers,
 * which take map, player and battle from one PlayerRequestScope and answer kRequestOk or a refusal
 * code. The table of checks stands after them, because an explicit specialization must be declared
 * before a use that would instantiate the template.
 */
#include "Protocol/PlayerRequestCheck.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/CBattleState.h"
#include "Network2/CNetMsg.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/PlayerRequestRows.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CellAdjacency.h"
#include "ScenLib/ItemQueries.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <initializer_list>

namespace {

// Gives null both for an id that finds no stack and for another player's stack, so callers report
// the two cases alike.
const CNorStack* OwnStack(const PlayerRequestScope& s, const CNorvastID& stack) {
    const CNorStack* object = GetStack(s.map, stack);
    return object && object->GetOwner() == s.player ? object : nullptr;
}

int CheckOwnStack(const PlayerRequestScope& s, const CNorvastID& stack) {
    return OwnStack(s, stack) ? kRequestOk : kRequestNotOwnStack;
}

// A group owner: a stack or a fortification of the player.
int CheckOwnGroup(const PlayerRequestScope& s, const CNorvastID& owner) {
    // The owner id may name either kind of object, so a stack that is missing or foreign is not
    // yet a refusal; the fortification lookup decides.
    if (OwnStack(s, owner)) return kRequestOk;
    const CFortification* fortification = GetFortification(s.map, owner);
    return fortification && fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnGroup;
}

int CheckOwnUnit(const PlayerRequestScope& s, const CNorvastID& unit) {
    // The empty id is refused before the lookup, so the answer does not depend on what owner is
    // reported for no unit.
    if (unit.IsEmpty()) return kRequestNotOwnUnit;
    return GetUnitOwnerPlayer(s.map, unit) == s.player ? kRequestOk : kRequestNotOwnUnit;
}

bool BagNextToStack(const PlayerRequestScope& s, const CNorBag& bag, const CNorvastID& stack) {
    // Anything but one of the player's stacks makes the bag out of reach. Callers can therefore
    // pass an id of another kind, such as a fortification's, and simply get false.
    const CNorStack* own = OwnStack(s, stack);
    if (!own) return false;
    return IsAdjacentCell(GetStackPosition(s.map, stack), bag.GetPosition());
}

// A holder of the player that holds the item: the player's stack (in its inventory or an equipment
// slot) or fortification, or a bag on or next to `nearStack`, which must be the player's stack.
int CheckOwnHolder(const PlayerRequestScope& s, const CNorvastID& holder, const CNorvastID& item,
                   const CNorvastID& nearStack) {
    // Another player's stack does not enter this branch; it goes on to the lookups below and,
    // matching none, ends as kRequestNotOwnHolder.
    if (const CNorStack* stack = OwnStack(s, holder)) {
        // FindItem gives an index, negative when the item is absent. The empty id is kept away
        // from the slot test, so an empty equipment slot cannot pass as a held item.
        const bool held =
            stack->GetInventory().FindItem(item) >= 0 || (!item.IsEmpty() && stack->IsItemEquipped(item));
        return held ? kRequestOk : kRequestItemNotHeld;
    }
    if (const CFortification* fortification = GetFortification(s.map, holder)) {
        if (fortification->GetOwner() != s.player) return kRequestNotOwnHolder;
        return fortification->GetInventory().FindItem(item) >= 0 ? kRequestOk : kRequestItemNotHeld;
    }
    if (const CNorBag* bag = GetBag(s.map, holder)) {
        // A bag is not tested for an owner; reach takes the place of ownership. A bag too far away
        // is therefore reported as kRequestNotOwnHolder, before its contents are looked at.
        if (!BagNextToStack(s, *bag, nearStack)) return kRequestNotOwnHolder;
        return bag->GetInventory().FindItem(item) >= 0 ? kRequestOk : kRequestItemNotHeld;
    }
    return kRequestNotOwnHolder;
}

// Another player of the map, not the actor.
int CheckOtherPlayer(const PlayerRequestScope& s, const CNorvastID& other) {
    // Naming oneself and naming an unknown player give the same code.
    return other != s.player && GetPlayer(s.map, other) ? kRequestOk : kRequestBadPlayer;
}

// The stack whose group lists the unit; the empty id when a fortification or ruin holds it.
CNorvastID StackOfUnit(const PlayerRequestScope& s, const CNorvastID& unit) {
    const CNorvastID holder = FindUnitHolder(s.map, unit);
    // The stack lookup serves as a test of the holder's kind: an id that finds no stack is turned
    // into the empty id.
    return GetStack(s.map, holder) ? holder : CNorvastID();
}

// An item that the player's holders keep: a stack or a fortification of the player holds it.
int CheckOwnItem(const PlayerRequestScope& s, const CNorvastID& item) {
    // An item lying in a bag passes neither test below, even when the bag is next to one of the
    // player's stacks.
    const ItemHolder holder = FindItemHolder(s.map, item);
    if (holder.stack && holder.stack->GetOwner() == s.player) return kRequestOk;
    if (holder.fortification && holder.fortification->GetOwner() == s.player) return kRequestOk;
    return kRequestNotOwnObject;
}

// The action is the trusted record's current unit's, on the player's side; an item use names an
// item the unit's stack has equipped while the unit leads it.
int CheckBattleAction(const PlayerRequestScope& s, const CStackBattleActionMsg& msg) {
    if (!s.battle) return kRequestNoBattle;
    // The unit to act comes from the battle's queue, never from the message; the message's id is
    // only compared with it.
    const CNorvastID current = s.battle->GetFirstQueuedUnit();
    if (current.IsEmpty()) return kRequestNoBattle;
    // The field attackOwner has two meanings: for kBatActionUseItem it holds the item, for the
    // other kinds the acting unit. That is why the item case must be split off before the
    // comparison with the current unit.
    if (msg.kind == kBatActionUseItem) {
        // A current unit held by a fortification or ruin has no stack here, so its item use is
        // refused, as is that of a unit that does not lead its stack.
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
    // Both the battle's record of the side and the map's owner of the unit must name the player.
    // If the current unit is a defender, for example, the attacking player's request ends here
    // with kRequestNotOwnSide.
    if (sidePlayer != s.player || GetUnitOwnerPlayer(s.map, current) != s.player) return kRequestNotOwnSide;
    return kRequestOk;
}

// The first refusal of a list of answers.
int FirstRefusal(std::initializer_list<int> codes) {
    // All the answers are worked out before this function runs, so a check late in the list is
    // carried out even when an earlier one refuses, and must cope with that. The order only picks
    // the code reported: {kRequestNotOwnStack, kRequestNotOwnHolder} gives kRequestNotOwnStack.
    for (int code : codes)
        if (code != kRequestOk) return code;
    return kRequestOk;
}

} // namespace

// One check per request class; a class whose fields name nothing of a player checks nothing more.

template <>
int CheckRequestOf(const PlayerRequestScope&, const CReqEndTurnMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackMoveMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackBattleActionMsg& r) {
    return CheckBattleAction(s, r);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CSiteBuyItemMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CSiteSellItemMsg& r) {
    // The seller is also the holder, so the item must be in that stack's inventory or equipped by
    // it. For a foreign stack both checks refuse, and the order makes the answer
    // kRequestNotOwnStack.
    return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.stack, r.item, r.stack)});
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CSiteBuySpellMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CSiteBuyUnitMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CSiteTrainUnitMsg& r) {
    return CheckOwnUnit(s, r.unit);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CNobleActionMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CNobleActionCancelMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CSpellCastMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CCastWandScrollMsg& r) {
    // The item need not be in the casting stack: another stack or a fortification of the player
    // will do, or a bag within reach of the casting stack.
    return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.holder, r.item, r.stack)});
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CSpellResearchMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CCityGrowMsg& r) {
    // The cast gives null for a missing fortification and for one that is not a village, so one
    // test covers both.
    const auto* village = dynamic_cast<const CNorVillage*>(GetFortification(s.map, r.village));
    return village && village->GetOwner() == s.player ? kRequestOk : kRequestNotOwnVillage;
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CCityBuildMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CGiveResourceMsg& r) {
    return CheckOtherPlayer(s, r.player);
}

// An item offered is held by one of the proposer's holders; a spell's knowledge is the diplomacy
// rules' check.
template <>
int CheckRequestOf(const PlayerRequestScope& s, const CProposeTradeMsg& r) {
    const int other = CheckOtherPlayer(s, r.player);
    // An object that is not an item ends here with the player check's own answer.
    if (other != kRequestOk || r.object.GetType() != kIdTypeItem) return other;
    // The empty id names no stack for a bag to lie beside, so an item in a bag cannot be offered.
    return CheckOwnHolder(s, r.holder, r.object, CNorvastID());
}

// The answer names the proposer and the proposer's holder: that holder must be the proposer's.
template <>
int CheckRequestOf(const PlayerRequestScope& s, const CAcceptTradeMsg& r) {
    const int other = CheckOtherPlayer(s, r.player);
    if (other != kRequestOk || r.object.GetType() != kIdTypeItem) return other;
    // The roles are swapped: ownership is now measured against the proposer, whom the check above
    // has found on the map. The battle is left null because CheckOwnHolder does not use it.
    const PlayerRequestScope proposer{s.map, r.player, nullptr};
    return CheckOwnHolder(proposer, r.holder, r.object, CNorvastID());
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CProposeAllianceMsg& r) {
    return CheckOtherPlayer(s, r.player);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CAcceptAllianceMsg& r) {
    return CheckOtherPlayer(s, r.player);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CBreakAllianceMsg& r) {
    return CheckOtherPlayer(s, r.player);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackSwapUnitMsg& r) {
    return FirstRefusal({CheckOwnGroup(s, r.firstOwner), CheckOwnGroup(s, r.secondOwner)});
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackEnrollLeaderMsg& r) {
    const CFortification* fortification = GetFortification(s.map, r.fortification);
    return fortification && fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnGroup;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackChangeLeaderNameMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackDismissLeaderMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackEnrollUnitMsg& r) {
    return CheckOwnGroup(s, r.groupOwner);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackDismissUnitMsg& r) {
    return FirstRefusal({CheckOwnGroup(s, r.groupOwner), CheckOwnUnit(s, r.unit)});
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CForceDynLevelUnitMsg& r) {
    return CheckOwnUnit(s, r.unit);
}

// A bag on either side lies on or next to the stack on the other side.
template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackExchangeItemMsg& r) {
    // The destination is passed as the near stack, which matters only if the source is a bag. From
    // bag to bag is refused, since the destination is then no stack of the player.
    const int source = CheckOwnHolder(s, r.source, r.item, r.destination);
    if (source != kRequestOk) return source;
    if (OwnStack(s, r.destination)) return kRequestOk;
    const CFortification* fortification = GetFortification(s.map, r.destination);
    // A fortification settles the answer either way, so the bag lookup below is reached only when
    // none was found.
    if (fortification) return fortification->GetOwner() == s.player ? kRequestOk : kRequestNotOwnHolder;
    const CNorBag* bag = GetBag(s.map, r.destination);
    // Here the source plays the near stack, so dropping into a bag needs a source that is the
    // player's stack; a fortification as source is refused.
    return bag && BagNextToStack(s, *bag, r.source) ? kRequestOk : kRequestNotOwnHolder;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackEquipItemMsg& r) {
    return FirstRefusal({CheckOwnStack(s, r.stack), CheckOwnHolder(s, r.source, r.item, r.stack)});
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackUpgLeadersMsg& r) {
    // One foreign stack refuses the whole request, and an empty list passes.
    for (const CLeaderUpgradeChoice& choice : r.upgrades)
        if (!OwnStack(s, choice.stack)) return kRequestNotOwnStack;
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackUsePotionMsg& r) {
    // A potion in a bag must be within reach of the stack of the unit that takes it. For a unit in
    // a fortification StackOfUnit gives the empty id, so a bag cannot serve, while the player's
    // own stacks and fortifications still can.
    return FirstRefusal(
        {CheckOwnUnit(s, r.unit), CheckOwnHolder(s, r.holder, r.potion, StackOfUnit(s, r.unit))});
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackHealUnitMsg& r) {
    return CheckOwnUnit(s, r.unit);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CStackReviveUnitMsg& r) {
    return CheckOwnUnit(s, r.unit);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CDropBagMsg& r) {
    return CheckOwnStack(s, r.stack);
}

// A bag to close lies on or next to one of the player's stacks.
template <>
int CheckRequestOf(const PlayerRequestScope& s, const CCloseBagMsg& r) {
    const CNorBag* bag = GetBag(s.map, r.bag);
    if (!bag) return kRequestNotOwnHolder;
    // The request names no stack, so the map's stacks are tried in turn. Other players' stacks are
    // visited too, but BagNextToStack rejects them, and the first match is enough.
    for (iterator_omap it(s.map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (BagNextToStack(s, *bag, *it.GetId())) return kRequestOk;
    return kRequestNotOwnHolder;
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CDropRodMsg& r) {
    return CheckOwnStack(s, r.stack);
}

template <>
int CheckRequestOf(const PlayerRequestScope& s, const CRequestPaperdollMsg& r) {
    return CheckOwnStack(s, r.stack);
}

// The leader stands in one of the player's stacks; every object is an item the player holds.
template <>
int CheckRequestOf(const PlayerRequestScope& s, const CNextScenarioMsg& r) {
    // A request without a leader skips this test. Owning the unit is not enough: one that stands
    // in a fortification passes CheckOwnUnit but has no stack, and is refused.
    if (!r.leader.IsEmpty() &&
        (CheckOwnUnit(s, r.leader) != kRequestOk || StackOfUnit(s, r.leader).IsEmpty()))
        return kRequestNotOwnObject;
    // The finer code from CheckOwnItem is not passed on; every refusal of this request is
    // kRequestNotOwnObject. An empty list of objects passes.
    for (const CNorvastID& object : r.objects)
        if (CheckOwnItem(s, object) != kRequestOk) return kRequestNotOwnObject;
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CStartQueueCommandsMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CUnpauseAIMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CDoneExportLeaderMsg&) {
    return kRequestOk;
}

template <>
int CheckRequestOf(const PlayerRequestScope&, const CSaveGameMsg&) {
    return kRequestOk;
}

namespace {

// The checks of the list's classes, by slot.
constexpr auto kPlayerRequestChecks = MakePlayerRequestChecks(PlayerRequestClasses{});

} // namespace

// The texts are string literals, so callers may keep the pointer and must not free it. A new
// refusal code needs a case here, or it reads as "unknown code".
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
    // The row is found by wire name and decides which rules apply; a name without a row is refused
    // at once.
    const ProtocolMsgClass* row = FindProtocolMsgClass(request.GetTypeName());
    if (!row) return kRequestUnknown;
    // Session messages are answered before the map and player are looked at, so they can be
    // accepted with a null map or a sender who is not yet a player of it.
    if (row->kind == EProtocolMsgKind::Session)
        return AcceptLobbyMsg(request, senderIsHost) ? kRequestOk : kRequestHostOnly;
    // Kinds other than session and request stop here, so only a request row's slot is used as an
    // index below.
    if (row->kind != EProtocolMsgKind::Request) return kRequestUnknown;
    // Tested once here, so the individual checks can use the map and the player without asking
    // again.
    if (!map || !GetPlayer(map, player)) return kRequestNoPlayer;
    // The slot must match the class's place in PlayerRequestClasses, since it alone selects the
    // check that receives the message. The battle may be null; only the battle action's check
    // reads it, and it then answers kRequestNoBattle.
    return kPlayerRequestChecks[size_t(row->requestSlot)](PlayerRequestScope{map, player, trustedBattle},
                                                          request);
}
