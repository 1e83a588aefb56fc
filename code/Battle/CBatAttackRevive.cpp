/*
 * Works out the targets and effects of three actions a unit performs on its own group: revival,
 * cure and an extra turn. FillTargets passes the action itself to FillTargetsByReach, and
 * IsValidTarget compares a unit's group with the one GetTargetGroupId gives, then applies the
 * action's own conditions. OnHit makes the change: a revival goes to the scenario map first and is
 * then copied into the battle state, while a cure and an extra turn change the battle state alone.
 * OnHit does not test the target again, so its validity must be settled beforehand.
 */
#include "Battle/CBatAttackRevive.h"

#include "Battle/CBatAttackHeal.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>

namespace {

// The target belongs to the group the action serves.
bool BatAttackReviveInGroup(IBatAttack& action, const CBattleState& battle, const CNorvastID& target) {
    // GetTargetGroupId fills this local and returns a reference to it, so it has to live until the
    // comparison is done. The call is virtual, so the group is the one the concrete action names.
    CNorvastID group;
    return GetUnitGroupId(battle, target, true) == action.GetTargetGroupId(battle, group);
}

} // namespace

bool CBatAttackRevive::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                     const CNorvastID& target) {
    return BatAttackReviveInGroup(*this, battle, target) && IsRevivable(battle, target);
}

CNorvastID& CBatAttackRevive::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackRevive::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                   CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
}

bool CBatAttackRevive::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_REVIVE;
    return true;
}

void CBatAttackRevive::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                             CBatActionResult& result) {
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    if (!soldier) return;
    // Half the type's hit points, but never 0: a type of 1 hit point would come back dead in the
    // scenario while the battle counts it alive.
    const int amount = std::max(1, soldier->GetHitPoints() * 50 / 100);
    // For a type of 75 hit points amount is 75 * 50 / 100 = 37; for a type of 1 the division gives
    // 0 and max raises it to 1. The scenario unit is revived first, and if it is still missing or
    // not alive afterwards, the battle state stays untouched.
    VisitorReviveUnit(target, map, kVisitorApply);
    const CNorUnit* unit = GetUnit(map, target);
    if (!unit || !unit->IsAlive()) return;
    // The revival itself decides how many hit points the unit has now, so only the difference is
    // applied: with an amount of 37 and a unit standing at 1, delta is 36. It is negative when the
    // unit has more than the amount.
    const int delta = amount - unit->GetHitPoints();
    if (delta != 0) VisitorChangeUnitHP(target, delta, map, kVisitorApply);
    // The unit is looked up again after the change, and its actual hit points, not the computed
    // amount, go to the battle state and the result, so both agree with the scenario.
    unit = GetUnit(map, target);
    if (!unit) return;
    battle.SetStatus(target, CBattleState::kStatusDead, false);
    battle.SetStatus(target, CBattleState::kStatusDeathCounted, false);
    battle.SetRevived(target, true);
    battle.SetUnitHp(target, unit->GetHitPoints());
    result.AddUnitResult(target, unit->GetTypeId(), unit->GetHitPoints());
}

bool CBatAttackRevive::IsRevive(const CBattleState&) {
    return true;
}

bool CBatAttackCure::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                   const CNorvastID& target) {
    return BatAttackReviveInGroup(*this, battle, target) && IsCurable(battle, target);
}

CNorvastID& CBatAttackCure::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackCure::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                 CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
}

bool CBatAttackCure::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_CURE;
    return true;
}

void CBatAttackCure::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                           CBatActionResult& result) {
    // Each effect has a second, lasting bit; clearing just one of the two would leave the other
    // set on the unit.
    for (int status : {CBattleState::kStatusPoisoned, CBattleState::kStatusPoisonLasting,
                       CBattleState::kStatusFrostbitten, CBattleState::kStatusFrostbiteLasting})
        battle.SetStatus(target, status, false);
    battle.SetStatus(target, CBattleState::kStatusCurePending, true);
    // The amount is 0 because a cure changes no hit points; the entry still names the unit as
    // affected.
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
}

bool CBatAttackGiveAttack::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                         const CNorvastID& target) {
    if (!BatAttackReviveInGroup(*this, battle, target)) return false;
    if (battle.HasStatus(target, CBattleState::kStatusRetreating) || target == m_actor) return false;
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    const IAttack* first = soldier ? soldier->GetAttack() : nullptr;
    // A target without a soldier or a first attack passes. Refusing units whose first attack gives
    // turns keeps two of them from handing turns back and forth.
    return !first || !(first->GetAttackClass() == LAttackClass::L_GIVE_ATTACK);
}

CNorvastID& CBatAttackGiveAttack::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackGiveAttack::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                       CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
}

bool CBatAttackGiveAttack::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_GIVE_ATTACK;
    return true;
}

void CBatAttackGiveAttack::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                 CBatActionResult& result) {
    const IUsSoldier* soldier = GetUnitSoldier(map, target);
    // A target without soldier data counts as attacking once.
    battle.QueueInsertAt(target, soldier && soldier->AttacksTwice() ? 2 : 1, 1);
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
}
