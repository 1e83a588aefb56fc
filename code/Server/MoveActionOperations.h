#pragma once
// The server's move actions in front of its other operations: "StackMove" and "LeaderDropRod" are
// built by the move builders, which walk the stack through the host's map and evaluate its events;
// every other action goes on to the operations behind.
#include "Server/ServerActionSeams.h"

class IEventEvaluator;

class MoveActionOperations : public IServerActionOperations {
public:
    // `netService`: the game is played over a network service (not a single-player game).
    MoveActionOperations(IServerActionHost& host, IServerActionOperations& others, IEventEvaluator& evaluator,
                         bool netService)
        : m_host(host), m_others(others), m_evaluator(evaluator), m_netService(netService) {}

    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

private:
    IServerActionHost& m_host;
    IServerActionOperations& m_others;
    IEventEvaluator& m_evaluator;
    bool m_netService;
};
