#pragma once
// What the server's actions reach until the builders, the direct operations and the event
// evaluation are set: nothing is built, no operation runs, no event fires.
#include "Server/EventMgr/IEventEvaluator.h"
#include "Server/ServerActionSeams.h"

class ServerNoOperations : public IServerActionOperations {
public:
    bool BuildEffects(ServerActionId, const ServerActionArgs&, const INorvastObjectMap&,
                      EffectList&) override {
        return false;
    }
    bool RunDirect(ServerActionId, const ServerActionArgs&) override { return false; }
};

class ServerNoEvents : public IEventEvaluator {
public:
    bool EvaluateEventsForStack(const INorvastObjectMap&, const ServerEventList&, EffectList&, bool&,
                                FiredEventList&, const CNorvastID&, const CNorvastID&) override {
        return false;
    }
    bool EvaluateEventsForPlayer(const INorvastObjectMap&, const ServerEventList&, EffectList&, bool&,
                                 FiredEventList&, const CNorvastID&) override {
        return false;
    }
    bool EvaluateEventsAtTurnStart(const INorvastObjectMap&, const ServerEventList&, EffectList&,
                                   FiredEventList&, const CNorvastID&) override {
        return false;
    }
};
