/*
 * Turns a walk into an attack that knows when it has succeeded. Execute starts the walk, or
 * empties the stack's movement when it is to wait; afterwards the server messages for battles,
 * city entries and broken rods set m_second. GetStatus shows m_second only while the move itself
 * still counts as running, so any settled result of the walk takes precedence.
 */
#include "ai/Tactic/AiAttackActions.h"

#include "ai/IAiServerActions.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorRod.h"

// The battle the attack aimed at finishes it; any other battle interrupts the walk.
void CAiBasicAttackStackAction::BattleStart(const CCmdBattleStartMsg& msg) {
    // Both sides must match, so a battle in which this stack is the defender also goes to the
    // walk's handler.
    if (msg.battle.GetAttackerGroupId() == m_stack && msg.battle.GetDefenderGroupId() == m_target)
        m_second = kAiStatusFinished;
    else
        CAiMoveStackAction::BattleStart(msg);
}

int32_t CAiBasicAttackStackAction::GetStatus(const INorvastObjectMap*) {
    // Until the awaited battle flips m_second, a walk that is still running is reported as
    // interrupted.
    return MoveStatus() == kAiStatusRunning ? m_second : MoveStatus();
}

double CAiAttackStackAction::AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) {
    // A waiting stack does not walk, so the walk's adjustment is skipped and the score comes back
    // unchanged.
    if (!m_wait) return CAiBasicAttackStackAction::AdjustScore(map, score, tactic);
    MarkDone();
    return score;
}

void CAiAttackStackAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) {
    if (!m_wait) {
        CAiBasicAttackStackAction::Execute(map, actions, tactic);
        return;
    }
    // The walk's Execute is not run on this path, so the three pointers are stored here, ahead of
    // the server call.
    m_map = map;
    m_actions = &actions;
    m_tactic = &tactic;
    actions.StackEmptyMoveAllowance(m_stack);
}

void CAiBasicAttackCityAction::Execute(INorvastObjectMap* map, IAiServerActions& actions,
                                       IAiTacticInternal& tactic) {
    // Has to be set before Execute starts the walk.
    StopOnTargetWhenBeside();
    CAiMoveStackAction::Execute(map, actions, tactic);
}

void CAiBasicAttackCityAction::BattleStart(const CCmdBattleStartMsg& msg) {
    if (msg.battle.GetAttackerGroupId() == m_stack && msg.battle.GetDefenderGroupId() == m_target)
        m_second = kAiStatusFinished;
    else
        CAiMoveStackAction::BattleStart(msg);
}

void CAiBasicAttackCityAction::MoveStackIntoCity(const CCmdMoveStackMsg& msg) {
    // Taking an empty town brings no battle, so the entry itself is the sign of success.
    if (msg.stack == m_stack && msg.cityEntered == m_target) m_second = kAiStatusFinished;
}

int32_t CAiBasicAttackCityAction::GetStatus(const INorvastObjectMap*) {
    return MoveStatus() == kAiStatusRunning ? m_second : MoveStatus();
}

double CAiAttackCityAction::AdjustScore(const INorvastObjectMap* map, double score, IAiTacticInternal& tactic) {
    if (!m_wait) return CAiBasicAttackCityAction::AdjustScore(map, score, tactic);
    MarkDone();
    return score;
}

void CAiAttackCityAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) {
    if (!m_wait) {
        CAiBasicAttackCityAction::Execute(map, actions, tactic);
        return;
    }
    m_map = map;
    m_actions = &actions;
    m_tactic = &tactic;
    actions.StackEmptyMoveAllowance(m_stack);
}

void CAiAttackRodAction::Execute(INorvastObjectMap* map, IAiServerActions& actions, IAiTacticInternal& tactic) {
    // A rod broken meanwhile leaves nothing to walk onto.
    if (!GetRod(map, m_target)) {
        // Set on the move status because GetStatus ignores m_second unless the move is running.
        SetMoveStatus(kAiStatusFinished);
        return;
    }
    // The search stops beside the rod, which no stack may stand on; the server breaks the rod when
    // the walk is asked to stop on its cell.
    StopOnTargetWhenBeside();
    CAiMoveStackAction::Execute(map, actions, tactic);
}

void CAiAttackRodAction::BreakRod(const CCmdBreakRodMsg& msg) {
    // The message is matched by the rod's cell, not by its id.
    if (msg.stack == m_stack && msg.cell == m_cell) m_second = kAiStatusFinished;
}

int32_t CAiAttackRodAction::GetStatus(const INorvastObjectMap*) {
    return MoveStatus() == kAiStatusRunning ? m_second : MoveStatus();
}
