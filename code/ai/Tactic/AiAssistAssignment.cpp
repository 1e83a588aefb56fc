/*
 * Pairs the player's L_ASSIST stacks with the stacks they are to follow. The player's stack ids
 * are collected first, then assist orders whose target is gone are emptied, fighters are listed,
 * existing followers are counted, and the assistants without a target are dealt out. Orders change
 * through the server actions and are read again from the map in each pass, so the order of the
 * passes matters.
 */
#include "ai/Tactic/AiAssistAssignment.h"

#include "ai/AiEffectiveOrder.h"
#include "ai/AiStackList.h"
#include "ai/IAiServerActions.h"
#include "ai/Tactic/AiTacticFacts.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

#include <vector>

namespace {

// 3 summoned, 1 thief, 2 rod planter (when asked for), else 0.
int AssistLeaderKind(const INorvastObjectMap* map, const CNorvastID& stack, bool rods) {
    // The first matching test decides. Results 0 and 1 also serve as indices into count and most
    // below, so callers must skip anything above 1 before indexing.
    const IUsUnit* type = AiLeaderType(map, stack);
    if (CastToIUsSummon(type)) return 3;
    if (CastToIUsNoble(type)) return 1;
    const IUsStackLeader* leader = QueryIUsStackLeader(type);
    if (rods && leader && leader->HasAbility(LLeaderAbility::L_ROD)) return 2;
    return 0;
}

// Keeps the order of the rebuilt list, on which the larger quotas of the first fighters depend.
std::vector<CNorvastID> AssistFighters(const INorvastObjectMap* map, const CNorvastID& player) {
    AiStackList list;
    list.Rebuild(false, map, player, true, 0);
    std::vector<CNorvastID> fighters;
    for (const CNorvastID& stack : list.GetStacks())
        if (AssistLeaderKind(map, stack, true) == 0) fighters.push_back(stack);
    return fighters;
}

// One fighter with its followers so far and its quota; index 0 stands for ordinary assistants, 1
// for thieves.
struct AssistFighter {
    CNorvastID stack;
    int32_t count[2] = {0, 0};
    int32_t most[2] = {0, 0};
};

} // namespace

void AiAssignAssistants(const INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player) {
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    if (!owner || AiPlayerRaceNeutral(map, player)) return;
    const bool diplomat = owner->GetLordCategory() == LLordCategory::L_DIPLOMAT;

    // The ids are copied out first, so no order is changed while the iterator is walking the map.
    std::vector<CNorvastID> own;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack && stack->GetOwner() == player) own.push_back(*it.GetId());
    }
    for (const CNorvastID& id : own) {
        const CNorStack* stack = GetStack(map, id);
        const AiOrder order = AiEffectiveOrder(*stack);
        if (order.order != LOrderCategory::L_ASSIST || order.target.IsEmpty()) continue;
        const CNorStack* target = GetStack(map, order.target);
        // An empty target is the state the dealing loop below looks for.
        if (!target || target->GetOwner() != player)
            actions.StackChangeOrder(id, true, LOrderCategory::L_ASSIST, CNorvastID());
    }

    std::vector<CNorvastID> fighters = AssistFighters(map, player);
    if (fighters.empty()) {
        AiStackList assisting;
        assisting.Rebuild(false, map, player, true, 1);
        for (const CNorvastID& id : assisting.GetStacks())
            actions.StackChangeOrder(id, false, LOrderCategory::L_NORMAL, CNorvastID());
        // Stacks just released from assisting may be fighters themselves, so the list is built a
        // second time before giving up.
        fighters = AssistFighters(map, player);
        if (fighters.empty()) return;
    }

    std::vector<AssistFighter> records;
    for (size_t i = 0; i < fighters.size(); ++i) {
        AssistFighter record;
        record.stack = fighters[i];
        // With four fighters the ordinary quotas are 2, 2, 1, 1.
        record.most[0] = i < 2 ? 2 : 1;
        record.most[1] = i == 0 && diplomat ? 2 : 1;
        records.push_back(record);
    }
    for (const CNorvastID& id : own) {
        const CNorStack* stack = GetStack(map, id);
        if (!stack || stack->GetAiOrder() != LOrderCategory::L_ASSIST || stack->GetAiOrderTarget().IsEmpty()) continue;
        const int kind = AssistLeaderKind(map, id, false);
        // Summoned stacks give 3, which would index past the two-element arrays.
        if (kind > 1) continue;
        for (AssistFighter& record : records)
            if (record.stack == stack->GetAiOrderTarget()) ++record.count[kind];
    }

    for (const CNorvastID& id : own) {
        const CNorStack* stack = GetStack(map, id);
        if (!stack || stack->GetAiOrder() != LOrderCategory::L_ASSIST || !stack->GetAiOrderTarget().IsEmpty()) continue;
        const int kind = AssistLeaderKind(map, id, false);
        if (kind > 1) continue;
        AssistFighter* receiver = nullptr;
        AssistFighter* least = nullptr;
        for (AssistFighter& record : records) {
            // The strict comparison keeps the earlier fighter on ties.
            if (!least || record.count[kind] < least->count[kind]) least = &record;
            if (record.count[kind] < record.most[kind]) {
                receiver = &record;
                break;
            }
        }
        if (!receiver) receiver = least;
        // Counted at once so the next assistant sees it: with two fighters, three ordinary
        // assistants go to the first, the first and the second.
        ++receiver->count[kind];
        actions.StackChangeOrder(id, true, LOrderCategory::L_ASSIST, receiver->stack);
    }
}
