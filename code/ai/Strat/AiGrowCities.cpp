/*
 * Lets an AI player pay for the growth of its villages, favouring those with the weakest defence.
 * The ranking weighs all the player's fortifications, Generate keeps the villages that the rules
 * and the budget allow, and the weakness value travels in the eval to become a small part of the
 * score. Execute asks the rules once more before calling the server.
 */
#include "ai/Strat/AiGrowCities.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/CAiAttitudes.h"
#include "Rules/BattleStrength.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>

std::vector<AiFortificationWeakness> RankFortificationsByWeakness(const INorvastObjectMap* map,
                                                                  const CNorvastID& player) {
    std::vector<AiFortificationWeakness> entries;
    int32_t strongest = -1;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (!fortification || fortification->GetOwner() != player) continue;
        // The garrison and the visiting stack are weighed by separate calls with the same settings
        // and added as doubles; truncation comes after the sum.
        double strength =
            GroupStrength(map, *it.GetId(), false, &fortification->GetGroup(), 3, nullptr, false, false);
        if (const CNorStack* visitor = GetStack(map, fortification->GetVisitingStack()))
            strength += GroupStrength(map, fortification->GetVisitingStack(), false, &visitor->GetGroup(), 3,
                                      nullptr, false, false);
        const int32_t value = static_cast<int32_t>(strength);
        entries.push_back({*it.GetId(), value});
        strongest = std::max(strongest, value);
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const AiFortificationWeakness& a, const AiFortificationWeakness& b) { return a.value < b.value; });
    // Turns strength into weakness after the sort, which leaves the order intact. Strengths 40, 75
    // and 120 become 80, 45 and 0. With no fortifications the start value of -1 is never used.
    for (AiFortificationWeakness& entry : entries)
        entry.value = strongest - entry.value;
    return entries;
}

AiStratShare CAiGrowCitiesList::GetShare(const INorvastObjectMap*) const {
    return {m_attitudes ? m_attitudes->GetBudgetCities() : CPercent(0), false};
}

void CAiGrowCitiesList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured()) return;
    for (const AiFortificationWeakness& entry : RankFortificationsByWeakness(map, m_player)) {
        const CFortification* fortification = GetFortification(map, entry.fortification);
        // The filter comes after the ranking, so a village's value is measured against the
        // strongest fortification of any category, not just against other villages.
        if (!fortification || fortification->GetOwner() != m_player ||
            !(fortification->GetCategory() == LFortCategory::L_VILLAGE))
            continue;
        // The cost is looked up only once the rules allow the growth, where 0 means allowed.
        if (CheckGrowCity(map, m_player, entry.fortification) == 0 &&
            !services.GetBudget().IsOverBudget(Kind(), GetGrowCityCost(map, m_player, entry.fortification)))
            evals.push_back(std::make_unique<CAiGrowCitiesEval>(entry.fortification, entry.value));
    }
}

void CAiGrowCitiesEval::MakeActions(AiScoredActions& actions, INorvastObjectMap*, IAiStratInternal&) {
    // The factor keeps weakness a fine ordering within this kind of action: a value of 250 scores
    // 4000.25, one of 80 scores 4000.08.
    actions.push_back({std::make_unique<CAiGrowCities>(m_village), m_value * 0.001 + 4000.0});
}

bool CAiGrowCities::Execute(INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    // Other actions may have run since Generate, so the rule is tested again; a refusal returns
    // false and nothing is sent to the server.
    if (CheckGrowCity(map, player, m_target) != 0) return false;
    services.GetServerActions().VillageGrow(player, m_target);
    return true;
}
