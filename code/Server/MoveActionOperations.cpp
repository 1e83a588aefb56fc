/*
 * Tries the move builders first and passes an action without one to the wrapped operations.
 */
#include "Server/MoveActionOperations.h"

#include "Server/EventMgr/MoveBuilderRows.h"

bool MoveActionOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                        const INorvastObjectMap& map, EffectList& effects) {
    const MoveActionBuilder build = FindMoveActionBuilder(action);
    if (!build) return m_others.BuildEffects(action, args, map, effects);
    // The move builder gets the host's map and events; the `map` parameter is used only when the
    // call is passed on.
    MoveBuildContext context{m_host.GetActionMap(), m_host.GetActionEvents(), m_evaluator, args.player,
                             m_netService};
    return build(context, effects, args);
}

bool MoveActionOperations::RunDirect(ServerActionId action, const ServerActionArgs& args) {
    return m_others.RunDirect(action, args);
}
