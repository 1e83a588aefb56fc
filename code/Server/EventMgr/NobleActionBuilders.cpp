/*
 * Builds the effect list for a thief's action and for its cancel, reading the map without changing
 * it. The order is fixed: checks, success draw, creation of the result object, the recorded
 * outcome, then either the thief's removal or the result's own effects and the movement charge.
 * The result object supplies the id and value to record before its Apply runs.
 */
#include "Server/EventMgr/NobleActionBuilders.h"

#include "KyBase/KyRandom.h"
#include "Rules/NobleRules.h"
#include "Rules/UpkeepRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/CEffectMove.h"
#include "Server/CEffectNobleAction.h"
#include "Server/EventMgr/EffectList.h"
#include "Server/EventMgr/NobleActionResults.h"
#include "Server/EventMgr/NobleTargets.h"
#include "Server/EventMgr/StackMoveBuilders.h"

bool NobleActionSucceeds(const INorvastObjectMap& map, const LNobleActionCat& category,
                         const CNorvastID& target) {
    int32_t chance = 0;
    GetNobleActionChance(chance, &map, category, target);
    // The sum is halved as an integer: draws of 30 and 61 give 45, which succeeds at a chance of
    // 45 but not of 44.
    const int32_t a = int32_t(RandomUniform(100));
    const int32_t b = int32_t(RandomUniform(100));
    return (a + b) / 2 <= chance;
}

bool BuildNobleActionEffects(const INorvastObjectMap& map, EffectList& effects,
                             const LNobleActionCat& category, const CNorvastID& thief,
                             const CNorvastID& target, const CNorvastID& extra, bool netService) {
    const CNorStack* stack = GetStack(&map, thief);
    if (!stack) return true;
    const CNorUnit* leader = GetUnit(&map, stack->GetLeader());
    if (!leader || !leader->IsAlive()) return false;
    if (IsThiefOwnTarget(map, thief, target) || !NobleTargetHoldsGood(map, category, target, extra))
        return false;
    const bool success = NobleActionSucceeds(map, category, target);
    // Needed on failure too, because the recorded outcome carries its id and value.
    const std::unique_ptr<INobleActionResult> result =
        CreateNobleActionResult(map, category, target, extra, netService);
    if (!result) return true;
    effects.Push(
        new CEffectNobleAction(thief, target, result->GetResultId(), result->GetValue(), category, success));
    if (!success) {
        BuildStackRemovalEffects(map, effects, CNorvastID(), CNorvastID(), thief, netService);
        return true;
    }
    // A duel appends its own charge ahead of its battle, so charging it here would take the
    // movement twice.
    if (result->Apply(map, effects, thief, target) && category != LNobleActionCat::L_DUEL)
        effects.Push(new CEffectChangeAP(thief, GetHalfLeaderMovement(&map, thief)));
    return true;
}

bool BuildNobleActionCancelEffects(const INorvastObjectMap& map, EffectList& effects,
                                   const CNorvastID& thief) {
    effects.Push(new CEffectNobleActionCancel(thief));
    if (GetStack(&map, thief)) effects.Push(new CEffectChangeAP(thief, GetHalfLeaderMovement(&map, thief)));
    return true;
}
