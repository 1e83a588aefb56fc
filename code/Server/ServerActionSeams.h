#pragma once
// What ServerActions reaches outside itself: the arguments of one action, the server logic it acts
// for, and the builders and direct site and stack operations that give each action its substance.
// The logic implements the host; the builders and the direct operations fill the other seam; tests
// put recording doubles in both.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CRoutePoint.h"
#include "Server/EventMgr/IEventEvaluator.h"
#include "Server/ServerActionRows.h"

#include <cstdint>
#include <string>

class CBatLogic;
class CBattleState;
class CNetMsg;
class EffectList;
class INorMsgSender;
class INorvastObjectMap;

// One record of the computer players' experience bonus ("AiCheatUnitXP").
struct ServerXpBonus {
    CNorvastID stack;
    CNorvastID unit;
    int32_t amount = 0;
};

// The arguments of one action; each action reads the fields it needs. The player is the acting one
// (for "Chat" the speaker, `target` the addressee).
struct ServerActionArgs {
    CNorvastID player;
    // The acting stack; for "EndBattle" the winner group.
    CNorvastID stack;
    CNorvastID target;
    // An item, spell, unit type, building type or modifier.
    CNorvastID object;
    CNorvastID holder;
    CKyPoint cell;
    KyVector<CRoutePoint> path;
    int32_t value = 0;
    int32_t value2 = 0;
    bool flag = false;
    std::string text;
    // The computer players' bonus actions: the experience records, and the new treasury
    // ("AiCheatResource").
    KyVector<ServerXpBonus> xpBonuses;
    CCurrency resources;
    // The request the action answers, when a player sent one (for the operations that read it
    // whole, such as a battle action or the leader upgrades); null for the server's own actions.
    const CNetMsg* request = nullptr;
    // The battle that ended ("EndBattle").
    CBatLogic* battleLogic = nullptr;
    const CBattleState* battle = nullptr;
};

class IServerActionHost {
public:
    virtual ~IServerActionHost() = default;
    virtual INorvastObjectMap& GetActionMap() = 0;
    virtual INorMsgSender& GetActionSender() = 0;
    // The scenario's events in evaluation order.
    virtual const ServerEventList& GetActionEvents() = 0;
    // The player id of the player-table entry at the current player index; null when there is no
    // current player.
    virtual const CNorvastID* GetCurrentPlayerId() const = 0;
    // The logic's end of the current player's turn.
    virtual bool EndTurn() = 0;
};

class IServerActionOperations {
public:
    virtual ~IServerActionOperations() = default;
    // The builder of a chain action (and of the turn-start and new-turn lists): appends the action's
    // effects to `effects` and answers whether the action may go ahead. It only reads the map.
    virtual bool BuildEffects(ServerActionId action, const ServerActionArgs& args,
                              const INorvastObjectMap& map, EffectList& effects) = 0;
    // The site or stack operation of a direct action, with its update.
    virtual bool RunDirect(ServerActionId action, const ServerActionArgs& args) = 0;
};
