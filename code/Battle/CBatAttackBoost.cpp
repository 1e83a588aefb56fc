/*
 * Raises a unit's damage or lowers its damage or initiative by setting status bits in the battle
 * state, where one bit stands for one level. The three kinds share the same path: FillTargets
 * passes the action to FillTargetsByReach, IsValidTarget checks the side, the disabling states and
 * the level already carried, and OnHit lets PutLevel swap the old level for the new one. The boost
 * works on the actor's own group and the reductions on the opposite one, with a hit roll and
 * immunity. A boost may also accept a target for the sake of a cure that is the owner's second
 * attack.
 */
#include "Battle/CBatAttackBoost.h"

#include "Battle/CBatAttackHeal.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/ScenIdTypes.h"

namespace {

// Indexed by level - 1, so the order of the entries is the order of the levels. The count handed
// to PutLevel has to match the table's length: 4 here, then 2 and 1 for the reductions.
const int kBatBoostDamageBits[] = {CBattleState::kStatusBoostDamage1, CBattleState::kStatusBoostDamage2,
                                   CBattleState::kStatusBoostDamage3, CBattleState::kStatusBoostDamage4};
const int kBatBoostLowerDamageBits[] = {CBattleState::kStatusLowerDamage1, CBattleState::kStatusLowerDamage2};
const int kBatBoostLowerInitiativeBits[] = {CBattleState::kStatusLowerInitiative};

// Paralysed, petrified or retreating: no unit to change.
bool BatBoostIsDisabled(const CBattleState& battle, const CNorvastID& unit) {
    return battle.HasStatus(unit, CBattleState::kStatusParalyzed) ||
           battle.HasStatus(unit, CBattleState::kStatusPetrified) ||
           battle.HasStatus(unit, CBattleState::kStatusRetreating);
}

// The unit's attack 1 or, when it has more, its attack 2 takes hit points; with `ownSecondOnly` the
// second counts only when it is the second attack of the unit's own type.
bool BatBoostHasDamage(const INorvastObjectMap* map, const CNorvastID& unit, bool ownSecondOnly) {
    // GetOwnerAttack gives the attack with shape-changing ones replaced, so the alternative attack
    // is what decides. A missing attack counts as harmless.
    if (HasDamagingAttack(GetOwnerAttack(map, unit, 1))) return true;
    if (CountOwnerAttacks(map, unit, kBatActionAttack) <= 1) return false;
    if (ownSecondOnly && GetOwnerAttackKind(map, unit, 2) != kBatAttackEntrySecond) return false;
    return HasDamagingAttack(GetOwnerAttack(map, unit, 2));
}

} // namespace

bool HasDamagingAttack(const IAttack* attack) {
    // The null test lets callers pass a lookup's result straight in.
    return attack && AttackClassDealsDirectDamage(attack->GetAttackClass());
}

bool CBatAttackLevel::InTargetGroup(const CBattleState& battle, const CNorvastID& target) {
    CNorvastID group;
    // GetTargetGroupId is answered by the derived class, so this one test serves both the boost on
    // its own side and the reductions on the other. The local id is only storage for the reference
    // that comes back.
    return GetUnitGroupId(battle, target, true) == GetTargetGroupId(battle, group);
}

int CBatAttackLevel::Level() const {
    // Level 0 lies below each kind's range, so a missing attack never selects a bit.
    return m_attack ? m_attack->GetLevel() : 0;
}

void CBatAttackLevel::PutLevel(const INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                               const int* levelBits, int count, int lastingBit, CBatActionResult& result) {
    // Clearing the whole set first keeps at most one level bit on the target: level 3 over an
    // existing level 1 leaves only levelBits[2]. Levels replace one another and do not add up.
    for (int i = 0; i < count; ++i)
        battle.SetStatus(target, levelBits[i], false);
    // Cleared along with the level, so that a temporary effect replacing a lasting one does not
    // inherit its duration.
    battle.SetStatus(target, lastingBit, false);
    // A level outside the kind's range has no bit: the old level is gone and none takes its place.
    const int level = Level();
    if (level >= 1 && level <= count) battle.SetStatus(target, levelBits[level - 1], true);
    if (m_attack && m_attack->IsInfinite()) battle.SetStatus(target, lastingBit, true);
    // The target is reported even when no level bit was set.
    result.AddUnitResult(target, GetUnitTypeId(map, target), 0);
}

// Damage boost.

const IAttack* CBatAttackBoostDamage::CureFallback(const INorvastObjectMap* map) {
    // The count and the second attack are looked up once and kept for the action's life. A
    // negative count means not yet asked; the second attack needs a flag of its own because null
    // is a valid answer.
    if (m_attackCount < 0) m_attackCount = CountOwnerAttacks(map, m_attackOwner, kBatActionAttack);
    if (!m_secondLookedUp) {
        m_secondAttack = m_attackCount > 1 ? GetOwnerAttack(map, m_attackOwner, 2) : nullptr;
        m_secondLookedUp = true;
    }
    // Only a unit's own first attack falls back on its second; an item's never does.
    if (m_attackNumber != 1 || m_attackOwner.GetType() == kIdTypeItem || m_attackCount <= 1) return nullptr;
    if (!m_secondAttack || !(m_secondAttack->GetAttackClass() == LAttackClass::L_CURE)) return nullptr;
    return m_secondAttack;
}

bool CBatAttackBoostDamage::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                          const CNorvastID& target) {
    // These refusals come before the cure is considered, so a paralysed, petrified or retreating
    // unit cannot be reached through the cure either.
    if (!m_attack || !InTargetGroup(battle, target) || BatBoostIsDisabled(battle, target)) return false;
    const bool hasDamage = BatBoostHasDamage(map, target, false);
    // The target already carries this level or a higher one.
    const int level = Level();
    // A boost must be strictly stronger than the one carried: over level 2, a level 2 boost gives
    // 2 < 3 and is refused, while level 3 passes. Nothing passes over level 4.
    const bool already = battle.HasStatus(target, CBattleState::kStatusBoostDamage4) ||
                         (battle.HasStatus(target, CBattleState::kStatusBoostDamage3) && level < 4) ||
                         (battle.HasStatus(target, CBattleState::kStatusBoostDamage2) && level < 3) ||
                         (battle.HasStatus(target, CBattleState::kStatusBoostDamage1) && level < 2);
    if (!already && hasDamage) return true;
    // The cure is the last resort, for a unit that is boosted enough already or has no damage to
    // boost; it then needs something curable.
    return CureFallback(map) && IsCurable(battle, target);
}

CNorvastID& CBatAttackBoostDamage::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    // The side is taken from the acting unit, not from the attack's owner, which may be a battle
    // item.
    out = GetUnitGroupId(battle, m_actor, true);
    return out;
}

void CBatAttackBoostDamage::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                        CBatTargetList& targets) {
    // The reach comes from the owner's attack 1, whatever this action's own attack number; true
    // asks for the actor's own group.
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, true, targets, true);
}

bool CBatAttackBoostDamage::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    // The class is fixed and not read from the attack, so it is answered even when the attack is
    // missing.
    out = LAttackClass::L_BOOST_DAMAGE;
    return true;
}

void CBatAttackBoostDamage::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                  CBatActionResult& result) {
    // A target reached only through the cure gets nothing from the boost itself.
    if (!m_attack || !BatBoostHasDamage(map, target, false)) return;
    PutLevel(map, battle, target, kBatBoostDamageBits, 4, CBattleState::kStatusBoostDamageLasting, result);
}

// Damage reduction.

bool CBatAttackLowerDamage::IsValidTarget(const INorvastObjectMap* map, const CBattleState& battle,
                                          const CNorvastID& target) {
    if (!m_attack || !InTargetGroup(battle, target)) return false;
    // Stricter than the boost: a second attack counts only if it belongs to the unit's own type,
    // so a unit whose only damage comes from another kind of second attack is no target.
    if (!BatBoostHasDamage(map, target, true)) return false;
    if (BatBoostIsDisabled(battle, target)) return false;
    if (battle.HasStatus(target, CBattleState::kStatusLowerDamage2)) return false;
    // Level 2 was ruled out above, so only level 1 is left to compare: a level 1 reduction is
    // refused on top of it, a level 2 one replaces it.
    return !battle.HasStatus(target, CBattleState::kStatusLowerDamage1) || Level() > 1;
}

CNorvastID& CBatAttackLowerDamage::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackLowerDamage::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                        CBatTargetList& targets) {
    // The false selects the opposite group, in line with GetTargetGroupId; the two have to agree,
    // or InTargetGroup would refuse what the reach offers.
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackLowerDamage::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackLowerDamage::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                     const CNorvastID& target) {
    // Without an attack there is nothing to suffer.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

bool CBatAttackLowerDamage::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_LOWER_DAMAGE;
    return true;
}

void CBatAttackLowerDamage::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                  CBatActionResult& result) {
    if (!m_attack) return;
    // Neither the side nor the level carried is checked again here; IsValidTarget holds those
    // rules and has to be asked beforehand.
    PutLevel(map, battle, target, kBatBoostLowerDamageBits, 2, CBattleState::kStatusLowerDamageLasting,
             result);
}

// Initiative reduction.

bool CBatAttackLowerInitiative::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                              const CNorvastID& target) {
    // Initiative has a single step, so a unit already slowed is refused whatever the new level.
    // Unlike the damage reduction, this asks nothing about the target's attacks.
    return m_attack && InTargetGroup(battle, target) && !BatBoostIsDisabled(battle, target) &&
           !battle.HasStatus(target, CBattleState::kStatusLowerInitiative);
}

CNorvastID& CBatAttackLowerInitiative::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackLowerInitiative::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                            CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackLowerInitiative::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackLowerInitiative::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                         const CNorvastID& target) {
    // With alwaysOnly false an unspent one-time ward protects as well, though FillTargetsByReach
    // still offers such a unit as a target. A missing attack counts as immunity.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

bool CBatAttackLowerInitiative::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_LOWER_INITIATIVE;
    return true;
}

void CBatAttackLowerInitiative::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                      CBatActionResult& result) {
    if (!m_attack) return;
    // With a table of one entry, level 1 is the only level that has a bit.
    PutLevel(map, battle, target, kBatBoostLowerInitiativeBits, 1,
             CBattleState::kStatusLowerInitiativeLasting, result);
}
