#pragma once
// The game's operations behind the diplomacy, trade and gift actions and the direct actions: a chain
// action's builder from its row, a direct action's site or stack operation. An answer to a trade or
// an alliance is built only when it closes a matching open proposal of the answering player.
#include "Server/ServerActionSeams.h"
#include "Server/ServerDirectActions.h"

class ServerProposals;

class ServerActionOperations : public IServerActionOperations {
public:
    ServerActionOperations(IServerActionHost& host, ServerProposals& proposals);
    ~ServerActionOperations() override;
    ServerActionOperations(const ServerActionOperations&) = delete;
    ServerActionOperations& operator=(const ServerActionOperations&) = delete;

    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

private:
    ServerProposals& m_proposals;
    ServerDirectActions m_directActions;
};
