#pragma once
// The server's check of a request against the player who sent it. A request names no acting player:
// the transport tells who sent it, and every stack, unit, holder, item, village and group owner the
// request names must be that player's before the server acts on it. A battle action is checked
// against the battle record the server trusts (the one it last sent), never against the record the
// message carries. The lobby's settings and kick-out are taken from the host only.
//
// The check looks at ownership and at the roles of the fields only; whether the action is allowed by
// the rules (money, movement, spell knowledge, the amount of a gift) stays the rules' own check. Each
// request class has its own (CheckRequestOf, PlayerRequestRows.h), which its row's slot finds.
#include "GlobalData/CNorvastID.h"

class CBattleState;
class CNetMsg;
class INorvastObjectMap;

// The answers of CheckPlayerRequest: 0 to act on the request, else why it is refused.
enum PlayerRequestCode : int {
    kRequestOk = 0,
    // No map, or the acting player is not a player of it.
    kRequestNoPlayer = 1,
    // An acting stack is missing or another player's.
    kRequestNotOwnStack = 2,
    // A group owner (or an enrolment's fortification) is not a stack or fortification of the player.
    kRequestNotOwnGroup = 3,
    // A named unit stands in none of the player's groups.
    kRequestNotOwnUnit = 4,
    // A holder is not the player's stack or fortification, nor a bag on or next to the player's named
    // stack.
    kRequestNotOwnHolder = 5,
    // The holder does not hold the named item.
    kRequestItemNotHeld = 6,
    // The village to grow is missing or another player's.
    kRequestNotOwnVillage = 7,
    // Another player the request names is missing, or is the acting player.
    kRequestBadPlayer = 8,
    // A battle action with no trusted record, or a record without a unit to act.
    kRequestNoBattle = 9,
    // The attack owner is not the trusted record's current unit, nor, for an item use, an item that
    // unit has equipped.
    kRequestNotCurrentUnit = 10,
    // The current unit is not on the acting player's side.
    kRequestNotOwnSide = 11,
    // A lobby change or kick-out from a player who is not the host.
    kRequestHostOnly = 12,
    // A leader or object going on into the next scenario is not the player's.
    kRequestNotOwnObject = 13,
    // Not a message a player sends to the server.
    kRequestUnknown = 14,
};

// A short text of the code ("not the player's stack"); "unknown code" outside the list.
const char* DescribePlayerRequestCode(int code);

// Whether the server acts on `request` from `player`. `senderIsHost` tells whether the sender hosts
// the session; `trustedBattle` is the record of the battle the player fights, as the server last
// sent it (null when none). Lobby and session messages need no map. 0 or a PlayerRequestCode.
int CheckPlayerRequest(const INorvastObjectMap* map, const CNorvastID& player, bool senderIsHost,
                       const CNetMsg& request, const CBattleState* trustedBattle = nullptr);
