#include "Server/ServerGameOperations.h"

#include "Server/EventMgr/EffectList.h"

namespace {

bool BuildBeginTurnRow(const ServerActionArgs& args, const INorvastObjectMap& map, EffectList& effects,
                       const ServerBuildContext& context) {
    return BuildBeginTurnEffects(map, effects, args.player, context.turnStart);
}

bool BuildBeginNewTurnRow(const ServerActionArgs&, const INorvastObjectMap& map, EffectList& effects,
                          const ServerBuildContext&) {
    return BuildBeginNewTurnEffects(map, effects);
}

// One row per action with a builder.
const ServerBuilderRow kServerBuilderRows[] = {
    {ServerActionId::BeginTurn, &BuildBeginTurnRow},
    {ServerActionId::BeginNewTurn, &BuildBeginNewTurnRow},
};

} // namespace

ServerBuilder FindServerBuilder(ServerActionId action) {
    for (const ServerBuilderRow& row : kServerBuilderRows)
        if (row.action == action) return row.build;
    return nullptr;
}

bool ServerGameOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                        const INorvastObjectMap& map, EffectList& effects) {
    const ServerBuilder build = FindServerBuilder(action);
    if (!build) return false;
    const ServerBuildContext context{turnStart};
    return build(args, map, effects, context);
}

bool ServerGameOperations::RunDirect(ServerActionId, const ServerActionArgs&) {
    return false;
}
