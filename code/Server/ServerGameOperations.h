#pragma once
// The builders and direct operations behind the game's actions: one row per action that has a
// builder, found by the action's id; a direct action's site or stack operation. An action without a
// row builds nothing and answers false. An answer to a trade or an alliance is built only when it
// closes a matching open proposal of the answering player; otherwise a refresh goes out in its place,
// so that the answering client stops waiting for the server.
#include "Server/EventMgr/BuildBeginTurnEffects.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"
#include "Server/ServerDirectActions.h"
#include "Server/ServerNobleChoices.h"

class ServerProposals;

#include <cstddef>

// What a builder row reads besides the action's arguments and the map.
struct ServerBuildContext {
    const TurnStartEffectMakers& turnStart;
    bool netService = false;
    // The category of an accepted thief's action.
    LNobleActionCat nobleCategory;
};

using ServerBuilder = bool (*)(const ServerActionArgs& args, const INorvastObjectMap& map,
                               EffectList& effects, const ServerBuildContext& context);

struct ServerBuilderRow {
    ServerActionId action;
    ServerBuilder build;
};

// The builder of the action; null when it has none.
ServerBuilder FindServerBuilder(ServerActionId action);

class ServerGameOperations : public IServerActionOperations {
public:
    ServerGameOperations(IServerActionHost& host, ServerProposals& proposals);
    ~ServerGameOperations() override;
    ServerGameOperations(const ServerGameOperations&) = delete;
    ServerGameOperations& operator=(const ServerGameOperations&) = delete;

    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

    // The turn-start effects of the other families.
    TurnStartEffectMakers turnStart;
    // The game is played over a network service (not a single-player game).
    bool netService = false;
    // The thieves' open choices; the server logic keeps them up to date with what it sends.
    ServerNobleChoices nobleChoices;

private:
    IServerActionHost& m_host;
    ServerProposals& m_proposals;
    ServerDirectActions m_directActions;
};
