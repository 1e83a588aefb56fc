/*
 * Marks enemies as paralyzed, petrified, retreating, poisoned or frostbitten by writing status
 * bits and the current round to the battle state, without touching their hit points. Poison and
 * frostbite also store the id of the attack that caused them. The effect classes later read that
 * id back, look the attack up and take its damage from the afflicted unit on the map. Both pairs
 * share one body, in which IsPoison picks the bits, rounds and ids to use.
 */
#include "Battle/CBatAttackDisable.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

namespace {

int BatAttackDisableHp(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* found = GetUnit(map, unit);
    return found ? found->GetHitPoints() : 0;
}

// Either state closes a unit to both disabling attacks and to fear: a petrified unit cannot be
// paralyzed on top, nor the other way round.
bool BatAttackDisableOutOfAction(const CBattleState& battle, const CNorvastID& unit) {
    return battle.HasStatus(unit, CBattleState::kStatusParalyzed) ||
           battle.HasStatus(unit, CBattleState::kStatusPetrified);
}

} // namespace

bool CanFlee(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit) {
    const CNorvastID group = GetUnitGroupId(battle, unit, true);
    // The answer is for the unit's whole group, and the last argument says whether that group is
    // the attacking side.
    return CanGroupRetreat(map, group, group == battle.GetAttackerGroupId());
}

CNorvastID& CBatAttackStatus::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackStatus::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                   CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackStatus::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackStatus::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                const CNorvastID& target) {
    // Without an attack there is nothing to suffer.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

bool CBatAttackStatus::InTargetGroup(const CBattleState& battle, const CNorvastID& target) {
    // A unit the battle lacks (a battle position id among them) would count as a defender.
    CNorvastID group;
    return battle.HasUnit(target) && GetUnitGroupId(battle, target, true) == GetTargetGroupId(battle, group);
}

bool CBatAttackDisableBase::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                          const CNorvastID& target) {
    return InTargetGroup(battle, target) && !BatAttackDisableOutOfAction(battle, target);
}

bool CBatAttackDisableBase::DisablesTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return true;
}

void CBatAttackDisableBase::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                  CBatActionResult& result) {
    // A null attack counts as immune, so m_attack can be used below without another test.
    if (IsImmune(map, battle, target) || !GetUnit(map, target)) return;
    // The target lost no hit points, but an entry of 0 still lists it in the result as a unit that
    // was hit.
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
    battle.SetStatus(target, DisableStatus(), true);
    // The round is stored beside the status so that later code can tell when the disable began.
    battle.SetDisableRound(target, battle.GetRound());
    if (m_attack->IsInfinite()) battle.SetStatus(target, CBattleState::kStatusDisableLasting, true);
}

bool CBatAttackParalyze::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_PARALYZE;
    return true;
}

int CBatAttackParalyze::DisableStatus() const {
    return CBattleState::kStatusParalyzed;
}

bool CBatAttackPetrify::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_PETRIFY;
    return true;
}

int CBatAttackPetrify::DisableStatus() const {
    return CBattleState::kStatusPetrified;
}

bool CBatAttackFear::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                   const CNorvastID& target) {
    // A unit already retreating has nothing more to fear, so it is refused here, while paralysis
    // and petrification still accept it.
    return InTargetGroup(battle, target) && !battle.HasStatus(target, CBattleState::kStatusRetreating) &&
           !BatAttackDisableOutOfAction(battle, target);
}

bool CBatAttackFear::DisablesTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                    const CNorvastID& target) {
    // This is the same test OnHit makes, so the two must change together: fear disables exactly
    // when the target cannot flee.
    return !CanFlee(map, battle, target);
}

bool CBatAttackFear::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_FEAR;
    return true;
}

void CBatAttackFear::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                           CBatActionResult& result) {
    if (IsImmune(map, battle, target) || !GetUnit(map, target)) return;
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
    // A target whose group can retreat is only marked as retreating and gets no disable round. One
    // that cannot is paralyzed instead, under the same status CBatAttackParalyze sets, but without
    // a lasting bit even when the attack is infinite.
    if (CanFlee(map, battle, target)) {
        battle.SetStatus(target, CBattleState::kStatusRetreating, true);
        return;
    }
    battle.SetStatus(target, CBattleState::kStatusParalyzed, true);
    battle.SetDisableRound(target, battle.GetRound());
}

bool CBatAttackLastingDamage::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                            const CNorvastID& target) {
    if (!InTargetGroup(battle, target) || battle.HasStatus(target, CBattleState::kStatusRetreating))
        return false;
    const int status = IsPoison() ? CBattleState::kStatusPoisoned : CBattleState::kStatusFrostbitten;
    if (!battle.HasStatus(target, status)) return true;
    // An unknown attack on the target counts as no damage: anything may replace it.
    const IAttack* current =
        FindGlobalAttack(IsPoison() ? battle.GetPoisonAttackId(target) : battle.GetFrostbiteAttackId(target));
    const int currentDamage = current ? current->GetQtyDamage() : 0;
    const int damage = m_attack ? m_attack->GetQtyDamage() : 0;
    // Equal damage is accepted, which lets the same attack renew its effect with a new start
    // round. On a target poisoned for 20, an attack of 15 is refused, while 20 or 30 takes over. A
    // null attack counts as 0.
    return damage >= currentDamage;
}

void CBatAttackLastingDamage::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                    CBatActionResult& result) {
    // No immunity test here: the engine made it before the hit.
    if (!m_attack || !GetUnit(map, target)) return;
    const bool poison = IsPoison();
    const int lasting = poison ? CBattleState::kStatusPoisonLasting : CBattleState::kStatusFrostbiteLasting;
    // The lasting bit is cleared first because the target may still carry one from an earlier
    // infinite attack. Without this, a finite attack that replaces it would become lasting too.
    battle.SetStatus(target, lasting, false);
    battle.SetStatus(target, poison ? CBattleState::kStatusPoisoned : CBattleState::kStatusFrostbitten, true);
    if (m_attack->IsInfinite()) battle.SetStatus(target, lasting, true);
    const CNorvastID attackId = m_attack->GetId();
    // Poison and frostbite keep separate rounds and attack ids, so a unit can suffer both at once
    // and neither overwrites the other. The stored id decides the later damage.
    if (poison) {
        battle.SetPoisonRound(target, battle.GetRound());
        battle.SetPoisonAttackId(target, attackId);
    } else {
        battle.SetFrostbiteRound(target, battle.GetRound());
        battle.SetFrostbiteAttackId(target, attackId);
    }
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
}

bool CBatAttackPoison::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_POISON;
    return true;
}

bool CBatAttackFrostbite::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_FROSTBITE;
    return true;
}

bool CBatAttackLastingDamageEffect::IsValidTarget(const INorvastObjectMap*, const CBattleState&,
                                                  const CNorvastID&) {
    // The effect falls on m_unit whatever target is passed, so there is nothing to refuse.
    return true;
}

CNorvastID& CBatAttackLastingDamageEffect::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_unit, true);
    return out;
}

void CBatAttackLastingDamageEffect::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                                CBatTargetList& targets) {
    const CNorUnitGroup* group = GetUnitGroupOf(map, GetUnitGroupId(battle, m_unit, true));
    const int position = group ? group->GetUnitPosition(m_unit) : -1;
    // A missing group, or a unit with no position in it, adds no target.
    if (position >= 0) targets.insert(position);
}

void CBatAttackLastingDamageEffect::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID&,
                                          CBatActionResult& result) {
    if (!GetUnit(map, m_unit)) return;
    // The damage is looked up anew each time the effect strikes. It is the attack's plain number,
    // with no armour, boost or random bonus, unlike a direct hit. An attack that cannot be found
    // gives 0.
    const IAttack* attack =
        FindGlobalAttack(IsPoison() ? battle.GetPoisonAttackId(m_unit) : battle.GetFrostbiteAttackId(m_unit));
    const int loss = attack ? attack->GetQtyDamage() : 0;
    const CNorvastID type = GetUnitTypeId(map, m_unit);
    const int before = BatAttackDisableHp(map, m_unit);
    // A loss of 0 skips the change on the map, but the steps below still run, so the unit gets its
    // entry in the result.
    if (loss > 0) VisitorChangeUnitHP(m_unit, -loss, map, kVisitorApply);
    MarkDeadIfKilled(map, battle, m_unit);
    const int after = BatAttackDisableHp(map, m_unit);
    // The recorded loss is the measured difference, which can be smaller than the attack's damage
    // when the unit had fewer hit points left.
    result.AddUnitResult(m_unit, type, before - after);
    battle.SetUnitHp(m_unit, after);
}

bool CBatAttackPoisonEffect::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_POISON;
    return true;
}

bool CBatAttackFrostbiteEffect::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_FROSTBITE;
    return true;
}
