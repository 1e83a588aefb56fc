/*
 * Turns the experience a battle has recorded for its units into growth on the map, and counts
 * battles for stacks. The upgrade action ignores its target and runs the same pass for the
 * attacker group and then the defender group. For each unit of the side, the pass reads the
 * recorded gain, adjusts and caps it, applies it to the map, upgrades the unit if it is ready, and
 * writes hit points and the real gain back into the battle. The battle entry is therefore input
 * first and output last, so a second pass would start from the corrected figures.
 */
#include "Battle/CBatAttackGroupAction.h"

#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "Rules/ExperienceRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <algorithm>

namespace {

// The statuses of units that earn nothing: dead, kept out, unsummoned, summoned.
bool BatGroupActionEarnsNothing(const CBattleState& battle, const CNorvastID& unit) {
    return battle.HasStatus(unit, CBattleState::kStatusDead) ||
           battle.HasStatus(unit, CBattleState::kStatusKeptOut) ||
           battle.HasStatus(unit, CBattleState::kStatusUnsummoned) ||
           battle.HasStatus(unit, CBattleState::kStatusSummoned);
}

// The unit type of the stack's leader, when the group is a stack with a leader the map holds.
const IUsUnit* BatGroupActionLeaderType(const INorvastObjectMap* map, const CNorvastID& group) {
    // Null comes back for a group that is no stack, and for a stack whose leader is not on the
    // map. The pass then goes on without a leader bonus and without the early exit for kinds that
    // never grow.
    const CNorStack* stack = group.GetType() == kIdTypeStack ? GetStack(map, group) : nullptr;
    const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
    return leader ? leader->GetType() : nullptr;
}

} // namespace

bool CBatAttackGroupAction::IsValidTarget(const INorvastObjectMap*, const CBattleState&, const CNorvastID&) {
    return true;
}

CNorvastID& CBatAttackGroupAction::GetTargetGroupId(const CBattleState&, CNorvastID& out) {
    out = m_group;
    return out;
}

// No attack class applies to a group action: false is returned and out keeps whatever the caller
// put in it.
bool CBatAttackGroupAction::GetAttackClass(const CNorvastID&, const CBattleState&, LAttackClass&) {
    return false;
}

void CBatAttackGroupUpgrade::OnHit(INorvastObjectMap* map, CBattleState& battle, const CNorvastID&,
                                   CBatActionResult& result) {
    // Copies: the pass changes the battle, never its group ids, but the references would point into it.
    const CNorvastID attackers = battle.GetAttackerGroupId();
    const CNorvastID defenders = battle.GetDefenderGroupId();
    DistributeExperience(map, battle, attackers, result);
    DistributeExperience(map, battle, defenders, result);
}

void CBatAttackGroupBattleCount::OnHit(INorvastObjectMap* map, CBattleState&, const CNorvastID& target,
                                       CBatActionResult&) {
    if (target.GetType() == kIdTypeStack) ApplyIncrementBattleNumber(target, map);
}

void DistributeExperience(INorvastObjectMap* map, CBattleState& battle, const CNorvastID& group,
                          CBatActionResult& result) {
    if (!map || group.IsEmpty()) return;
    // Any group other than the attacker's is treated as the defender side, so callers must pass
    // one of the battle's two groups.
    const bool attackerSide = group == battle.GetAttackerGroupId();
    const IUsUnit* leaderType = BatGroupActionLeaderType(map, group);

    CPercent weaponMaster(0);
    const IUsStackLeader* leader = QueryIUsStackLeader(leaderType);
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (leader && variables && leader->HasAbility(LLeaderAbility::L_WEAPON_MASTER))
        weaponMaster = variables->WeaponMaster();

    CPercent easy(0);
    // The player comes from the battle's record of the side, while the owner used for the upgrade
    // chain further down is read from the map.
    const CNorvastID& sidePlayer = attackerSide ? battle.GetAttackerPlayerId() : battle.GetDefenderPlayerId();
    const CNorPlayer* player = sidePlayer.IsEmpty() ? nullptr : GetPlayer(map, sidePlayer);
    const CScenarioInfo* info = GetScenarioInfo(map);
    if (player && player->IsHuman() && info && info->GetGameDifficulty() == LDifficultyLevel::L_EASY)
        easy = CPercent(20);

    const CNorvastID owner = GetOwnerIdOf(map, group);
    KyVector<CBattleUnitEntry> entries;
    if (leaderType && !IsUpgradableKind(leaderType)) {
        // With such a leader the whole side is set to zero and the pass ends, so no hit points are
        // written back and no upgrade is tried.
        battle.CollectUnits(entries, false);
        for (const CBattleUnitEntry& entry : entries)
            if (entry.IsAttacker() == attackerSide) battle.SetUnitXp(entry.unitId, 0);
        return;
    }
    battle.CollectUnits(entries, true);

    // The entries are a local list collected beforehand, so writing experience and hit points into
    // the battle inside the loop does not disturb the iteration.
    for (const CBattleUnitEntry& entry : entries) {
        if (entry.IsAttacker() != attackerSide) continue;
        const CNorvastID& unit = entry.unitId;
        if (BatGroupActionEarnsNothing(battle, unit)) {
            // The recorded gain is overwritten, not just skipped, because the battle must end up
            // holding what the unit really received.
            battle.SetUnitXp(unit, 0);
            continue;
        }
        const CNorUnit* object = GetUnit(map, unit);
        if (!object) continue;
        int xp = battle.GetUnitXp(unit);
        // The easy bonus is taken from the amount the leader has already raised. With no such
        // leader, 50 points on easy become 60.
        xp = easy.Apply(weaponMaster.Apply(xp));
        // The floor comes before the caps below, so a unit with no recorded gain still starts from
        // 1 point, yet a cap can bring it back to 0.
        xp = std::max(xp, 1);

        if (!IsUpgradeChainEnd(map, owner, unit)) {
            const IUsSoldier* soldier = QueryIUsSoldier(object->GetType());
            const int next = soldier ? soldier->GetXpNext() : 0;
            // The gain stops at the next level. With 80 points held, 100 needed and 30 gained, 110
            // passes the mark and the gain becomes 20. A retreated unit gets 19 and stays at 99.
            if (xp > 0 && object->GetExperience() + xp >= next) {
                xp = next - object->GetExperience();
                // A unit that left the battle stops one point short of its next level.
                if (battle.HasStatus(unit, CBattleState::kStatusRetreated) && xp > 0) --xp;
            }
        } else if (!CanGainLevel(map, owner, unit)) {
            // A unit at the end of its chain that can still gain a level skips this and keeps its
            // gain uncapped.
            xp = 0;
        }

        if (xp > 0) {
            // The total is copied before the change so that the gain can be measured on the map
            // afterwards. What gets recorded is the difference found there, not the amount asked
            // for.
            const int before = object->GetExperience();
            ApplyAiCheatUnitXP(map, unit, xp);
            const CNorUnit* after = GetUnit(map, unit);
            xp = after ? after->GetExperience() - before : 0;
        }

        // This is asked even when no experience was added, so a unit that was already ready can
        // still grow here.
        if (const IUsUnit* upgrade = GetReadyUpgrade(map, unit)) {
            const CNorUnit* current = GetUnit(map, unit);
            const IUsSoldier* soldier = current ? QueryIUsSoldier(current->GetType()) : nullptr;
            // A stack leader is held back only when its current level is above the scenario's
            // limit: with a limit of 5, level 5 may still upgrade and level 6 may not. Without
            // scenario information there is no limit.
            const bool leaderTooHigh = current && QueryIUsStackLeader(current->GetType()) && soldier &&
                                       info && soldier->GetLevel() > info->GetMaxLeader();
            if (!leaderTooHigh) {
                // The result must be added before the upgrade, because it names the type the unit
                // had until now.
                result.AddUnitResult(unit, current ? current->GetTypeId() : CNorvastID(), 0);
                VisitorUpgradeUnit(unit, upgrade->GetId(), group, map, kVisitorApply);
            }
        }

        // Fetched again after the upgrade, so the battle receives the hit points of the unit in
        // its final form, or 0 if the map no longer holds it.
        const CNorUnit* last = GetUnit(map, unit);
        battle.SetUnitHp(unit, last ? last->GetHitPoints() : 0);
        battle.SetUnitXp(unit, xp);
    }
}
