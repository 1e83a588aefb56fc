/*
 * Runs a computer player's strategic turn in small steps. PrepareTurn settles the goals and the
 * budget, BeginTurn opens the first pass, and Think is then called until it returns false. One
 * call of Think lets one list generate, or turns one evaluation into actions, or runs one action.
 * After an action the whole pass starts over, because evaluations and actions made earlier
 * describe a map that may have changed.
 */
#include "ai/AiLayers.h"

#include "ai/AiMessenger.h"
#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStandingOrders.h"
#include "ai/Strat/AiStratPlayers.h"
#include "ai/Strat/AiStratBudget.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/INorvastObjectMap.h"

#include <algorithm>

CAiStrategic::CAiStrategic(const AiLayerContext& context)
    : CAiLayerBase(context), m_player(MakeAiStratPlayer(context.map, context.player)),
      m_budget(std::make_unique<AiStratBudget>(context.map, context.player)) {
    BuildGoalLists();
}

void CAiStrategic::BuildGoalLists() {
    m_lists.clear();
    m_player->BuildLists(m_lists, m_context.map, m_context.player);
    // The position is parked at the end, so that Think asks no list for evaluations until
    // StartPass sets it back to 0.
    m_listPos = m_lists.size();
}

CAiStrategic::~CAiStrategic() = default;

int32_t CAiStrategic::GetTurn() const {
    const CScenarioInfo* info = m_context.map ? GetScenarioInfo(m_context.map) : nullptr;
    return info ? info->GetCurrentTurn().Get() : 0;
}

void CAiStrategic::PrepareTurn(int32_t turn, bool, bool) {
    if (turn == 1) Reset();
    // The goals follow the player's state at the turn's start, as a layer made by the load of a save
    // would find them: a player captured since has none, one without goals gets them when he has any.
    // A load makes the layer anew and saves carry no lists, so a game and its reload play alike.
    const CNorPlayer* self = m_context.map ? GetPlayer(m_context.map, m_context.player) : nullptr;
    if (m_lists.empty() || !self || self->IsCaptured()) BuildGoalLists();
    // Comes after the rebuild, since the budget makes its records from the lists; a goal missing
    // here would count as over budget all turn.
    m_budget->Init(m_lists, m_memory, GetTurn());
}

void CAiStrategic::Reset() {
    AiHandOutStandingOrders(m_context.map, m_context.player);
}

void CAiStrategic::BeginTurn(int32_t) {
    if (m_context.actions) m_player->BeginTurn(m_context.map, *m_context.actions, m_context.player);
    // Acts that failed or had no effect are barred for one turn only and may be tried again from
    // here on.
    m_passedOver.clear();
    StartPass();
    for (auto& list : m_lists)
        list->BeginTurn(m_context.map, *this);
}

void CAiStrategic::Finish() {
    for (auto& list : m_lists)
        list->Finish();
}

void CAiStrategic::StartPass() {
    // This destroys the evaluations and actions, so no reference to one may be used afterwards;
    // Think therefore calls it only once RunAction has returned.
    m_evals.clear();
    m_actions.clear();
    m_listPos = 0;
    m_evalPos = 0;
    m_actionPos = 0;
}

bool CAiStrategic::IsPassedOver(const IAiStratAction& action) const {
    const CNorvastID* target = action.GetTargetId();
    // A missing target is keyed as the empty id, the same way RunAction stores it; the two must
    // agree or a barred act would not be recognised.
    const PassedOver key{action.Kind(), target ? *target : CNorvastID(), action.GetSubjectId()};
    return std::find(m_passedOver.begin(), m_passedOver.end(), key) != m_passedOver.end();
}

bool CAiStrategic::Think() {
    if (m_listPos < m_lists.size()) {
        m_lists[m_listPos++]->Generate(m_evals, m_context.map, *this);
        m_evalPos = 0;
        return true;
    }
    const int32_t turn = GetTurn();
    while (m_evalPos < m_evals.size()) {
        IAiStratActionEval& eval = *m_evals[m_evalPos];
        const CNorvastID* target = eval.GetTargetId();
        // Skips a target this goal has already acted on this turn: a stack upgraded on turn 12 is
        // not evaluated again until turn 13. The empty id is exempt, so such goals can act
        // repeatedly within a turn.
        if (target && !target->IsEmpty() && m_memory.Get(*target, eval.Kind()) >= turn) {
            ++m_evalPos;
            continue;
        }
        eval.MakeActions(m_actions, m_context.map, *this);
        ++m_evalPos;
        m_actionPos = 0;
        return true;
    }
    // The first act of the pass that is not passed over.
    while (m_actionPos < m_actions.size() && IsPassedOver(*m_actions[m_actionPos].action))
        ++m_actionPos;
    // A full pass without an action left to run is the end of the turn's thinking.
    if (m_actionPos >= m_actions.size()) return false;
    RunAction(*m_actions[m_actionPos].action);
    StartPass();
    return true;
}

void CAiStrategic::RunAction(IAiStratAction& action) {
    // Read before the action runs, so that a later difference shows whether the map really
    // changed.
    const int64_t before = m_context.map ? m_context.map->GetChangeCount() : 0;
    const bool done = action.Execute(m_context.map, *this);
    const CNorvastID target = action.GetTargetId() ? *action.GetTargetId() : CNorvastID();
    if (done) {
        m_memory.Set(target, GetTurn(), action.Kind());
        // Must follow Execute, as the amount spent is found by comparing the bank with its earlier
        // snapshot.
        m_budget->Spend(action.Kind());
    }
    const bool changed = m_context.map && m_context.map->GetChangeCount() != before;
    // An act reported as done that changed nothing is barred as well; the next pass would see the
    // same map and could choose it again without end.
    if (!done || !changed) m_passedOver.push_back({action.Kind(), target, action.GetSubjectId()});
    if (m_context.actions)
        m_context.actions->OnStrategicAct(m_context.player, action.Kind(), target, action.GetSubjectId(),
                                          action.Describe(), done, changed);
}

bool CAiStrategic::IsDone() const {
    return m_listPos >= m_lists.size() && m_evalPos >= m_evals.size() && m_actionPos >= m_actions.size();
}

bool CAiStrategic::Stream(CKyStream& stream, int32_t) {
    // Only the memory is streamed. Lists and budget are made anew in PrepareTurn.
    return m_memory.Stream(stream);
}

void CAiStrategic::Say(const CNorvastID& to, const LAiMsgCategory& category) {
    if (m_context.messenger) m_context.messenger->Say(to, category);
}
