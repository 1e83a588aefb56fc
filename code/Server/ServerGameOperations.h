#pragma once
// The builders and direct operations behind the game's actions: one row per action that has a
// builder, found by the action's id. An action without a row builds nothing and answers false.
#include "Server/EventMgr/BuildBeginTurnEffects.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

#include <cstddef>

// What a builder row reads besides the action's arguments and the map.
struct ServerBuildContext {
    const TurnStartEffectMakers& turnStart;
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
    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    // The direct site and stack operations come with their rows; until then none runs.
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

    // The turn-start effects of the other families.
    TurnStartEffectMakers turnStart;
};
