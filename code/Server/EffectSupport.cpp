/*
 * Small read-only lookups that answer 0 or null when the scenario information or the leader unit
 * is absent.
 */
#include "Server/EffectSupport.h"

#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"

int32_t EffectCurrentTurn(const INorvastObjectMap& map) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    return info ? info->GetCurrentTurn().Get() : 0;
}

const IUsUnit* StackLeaderType(const INorvastObjectMap& map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(&map, stack.GetLeader());
    return leader ? leader->GetType() : nullptr;
}

EffectiveOrder GetEffectiveOrder(const CNorStack& stack) {
    // Order and target are taken from the same source, so a target is never paired with the other
    // order.
    if (stack.GetOrder() == LOrderCategory::L_NORMAL) return {stack.GetAiOrder(), stack.GetAiOrderTarget()};
    return {stack.GetOrder(), stack.GetOrderTarget()};
}
