#pragma once
// The single door through which game actions happen on the server. Each action is a method named by
// its action string (ServerActionRows.h): it checks the current player where the action asks for
// it, then builds an effect list and runs it through the chain runner, or calls a direct site or
// stack operation, and checks whether the scenario has ended.
//
// The chain runner applies a list, lets the scenario's events react for every trigger the effects
// left, runs what the events produce as inner runs (which may trigger further events), and ends
// with the after-apply step and the end check. Inner runs nest at most kMaxInnerRunDepth deep: an
// event chain that would go deeper is not run, what was applied stays, and the event log gets one
// line.
#include "GlobalData/CNorvastID.h"
#include "Server/EventMgr/IEventEvaluator.h"
#include "Server/IEventEffect.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

class CLogFile;
class EffectList;
class INorMsgSender;
class INorvastObjectMap;

class ServerActions {
public:
    static constexpr int kMaxInnerRunDepth = 32;

    // `eventLog` may be null (no log).
    ServerActions(IServerActionHost& host, IServerActionOperations& operations, IEventEvaluator& evaluator,
                  CLogFile* eventLog);
    ServerActions(const ServerActions&) = delete;
    ServerActions& operator=(const ServerActions&) = delete;

    // One method per action string.
#define KY_SERVER_ACTION_METHOD(name, ret, ...)                                                              \
    ret name(const ServerActionArgs& args) {                                                                 \
        return static_cast<ret>(Run(ServerActionId::name, args));                                            \
    }
    KY_SERVER_ACTIONS(KY_SERVER_ACTION_METHOD)
#undef KY_SERVER_ACTION_METHOD

    // The action of the row; what the action's method answers.
    bool Run(ServerActionId action, const ServerActionArgs& args);

    // Answers `result` unchanged; the action string names the action and has no other use.
    static bool ActionTrace(bool result, const char* action) {
        static_cast<void>(action);
        return result;
    }
    // True when the entry at the current player index has the player; false without a current
    // player.
    bool IsCurrentPlayer(const CNorvastID& player) const;

    // The chain runner. An empty list answers true and does nothing else.
    bool ExecuteEffects(INorvastObjectMap& map, INorMsgSender& sender, const ServerEventList& events,
                        EffectList& effects, const CNorvastID& trigger, const CNorvastID& playing,
                        bool endCheck);
    // Applies every effect in order (appended ones too); `stop` is set by an effect that stops
    // events. The first false Apply ends the walk with false.
    static bool ApplyEffects(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects, bool& stop,
                             EffectTriggerList& triggers);
    static bool AfterApplyEffects(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects,
                                  bool stop);
    // Applies the list and its after-apply step: no events, no end check.
    static bool ApplyOnly(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects);
    // The turn start of a player: the list as a chain, then the events for that player, one fired
    // event at a time, each run as a chain, until none fires.
    bool RunEventsOnly(INorvastObjectMap& map, INorMsgSender& sender, const ServerEventList& events,
                       EffectList& effects, const CNorvastID& player);

private:
    bool ExecuteEffectsStopping(INorvastObjectMap& map, INorMsgSender& sender, const ServerEventList& events,
                                EffectList& effects, const CNorvastID& trigger, const CNorvastID& playing,
                                bool endCheck, bool& stop);
    // The events of one trigger, fired one at a time and run as inner runs; false when one failed.
    bool RunEventsOfTrigger(INorvastObjectMap& map, INorMsgSender& sender, const ServerEventList& events,
                            const CNorvastID& trigger, const CNorvastID& playing, bool& stop);
    bool RunChain(const ServerActionRow& row, const ServerActionArgs& args);
    bool RunChat(const ServerActionArgs& args);
    bool IsFirstGameTurn() const;

    IServerActionHost& m_host;
    IServerActionOperations& m_operations;
    IEventEvaluator& m_evaluator;
    CLogFile* m_eventLog;
    // How many inner runs enclose the current one.
    int m_depth = 0;
};
