/*
 * Turns a hit of a damaging attack into hit point changes. OnHit of the three attack classes
 * starts with HitTarget, which tests immunity, computes the damage and applies it; the real loss
 * it returns then feeds the healing of the actor and, for drain overflow, of its group. A change
 * goes to the map first, is read back from there, and only then reaches the result and the battle
 * state, so the three hold the same number. A negative loss ends the hit before any healing.
 */
#include "Battle/CBatAttackDamage.h"

#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/LEnumerations.h"
#include "Rules/BattleDamage.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>

namespace {

int BatAttackDamageHp(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* found = GetUnit(map, unit);
    return found ? found->GetHitPoints() : 0;
}

// The room a unit has for overflow healing: what it lacks to its maximum less what the plan already
// gives it; 0 for a dead unit or one the map lacks.
int BatAttackDamageRoom(const INorvastObjectMap* map, const CNorvastID& unit,
                        const CBatAttackDrainOverflow::HealingPlan& plan) {
    const CNorUnit* found = GetUnit(map, unit);
    if (!found || found->GetHitPoints() <= 0) return 0;
    const auto planned = plan.find(unit);
    const int given = planned == plan.end() ? 0 : planned->second;
    return std::max(0, found->GetHitPointMax() - found->GetHitPoints() - given);
}

} // namespace

int ComputeBattleDamage(const INorvastObjectMap* map, const CBattleState& battle, const IAttack* attack,
                        const CNorvastID& actor, const CNorvastID& target) {
    const CPercent armor = GetBattleArmor(map, battle, target);
    const CNorvastID& player =
        battle.IsAttackerUnit(actor) ? battle.GetAttackerPlayerId() : battle.GetDefenderPlayerId();
    // An empty player id or one the map cannot resolve leaves no owner, and the damage is then
    // computed without the easy setting.
    const CNorPlayer* owner = player.IsEmpty() ? nullptr : GetPlayer(map, player);
    const CScenarioInfo* info = GetScenarioInfo(map);
    const bool easy =
        owner && owner->IsHuman() && info && info->GetGameDifficulty() == LDifficultyLevel::L_EASY;
    // The damage has a random part, so it is drawn once and the armour is taken from that same
    // number. Raw damage 50 against 20 percent armour gives 50 - 10 = 40.
    const int raw = GetAttackDamage(attack, &battle, actor, true, easy);
    return raw - armor.Of(raw);
}

bool CBatAttackHitPoints::IsValidTarget(const INorvastObjectMap*, const CBattleState& battle,
                                        const CNorvastID& target) {
    // A unit the battle lacks (a battle position id among them) would count as a defender: never a
    // target of these attacks.
    CNorvastID group;
    return battle.HasUnit(target) && GetUnitGroupId(battle, target, true) == GetTargetGroupId(battle, group);
}

CNorvastID& CBatAttackHitPoints::GetTargetGroupId(const CBattleState& battle, CNorvastID& out) {
    // The last argument picks the side: false gives the group opposite the actor, true the unit's
    // own group.
    out = GetUnitGroupId(battle, m_actor, false);
    return out;
}

void CBatAttackHitPoints::FillTargets(const INorvastObjectMap* map, const CBattleState& battle,
                                      CBatTargetList& targets) {
    FillTargetsByReach(map, battle, *this, m_actor, m_attackOwner, false, targets, true);
}

bool CBatAttackHitPoints::UsesHitRoll(const CBattleState&, const CNorvastID&) {
    return true;
}

bool CBatAttackHitPoints::IsImmune(const INorvastObjectMap* map, const CBattleState& battle,
                                   const CNorvastID& target) {
    // Without an attack there is nothing to suffer.
    return !m_attack || IsImmuneToAttack(map, battle, target, m_attack, false);
}

int CBatAttackHitPoints::HitTarget(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                   CBatActionResult& result) {
    // IsImmune is also true for a null attack, so m_attack is set past this line. The -1 must stay
    // distinct from 0, which is a hit that landed and took nothing: after 0 a drain still gives
    // the actor its entry.
    if (IsImmune(map, battle, target) || !GetUnit(map, target)) return -1;
    const int damage = ComputeBattleDamage(map, battle, m_attack, m_actor, target);
    const CNorvastID type = GetUnitTypeId(map, target);
    const int before = BatAttackDamageHp(map, target);
    // The loss is measured around the change instead of taken from the damage. If 50 damage meets
    // a unit with 30 hit points and the map stops at 0, the loss is 30, and any drain works from
    // 30. The death mark comes after the change because it depends on the new hit points.
    VisitorChangeUnitHP(target, -damage, map, kVisitorApply);
    MarkDeadIfKilled(map, battle, target);
    const int after = BatAttackDamageHp(map, target);
    result.AddUnitResult(target, type, before - after);
    battle.SetUnitHp(target, after);
    return before - after;
}

int CBatAttackHitPoints::HealUnit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& unit,
                                  int amount, CBatActionResult& result) {
    const CNorvastID type = GetUnitTypeId(map, unit);
    const int before = BatAttackDamageHp(map, unit);
    VisitorChangeUnitHP(unit, amount, map, kVisitorApply);
    const int after = BatAttackDamageHp(map, unit);
    result.AddUnitResult(unit, type, after - before);
    battle.SetUnitHp(unit, after);
    return after - before;
}

int CBatAttackHitPoints::DrainInto(INorvastObjectMap* map, CBattleState& battle, int loss,
                                   CBatActionResult& result) {
    // Also when the heal is 0: the actor gets its entry in the result all the same.
    const int heal = loss / 2 + m_attack->GetDrain(loss);
    // The half is an integer division: a loss of 45 without extra drain heals 22. An actor that
    // can take only 10 of it gains 10, and the remaining 12 are returned for the caller to spread
    // or drop.
    return heal - HealUnit(map, battle, m_actor, heal, result);
}

bool CBatAttackDamage::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_DAMAGE;
    return true;
}

void CBatAttackDamage::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                             CBatActionResult& result) {
    const int loss = HitTarget(map, battle, target, result);
    if (loss < 0) return;
    const int drain = m_attack->GetDrain(loss);
    // Unlike the drain classes, a plain damage attack leaves the actor out of the result when
    // there is nothing to heal.
    if (drain > 0) HealUnit(map, battle, m_actor, drain, result);
}

bool CBatAttackDrain::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_DRAIN;
    return true;
}

void CBatAttackDrain::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                            CBatActionResult& result) {
    const int loss = HitTarget(map, battle, target, result);
    if (loss >= 0) DrainInto(map, battle, loss, result);
}

bool CBatAttackDrainOverflow::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass& out) {
    out = LAttackClass::L_DRAIN_OVERFLOW;
    return true;
}

void CBatAttackDrainOverflow::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& target,
                                    CBatActionResult& result) {
    const int loss = HitTarget(map, battle, target, result);
    if (loss < 0) return;
    const int overflow = DrainInto(map, battle, loss, result);
    HealingPlan plan;
    // The whole plan is made before anyone is healed. The room of a unit is its missing hit points
    // less its planned amount, so healing in between would count the same points twice.
    DistributeOverflow(plan, map, GetUnitGroupId(battle, m_actor, true), m_actor, overflow);
    for (const auto& [unit, amount] : plan)
        HealUnit(map, battle, unit, amount, result);
}

void CBatAttackDrainOverflow::DistributeOverflow(HealingPlan& plan, const INorvastObjectMap* map,
                                                 const CNorvastID& group, const CNorvastID& actor,
                                                 int overflow) {
    const CNorUnitGroup* units = GetUnitGroupOf(map, group);
    if (!units) return;
    // Overflow 50 over units lacking 5, 30 and 40: the first share is 16 and gives 5, 16 and 16,
    // leaving 13. Two units still have room, so the next share is 6 and leaves 1, which goes to
    // the first of them. The plan ends as 5, 23 and 22.
    while (overflow > 0) {
        int count = 0;
        for (const CNorvastID& unit : units->GetUnits())
            if (unit != actor && BatAttackDamageRoom(map, unit, plan) > 0) ++count;
        if (count == 0) return;
        // The minimum of 1 keeps the loop going when fewer points than units are left. With it and
        // a count above 0, at least one point is spent in each round, so the loop ends.
        const int share = std::max(1, overflow / count);
        for (const CNorvastID& unit : units->GetUnits()) {
            if (overflow <= 0) break;
            if (unit == actor) continue;
            const int given = std::min({share, BatAttackDamageRoom(map, unit, plan), overflow});
            // Skipping before the map is indexed keeps units that get nothing out of the plan, and
            // so out of the result.
            if (given <= 0) continue;
            plan[unit] += given;
            overflow -= given;
        }
    }
}
