#pragma once
// The server's evaluation of scenario events: which event fires next, for which players, with which
// effects. Each call fires at most one event (for all its candidate players) and appends its effects
// to the caller's list; the chain runner applies them before it asks again. Every step is written to
// the event log. The model is only read here: all changes are the appended effects.
#include "Server/EventMgr/EventEffectResults.h"
#include "Server/EventMgr/IEventEvaluator.h"

#include "GlobalData/CNorvastID.h"

class CLogFile;

class CEventEvaluator : public IEventEvaluator {
public:
    // `log` may be null (nothing is written); it must outlive the evaluator's calls.
    explicit CEventEvaluator(CLogFile* log = nullptr) : m_log(log) {}
    void SetLog(CLogFile* log) { m_log = log; }
    // The spell-cast builder the spell results use; without one they append nothing.
    void SetSpellCastBuilder(EventSpellCastBuilder builder) { m_castSpell = std::move(builder); }

    bool EvaluateEventsForStack(const INorvastObjectMap& map, const ServerEventList& events,
                                EffectList& effects, bool& stop, FiredEventList& fired,
                                const CNorvastID& triggerer, const CNorvastID& playing) override;
    bool EvaluateEventsForPlayer(const INorvastObjectMap& map, const ServerEventList& events,
                                 EffectList& effects, bool& stop, FiredEventList& fired,
                                 const CNorvastID& playing) override;
    // The stop flag of the turn start is discarded: a battle there does not end the repetition.
    bool EvaluateEventsAtTurnStart(const INorvastObjectMap& map, const ServerEventList& events,
                                   EffectList& effects, FiredEventList& fired,
                                   const CNorvastID& player) override;
    void SetLogMuted(bool muted) override { m_muted = muted; }

    // One pass over the events: true when one fired, its effects then appended. `turnPlayer` is set only
    // at a turn start; a triggerer that names no stack counts as none.
    bool EvaluateEvents(const INorvastObjectMap& map, const ServerEventList& events, EffectList& effects,
                        bool& stop, FiredEventList& fired, const CNorvastID& turnPlayer,
                        const CNorvastID& triggerer, const CNorvastID& playing);
    // Tests one event for one player and, when it fires, appends its effects.
    bool RunEvent(const INorvastObjectMap& map, EffectList& effects, bool& stop, const CNorvastID& event,
                  const CNorvastID& player, const CNorvastID& triggerer, const CNorvastID& playing,
                  bool turnStart);
    // The turn, the enabled flag, every condition and the chance; a single-occurrence event that passes
    // appends the effect that disables it. False for an id that names no event.
    bool TestEventConditions(const INorvastObjectMap& map, EffectList& effects, const CNorvastID& player,
                             const CNorvastID& triggerer, bool turnStart, const CNorvastID& event);
    // Appends the effects of every effect record in record order; sets `stop` when one asks.
    void ExecuteEventEffects(const INorvastObjectMap& map, EffectList& effects, bool& stop,
                             const CNorvastID& event, const CNorvastID& player, const CNorvastID& triggerer,
                             const CNorvastID& playing);

private:
    // The log written to: none while muted.
    CLogFile* Log() const { return m_muted ? nullptr : m_log; }

    CLogFile* m_log;
    bool m_muted = false;
    EventSpellCastBuilder m_castSpell;
};
