#pragma once
// Recording doubles for the action and chain tests: a sender, effects and a scripted event
// evaluator that write what happens to one shared journal, and a host and operations seam whose
// answers a test sets. The map holds a few stacks (two made from one template), a player and the
// scenario information with the game turn.
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/IEventEvaluator.h"
#include "Server/IEventEffect.h"
#include "Server/INorMsgSender.h"
#include "Server/ServerActionSeams.h"

#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace chaintest {

using Journal = std::vector<std::string>;

// The id's text form, "none" for the empty id.
std::string Name(const CNorvastID& id);

class RecordingSender : public INorMsgSender {
public:
    explicit RecordingSender(Journal& journal) : m_journal(journal) {}
    bool SendRefresh() override;
    bool SendTo(CCommandMsg& command, const CNorvastID& player, bool refreshAfter) override;
    bool SendCommand(CCommandMsg& command, bool refreshAfter) override;
    bool StartBattle(bool duel, const CNorvastID& attacker, const CNorvastID& defender) override;
    bool EndBattle(CBatLogic& logic, const CBattleState& state) override;
    bool SetDelayedEnd(bool delayed) override;
    bool ScenarioWon(const CNorvastID& winner) override;
    bool CheckScenarioEnd() override;

private:
    Journal& m_journal;
};

// An effect that records each operation as "<operation> <name>" and does what it is told: the
// answers of its operations, triggers to append on Apply, effects to append to the running list.
class RecordingEffect : public CEventEffectBase {
public:
    RecordingEffect(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    ~RecordingEffect() override;

    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) override;
    bool StopsEvents() const override;

    bool applyAnswer = true;
    bool afterAnswer = true;
    bool stops = false;
    // Sends a chat command carrying its name to every player when applied, and when `sendsAfter`
    // is set, another one from AfterApply.
    bool sends = false;
    bool sendsAfter = false;
    std::vector<CNorvastID> addTriggers;
    // Appended to `appendTo` when applied.
    EffectList* appendTo = nullptr;
    std::function<IEventEffect*()> append;
    // Counts destructions when set.
    int* destroyed = nullptr;

private:
    Journal& m_journal;
    std::string m_name;
};

// One scripted answer of the evaluator: whether an event fired, the effects it produced, and
// whether it asks to stop.
struct EvalStep {
    bool fired = false;
    std::function<void(EffectList&)> produce;
    bool stop = false;
};

// Answers from its script in order; once the script is used up, from `fallback` when set, else
// "nothing fired". Records every call with its trigger, the number of fired ids it was given and
// the player.
class ScriptedEvaluator : public IEventEvaluator {
public:
    explicit ScriptedEvaluator(Journal& journal) : m_journal(journal) {}
    bool EvaluateEventsForStack(const INorvastObjectMap& map, const ServerEventList& events,
                                EffectList& effects, bool& stop, FiredEventList& fired,
                                const CNorvastID& triggerer, const CNorvastID& playing) override;
    bool EvaluateEventsForPlayer(const INorvastObjectMap& map, const ServerEventList& events,
                                 EffectList& effects, bool& stop, FiredEventList& fired,
                                 const CNorvastID& playing) override;
    bool EvaluateEventsAtTurnStart(const INorvastObjectMap& map, const ServerEventList& events,
                                   EffectList& effects, FiredEventList& fired,
                                   const CNorvastID& player) override;

    std::deque<EvalStep> script;
    std::function<EvalStep()> fallback;
    int calls = 0;

private:
    bool Answer(EffectList& effects, bool& stop, FiredEventList& fired);
    Journal& m_journal;
};

// The map of the tests: stacks A, B (both from template T) and C, a player P1, a second player P2
// and the scenario information at game turn `turn`.
class ChainWorld {
public:
    explicit ChainWorld(int turn = 3);
    CNorvastScenarioMap map;
    CNorvastID stackA, stackB, stackC, stackTemplate, player1, player2;
    void SetTurn(int turn);
};

class RecordingHost : public IServerActionHost {
public:
    RecordingHost(Journal& journal, INorvastObjectMap& map, INorMsgSender& sender)
        : m_journal(journal), m_map(map), m_sender(sender) {}
    INorvastObjectMap& GetActionMap() override { return m_map; }
    INorMsgSender& GetActionSender() override { return m_sender; }
    const ServerEventList& GetActionEvents() override { return m_events; }
    const CNorvastID* GetCurrentPlayerId() const override { return hasCurrent ? &current : nullptr; }
    bool EndTurn() override;

    bool hasCurrent = false;
    CNorvastID current;
    bool endTurnAnswer = true;

private:
    Journal& m_journal;
    INorvastObjectMap& m_map;
    INorMsgSender& m_sender;
    ServerEventList m_events;
};

// Records "build <action> <player>" and "direct <action>"; a build appends the effects `effects`
// makes and answers `buildAnswer`.
class RecordingOperations : public IServerActionOperations {
public:
    explicit RecordingOperations(Journal& journal) : m_journal(journal) {}
    bool BuildEffects(ServerActionId action, const ServerActionArgs& args, const INorvastObjectMap& map,
                      EffectList& effects) override;
    bool RunDirect(ServerActionId action, const ServerActionArgs& args) override;

    bool buildAnswer = true;
    bool directAnswer = true;
    std::function<void(EffectList&)> effects;

private:
    Journal& m_journal;
};

} // namespace chaintest
