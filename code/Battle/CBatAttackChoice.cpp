/*
 * Carries out the turn choices that are no attack: OnHit drops the target, map and result it is
 * handed and calls the concrete choice's Apply, which changes nothing but the actor's entries in
 * the battle state.
 */
#include "Battle/CBatAttackChoice.h"

#include "BattleRecord/CBattleState.h"

CNorvastID& CBatAttackChoice::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

bool CBatAttackChoice::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) {
    return false;
}

void CBatAttackChoice::OnHit(INorvastObjectMap*, CBattleState& battle, const CNorvastID&, CBatActionResult&) {
    // The choice is the actor's own whatever id the request carried as its target.
    Apply(battle);
}

bool CBatAttackPlainChoice::IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return true;
}

void CBatAttackWait::Apply(CBattleState& battle) {
    battle.QueueAppend(m_actor, 1);
    battle.SetWaited(m_actor, true);
}

void CBatAttackDefend::Apply(CBattleState& battle) {
    battle.SetStatus(m_actor, CBattleState::kStatusDefending, true);
}

void CBatAttackRetreat::Apply(CBattleState& battle) {
    // Reads the flag CBatAttackWait sets; a unit that has not waited retreats without losing its
    // next initiative.
    if (battle.HasWaited(m_actor)) battle.SetSkipNextInitiative(m_actor, true);
    battle.SetStatus(m_actor, CBattleState::kStatusRetreating, true);
}
