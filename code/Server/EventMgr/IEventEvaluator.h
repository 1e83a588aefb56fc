#pragma once
// The event evaluation as the chain runner sees it: one pass over the scenario's events that fires
// at most one event and appends its effects to a fresh list. The event manager implements it; tests
// put a scripted evaluator in its place.
#include "GlobalData/CNorvastID.h"

#include <vector>

class CNorEvent;
class EffectList;
class INorvastObjectMap;

// The scenario's events in the order the server evaluates them.
using ServerEventList = std::vector<CNorEvent*>;
// The events that already fired for one trigger (or one turn start); they are skipped.
using FiredEventList = std::vector<CNorvastID>;

class IEventEvaluator {
public:
    virtual ~IEventEvaluator() = default;
    // Each answers whether an event fired; its effects are then in `effects`. `stop` is set (never
    // cleared) when an effect of the event asks that no further events be evaluated.
    virtual bool EvaluateEventsForStack(const INorvastObjectMap& map, const ServerEventList& events,
                                        EffectList& effects, bool& stop, FiredEventList& fired,
                                        const CNorvastID& triggerer, const CNorvastID& playing) = 0;
    virtual bool EvaluateEventsForPlayer(const INorvastObjectMap& map, const ServerEventList& events,
                                         EffectList& effects, bool& stop, FiredEventList& fired,
                                         const CNorvastID& playing) = 0;
    virtual bool EvaluateEventsAtTurnStart(const INorvastObjectMap& map, const ServerEventList& events,
                                           EffectList& effects, FiredEventList& fired,
                                           const CNorvastID& player) = 0;
    // While muted, the evaluation writes nothing to its log (a move tried out before it is made).
    virtual void SetLogMuted(bool) {}
};

// Mutes the evaluator's log for its scope.
class CMutedEventLog {
public:
    explicit CMutedEventLog(IEventEvaluator& evaluator) : m_evaluator(evaluator) {
        m_evaluator.SetLogMuted(true);
    }
    ~CMutedEventLog() { m_evaluator.SetLogMuted(false); }
    CMutedEventLog(const CMutedEventLog&) = delete;
    CMutedEventLog& operator=(const CMutedEventLog&) = delete;

private:
    IEventEvaluator& m_evaluator;
};
