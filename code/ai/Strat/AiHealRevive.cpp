/*
 * Finds an AI player's units that can be healed or revived and orders it from the server. Generate
 * collects the unit groups, then makes an eval for each unit whose treatment is allowed and within
 * budget; MakeActions scores it, and Execute carries it out. The same two rule checks are repeated
 * at all three stages, so each stage acts on the state it finds and not on an earlier answer.
 */
#include "ai/Strat/AiHealRevive.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/iterator_omap.h"

#include <utility>
#include <vector>

namespace {

const IUsSoldier* AiHealSoldierOf(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? QueryIUsSoldier(object->GetType()) : nullptr;
}

} // namespace

void CAiHealReviveList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured()) return;
    // (group owner, its units)
    std::vector<std::pair<CNorvastID, KyVector<CNorvastID>>> groups;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        // Stacks out in the open are left out; only those inside qualify.
        if (stack && stack->GetOwner() == m_player && stack->IsInside())
            groups.emplace_back(*it.GetId(), stack->GetGroup().GetUnits());
    }
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        // The garrison of a village in riot is skipped.
        if (fortification && fortification->GetOwner() == m_player && !IsVillageInRiot(fortification))
            groups.emplace_back(*it.GetId(), fortification->GetGroup().GetUnits());
    }
    for (const auto& [holder, units] : groups)
        for (const CNorvastID& unit : units) {
            const bool revive = CheckReviveUnit(map, unit, m_player) == 0;
            const bool heal = CheckHealUnit(map, unit, m_player) == 0;
            const IUsSoldier* soldier = AiHealSoldierOf(map, unit);
            if ((!revive && !heal) || !soldier) continue;
            // If both treatments are allowed, the budget is tested against the revive cost alone.
            const CCurrency& cost = revive ? soldier->GetReviveCost() : soldier->GetHealCost();
            if (!services.GetBudget().IsOverBudget(Kind(), cost))
                evals.push_back(std::make_unique<CAiHealReviveEval>(holder, unit));
        }
}

void CAiHealReviveEval::MakeActions(AiScoredActions& actions, INorvastObjectMap* map,
                                    IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    const CNorUnit* unit = GetUnit(map, m_unit);
    const IUsSoldier* soldier = AiHealSoldierOf(map, m_unit);
    // A soldier found here also proves that unit is not null, since both come from the same id;
    // the leader test in the score depends on this.
    if (!soldier) return;
    const bool revive = CheckReviveUnit(map, m_unit, player) == 0;
    const bool heal = CheckHealUnit(map, m_unit, player) == 0;
    // A level 3 leader to be healed scores 9000 + 30 + 200 + 100 = 9330, while an ordinary level 3
    // unit to be revived scores 9430.
    const double score = 9000.0 + 10.0 * soldier->GetLevel() + (heal ? 200.0 : 0.0) + (revive ? 400.0 : 0.0) +
                         (QueryIUsStackLeader(unit->GetType()) ? 100.0 : 0.0);
    actions.push_back({std::make_unique<CAiHealRevive>(player, m_holder, m_unit), score});
}

bool CAiHealRevive::Execute(INorvastObjectMap* map, IAiStratInternal& services) {
    IAiServerActions& actions = services.GetServerActions();
    if (CheckReviveUnit(map, m_unit, m_player) == 0) actions.StackReviveUnit(m_player, m_target, m_unit);
    // Tested after the revive call, so a revive that takes effect at once can be followed by
    // healing in the same action.
    if (CheckHealUnit(map, m_unit, m_player) == 0) actions.StackHealUnit(m_player, m_target, m_unit);
    return true;
}
