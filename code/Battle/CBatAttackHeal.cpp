/*
 * Restores hit points to the actor's own group and decides which allies may be chosen. Validity
 * looks first at wounds and consults the owner's second attack only when the target is not
 * wounded, so a cure or revival there widens the choice. The hit itself only heals; it neither
 * cures nor revives. The attack count and the second attack are cached in the object after their
 * first lookup.
 */
#include "Battle/CBatAttackHeal.h"

#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitVisitors.h"

bool IsCurable(const CBattleState& battle, const CNorvastID& unit) {
    for (int status :
         {CBattleState::kStatusParalyzed, CBattleState::kStatusPetrified, CBattleState::kStatusPoisoned,
          CBattleState::kStatusFrostbitten, CBattleState::kStatusTransformedByOther})
        if (battle.HasStatus(unit, status)) return true;
    return false;
}

bool IsRevivable(const CBattleState& battle, const CNorvastID& unit) {
    return battle.HasUnit(unit) && battle.HasStatus(unit, CBattleState::kStatusDead) &&
           battle.HasStatus(unit, CBattleState::kStatusDeathCounted) && !battle.WasRevived(unit);
}

const IAttack* CBatAttackHeal::SecondAttack(const INorvastObjectMap* map) {
    // A negative count means not counted yet; afterwards the stored count is reused for the life
    // of the object.
    if (m_attackCount < 0) m_attackCount = CountOwnerAttacks(map, m_attackOwner, kBatActionAttack);
    // Only a unit's own first attack falls back on its second; an item's never does.
    if (m_attackNumber != 1 || m_attackOwner.GetType() == kIdTypeItem || m_attackCount <= 1) return nullptr;
    // A separate flag is needed because the lookup may rightly yield null, which the pointer alone
    // could not tell from not having looked.
    if (!m_secondLookedUp) {
        m_secondAttack = GetOwnerAttack(map, m_attackOwner, 2);
        m_secondLookedUp = true;
    }
    return m_secondAttack;
}

bool CBatAttackHeal::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                   const CNorvastID& target) {
    CNorvastID group;
    if (!(GetUnitGroupId(battle, target, true) == GetTargetGroupId(battle, group))) return false;
    // Either status makes the target dead here, whatever hit points the map shows for it.
    const bool dead = battle.HasStatus(target, CBattleState::kStatusDead) ||
                      battle.HasStatus(target, CBattleState::kStatusDeathCounted);
    const CNorUnit* unit = GetUnit(map, target);
    const bool wounded = unit && unit->IsAlive() && unit->GetHitPoints() < unit->GetHitPointMax();
    bool cure = false;
    bool revive = false;
    if (!wounded) {
        if (const IAttack* second = SecondAttack(map)) {
            if (second->GetAttackClass() == LAttackClass::L_CURE) cure = IsCurable(battle, target);
            if (second->GetAttackClass() == LAttackClass::L_REVIVE) revive = IsRevivable(battle, target);
        }
    }
    // A dead unit is judged by revival alone, so wounds or a curable status cannot let it in. A
    // living ally at 100 of 100 hit points that is poisoned passes only if the second attack is a
    // cure.
    if (dead) return revive;
    return wounded || cure;
}

CNorvastID& CBatAttackHeal::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackHeal::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                 CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
}

bool CBatAttackHeal::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_HEAL;
    return true;
}

void CBatAttackHeal::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                           CBatActionResult& result) {
    const CNorUnit* unit = GetUnit(map, target);
    if (!unit || !m_attack) return;
    // Type and hit points are copied before the map changes, so the record describes the unit as
    // it was.
    const CNorvastID type = unit->GetTypeId();
    const int before = unit->GetHitPoints();
    VisitorChangeUnitHP(target, m_attack->GetQtyHeal(), map, kVisitorApply);
    const CNorUnit* healed = GetUnit(map, target);
    const int after = healed ? healed->GetHitPoints() : before;
    // The gain is measured, not assumed: a unit at 90 of 100 healed by 30 is recorded with 10, and
    // a healthy one with 0.
    result.AddUnitResult(target, type, after - before);
    battle.SetUnitHp(target, after);
}

bool CBatAttackHeal::IsHeal(const CBattleState&) {
    return true;
}
