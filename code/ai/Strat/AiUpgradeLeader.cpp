/*
 * Finds the player's stacks with upgrades still to take and gives each the best one on offer. The
 * list makes one evaluation per such stack, the evaluation compares the candidates by priority,
 * and the action sends the pick to the server. Neither stage looks at the budget.
 */
#include "ai/Strat/AiUpgradeLeader.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/CLordLeaderUpg.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/LeaderUpgradeChoices.h"
#include "ScenLib/StackVisitors.h"

void CAiUpgradeLeaderList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal&) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured()) return;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == m_player && stack->GetUpgradeCount() != 0)
            evals.push_back(std::make_unique<CAiUpgradeLeaderEval>(*it.GetId()));
    }
}

void CAiUpgradeLeaderEval::MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal&) {
    const CNorStack* stack = GetStack(map, m_stack);
    if (!stack) return;
    KyVector<const LeaderUpgrade*> candidates;
    if (!CollectLeaderUpgradeChoices(map, candidates, stack->GetLeader(), stack->GetOwner())) return;
    const LeaderUpgrade* best = nullptr;
    for (const LeaderUpgrade* candidate : candidates) {
        // The comparison is strict, so among equal priorities the earlier candidate stays.
        if (!candidate || candidate->priority <= 0 || (best && candidate->priority <= best->priority))
            continue;
        // Tested before the candidate becomes the best, so a refused one does not block a lower
        // one: with priority 9 refused and 7 allowed, 7 is taken and the action scores 8007.
        if (!CheckScenarioVisitor<CVisitorLeaderUpgrade>(map, m_stack, candidate->modifier, false)) continue;
        best = candidate;
    }
    if (best)
        actions.push_back(
            {std::make_unique<CAiUpgradeLeader>(m_stack, best->modifier), 8000.0 + best->priority});
}

// Reports success without a result from the server; the layer notices an upgrade without effect by
// the map's unchanged change count.
bool CAiUpgradeLeader::Execute(INorvastObjectMap*, IAiStratInternal& services) {
    KyVector<CLeaderUpgradeChoice> upgrades;
    upgrades.push_back({m_target, m_upgrade});
    services.GetServerActions().StackUpgLeaders(*services.GetPlayerId(), upgrades);
    return true;
}
