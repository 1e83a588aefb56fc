/*
 * Gates chain actions on the open proposals before looking up their builder, and leaves direct
 * actions to its own ServerDirectActions.
 */
#include "Server/ServerActionOperations.h"

#include "Server/EventMgr/DiplomacyBuilderRows.h"
#include "Server/ServerProposals.h"

ServerActionOperations::ServerActionOperations(IServerActionHost& host, ServerProposals& proposals)
    : m_proposals(proposals), m_directActions(host) {}

ServerActionOperations::~ServerActionOperations() = default;

bool ServerActionOperations::BuildEffects(ServerActionId action, const ServerActionArgs& args,
                                          const INorvastObjectMap& map, EffectList& effects) {
    // Comes before the lookup: on refusal no builder runs and `effects` stays untouched.
    if (!m_proposals.CloseAnswered(action, args)) return false;
    const DiplomacyBuilder build = FindDiplomacyBuilder(action);
    // An action without a builder answers false.
    return build && build(map, effects, args);
}

bool ServerActionOperations::RunDirect(ServerActionId action, const ServerActionArgs& args) {
    return m_directActions.Run(action, args);
}
