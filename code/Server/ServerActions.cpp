/*
 * Turns an action id with its arguments into changes of the scenario map and messages sent through
 * the host's sender. Run looks up the action's row and takes one path by its form; the chain,
 * turn-start and new-turn forms have the operations build an EffectList first and then run it.
 * ExecuteEffectsStopping and RunEventsOfTrigger call each other: a list is applied, its triggers
 * are evaluated for events, and the effects of a fired event run as a nested list. m_depth counts
 * that nesting and must be back at its old value whenever a nested run returns.
 */
#include "Server/ServerActions.h"

#include "KyFile/CLogFile.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/INorMsgSender.h"

ServerActions::ServerActions(IServerActionHost& host, IServerActionOperations& operations,
                             IEventEvaluator& evaluator, CLogFile* eventLog)
    : m_host(host), m_operations(operations), m_evaluator(evaluator), m_eventLog(eventLog) {}

bool ServerActions::IsCurrentPlayer(const CNorvastID& player) const {
    const CNorvastID* current = m_host.GetCurrentPlayerId();
    return current && *current == player;
}

bool ServerActions::Run(ServerActionId action, const ServerActionArgs& args) {
    const ServerActionRow& row = GetServerActionRow(action);
    // A refusal leaves before any effect is built or message sent, so the end check is skipped as
    // well.
    if (row.currentPlayerOnly && !IsCurrentPlayer(args.player)) return ActionTrace(false, row.name);
    INorMsgSender& sender = m_host.GetActionSender();
    bool result = false;
    switch (row.form) {
    case ServerActionForm::Chain:
        result = RunChain(row, args);
        break;
    // The end check follows even when the direct operation answers false; the action still answers
    // what the operation said.
    case ServerActionForm::Direct:
        result = m_operations.RunDirect(action, args);
        sender.CheckScenarioEnd();
        break;
    case ServerActionForm::EndTurn:
        result = m_host.EndTurn();
        sender.CheckScenarioEnd();
        break;
    case ServerActionForm::TurnStart: {
        EffectList effects;
        result = m_operations.BuildEffects(action, args, m_host.GetActionMap(), effects);
        // What this run returns is dropped: the action answers with the builder's result, as the
        // chain form does.
        RunEventsOnly(m_host.GetActionMap(), sender, m_host.GetActionEvents(), effects, args.player);
        break;
    }
    case ServerActionForm::NewTurn: {
        EffectList effects;
        result = m_operations.BuildEffects(action, args, m_host.GetActionMap(), effects);
        // The first turn's new-turn effects set the game up; no event may react to them yet.
        if (IsFirstGameTurn())
            ApplyOnly(m_host.GetActionMap(), sender, effects);
        else
            ExecuteEffects(m_host.GetActionMap(), sender, m_host.GetActionEvents(), effects, CNorvastID(),
                           CNorvastID(), true);
        break;
    }
    case ServerActionForm::Chat:
        result = RunChat(args);
        break;
    }
    return ActionTrace(result, row.name);
}

// Only the builder sees the replaced player; the trigger below is still taken from the caller's
// arguments. Without a current player the builder gets an empty id.
bool ServerActions::RunChain(const ServerActionRow& row, const ServerActionArgs& args) {
    ServerActionArgs built = args;
    if (row.buildForCurrentPlayer) {
        const CNorvastID* current = m_host.GetCurrentPlayerId();
        built.player = current ? *current : CNorvastID();
    }
    INorvastObjectMap& map = m_host.GetActionMap();
    EffectList effects;
    const bool result = m_operations.BuildEffects(row.id, built, map, effects);
    const CNorvastID trigger = row.trigger == ServerActionTrigger::Stack ? args.stack : CNorvastID();
    // The playing stack is a copy of the trigger, so a row that sets stackPlaying without the
    // stack trigger still plays with an empty id.
    const CNorvastID playing = row.stackPlaying ? trigger : CNorvastID();
    // The list runs as the builder left it, whatever the builder answered.
    ExecuteEffects(map, m_host.GetActionSender(), m_host.GetActionEvents(), effects, trigger, playing, true);
    return result;
}

bool ServerActions::RunChat(const ServerActionArgs& args) {
    INorvastObjectMap& map = m_host.GetActionMap();
    // A missing object and an object that is no player both end here, before a message is sent,
    // because a dynamic_cast of null is null.
    const auto* speaker = dynamic_cast<const CNorPlayer*>(map.FindObject(args.player));
    if (!speaker) return false;
    CCmdChatMsg chat(args.target, speaker->GetRaceCategory().GetValue(), args.text.c_str());
    INorMsgSender& sender = m_host.GetActionSender();
    sender.SendTo(chat, args.target, true);
    sender.CheckScenarioEnd();
    return true;
}

bool ServerActions::IsFirstGameTurn() const {
    const CScenarioInfo* info = GetScenarioInfo(&m_host.GetActionMap());
    // Without scenario info this is false, so the new-turn effects run as a full chain with
    // events.
    return info && info->GetCurrentTurn().Get() == 1;
}

// For callers with no enclosing list: whether an effect stopped the events matters only to an
// outer run, so the flag is dropped here.
bool ServerActions::ExecuteEffects(INorvastObjectMap& map, INorMsgSender& sender,
                                   const ServerEventList& events, EffectList& effects,
                                   const CNorvastID& trigger, const CNorvastID& playing, bool endCheck) {
    bool stop = false;
    return ExecuteEffectsStopping(map, sender, events, effects, trigger, playing, endCheck, stop);
}

// An empty list leaves before the end check and before `stop` is reset, so callers pass it in as
// false. A failed Apply skips the events, the after-apply step and the end check. A failed event
// run does not: the list was applied, so its after-apply step and end check still happen, and only
// then is false returned.
bool ServerActions::ExecuteEffectsStopping(INorvastObjectMap& map, INorMsgSender& sender,
                                           const ServerEventList& events, EffectList& effects,
                                           const CNorvastID& trigger, const CNorvastID& playing,
                                           bool endCheck, bool& stop) {
    if (effects.IsEmpty()) return true;
    EffectTriggerList triggers;
    triggers.reserve(1);
    // The caller's trigger goes in ahead of those the effects add, so its events run first. With
    // no trigger from either source the count below is 0 and no event is evaluated.
    if (!trigger.IsEmpty()) triggers.push_back(trigger);
    stop = false;
    if (!ApplyEffects(map, sender, effects, stop, triggers)) return false;
    bool result = true;
    if (!stop) {
        // Only the triggers the list itself left; inner runs keep lists of their own.
        const size_t count = triggers.size();
        for (size_t i = 0; i < count && result && !stop; ++i)
            result = RunEventsOfTrigger(map, sender, events, triggers[i], playing, stop);
    }
    if (!AfterApplyEffects(map, sender, effects, stop)) return false;
    if (endCheck) sender.CheckScenarioEnd();
    return result;
}

bool ServerActions::RunEventsOfTrigger(INorvastObjectMap& map, INorMsgSender& sender,
                                       const ServerEventList& events, const CNorvastID& trigger,
                                       const CNorvastID& playing, bool& stop) {
    // The evaluation for a stack is used only when the trigger names a stack on the map now. Any
    // other id, or a stack that is gone, falls to the player evaluation, which is not told the
    // trigger.
    const bool forStack = !trigger.IsEmpty() && dynamic_cast<const CNorStack*>(map.FindObject(trigger));
    // Kept across the rounds of this trigger, so each evaluation is handed what the earlier ones
    // left in it; the next trigger starts with an empty list.
    FiredEventList fired;
    for (;;) {
        EffectList produced;
        const bool firedOne =
            forStack
                ? m_evaluator.EvaluateEventsForStack(map, events, produced, stop, fired, trigger, playing)
                : m_evaluator.EvaluateEventsForPlayer(map, events, produced, stop, fired, playing);
        // The outermost list runs at depth 0 and its events' effects at depth 1, so effects at
        // depth 32 are still applied. Their triggers are evaluated too, but only to learn whether
        // anything would follow: if nothing fired or was produced the chain ends normally, else
        // the false travels up through every enclosing run.
        if (m_depth >= kMaxInnerRunDepth) {
            if (produced.IsEmpty() && !firedOne) return true;
            if (m_eventLog)
                m_eventLog->WriteFormat(
                    "Event chain stopped: events nested more than %d deep, the effects of "
                    "the deeper events were not applied",
                    kMaxInnerRunDepth);
            return false;
        }
        bool innerStop = false;
        ++m_depth;
        // The inner run gets no trigger of its own, so further events come only from triggers its
        // effects leave. It also skips the end check, which is left to the outermost list.
        const bool ran = ExecuteEffectsStopping(map, sender, events, produced, CNorvastID(), CNorvastID(),
                                                false, innerStop);
        --m_depth;
        // A stop raised by the evaluator or inside the inner run reaches the enclosing list, where
        // it ends the loop over the remaining triggers and is passed to the after-apply step.
        stop = stop || innerStop;
        if (!ran) return false;
        if (stop || !firedOne) return true;
    }
}

bool ServerActions::ApplyEffects(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects,
                                 bool& stop, EffectTriggerList& triggers) {
    // By index: an effect may append further effects, which are applied in their turn.
    for (size_t i = 0; i < effects.Size(); ++i) {
        IEventEffect& effect = effects.At(i);
        // Stopping concerns events only: the effect itself and those after it in the list are
        // still applied.
        if (effect.StopsEvents()) stop = true;
        if (!effect.Apply(map, sender, triggers)) return false;
    }
    return true;
}

bool ServerActions::AfterApplyEffects(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects,
                                      bool stop) {
    for (size_t i = 0; i < effects.Size(); ++i) {
        if (!effects.At(i).AfterApply(map, sender, stop)) return false;
    }
    return true;
}

bool ServerActions::ApplyOnly(INorvastObjectMap& map, INorMsgSender& sender, EffectList& effects) {
    EffectTriggerList ignored;
    bool stop = false;
    if (!ApplyEffects(map, sender, effects, stop, ignored)) return false;
    return AfterApplyEffects(map, sender, effects, false);
}

// The fired events run one after another, not inside each other, so their number does not count
// towards the depth limit. A stopping effect ends only the events of its own chain, since
// ExecuteEffects drops the flag. The loop ends when an evaluation fires nothing, after the effects
// of that last round have run.
bool ServerActions::RunEventsOnly(INorvastObjectMap& map, INorMsgSender& sender,
                                  const ServerEventList& events, EffectList& effects,
                                  const CNorvastID& player) {
    if (!ExecuteEffects(map, sender, events, effects, CNorvastID(), CNorvastID(), true)) return false;
    FiredEventList fired;
    for (;;) {
        EffectList produced;
        const bool firedOne = m_evaluator.EvaluateEventsAtTurnStart(map, events, produced, fired, player);
        if (!ExecuteEffects(map, sender, events, produced, CNorvastID(), CNorvastID(), true)) return false;
        if (!firedOne) return true;
    }
}
