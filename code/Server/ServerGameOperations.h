#pragma once
// What the game's actions do on the server: a chain action's builder from its row, and a direct
// action's site or stack operation. An answer to a trade or an alliance goes ahead only when it
// closes a matching open proposal of the answering player; otherwise nothing is built.
#include "Server/ServerActionSeams.h"
#include "Server/SiteActions.h"
#include "Server/StackActions.h"

class ServerProposals;

class ServerGameOperations : public IServerActionOperations {
public:
    ServerGameOperations(IServerActionHost& host, ServerProposals& proposals);
    ~ServerGameOperations() override;
    ServerGameOperations(const ServerGameOperations&) = delete;
    ServerGameOperations& operator=(const ServerGameOperations&) = delete;

    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    // The battle action, the reorder and the computer players' bonus actions are not carried out
    // here yet: they answer false and change nothing.
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

private:
    ServerProposals& m_proposals;
    SiteActions m_siteActions;
    StackActions m_stackActions;
};
