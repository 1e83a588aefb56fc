#include "Server/ServerGameOperations.h"

#include "Server/EventMgr/ActionBuilderRows.h"
#include "Server/ServerProposals.h"

ServerGameOperations::ServerGameOperations(IServerActionHost& host, ServerProposals& proposals)
    : m_host(host), m_proposals(proposals) {}

ServerGameOperations::~ServerGameOperations() = default;

bool ServerGameOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                        const INorvastObjectMap& map, EffectList& effects) {
    // The answering player is the acting one; the proposer is the other player of the answer.
    if (action == ServerActionId::AcceptTrade &&
        !m_proposals.CloseTrade(args.player, args.target, args.object, args.holder, args.value))
        return false;
    if (action == ServerActionId::AcceptAlliance && !m_proposals.CloseAlliance(args.player, args.target))
        return false;
    const ActionBuilder build = FindActionBuilder(action);
    return build && build(map, effects, args);
}

bool ServerGameOperations::RunDirect(ServerActionId, const ServerActionArgs&) {
    return false;
}
