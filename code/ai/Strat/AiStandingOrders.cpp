/*
 * Spreads a computer player's stacks over standing orders. The stacks are sorted by their leader's
 * kind into nobles and fighters, the situation flags are computed once, and each list is cut into
 * three consecutive groups whose sizes come from percents. The first group is left alone and the
 * other two get a new order through the stack order visitor.
 */
#include "ai/Strat/AiStandingOrders.h"

#include "ai/AiStackList.h"
#include "ai/Strat/AiLeaderNeeds.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/StackVisitors.h"

#include <algorithm>

AiOrderSplit AiOrderSplit::Make(int32_t n, int32_t pa, int32_t pb) {
    AiOrderSplit split;
    if (n <= 0) return split;
    if (n <= 3) {
        split.a = 1;
        split.b = n >= 2 ? 1 : 0;
        split.c = n >= 3 ? 1 : 0;
        return split;
    }
    // With 10 stacks at 34 and 33 percent the groups are 3, 3 and 4, as the rest takes what
    // rounding down leaves. The minimum of 1 holds even for a percent of 0, so a and b together
    // can exceed n: 4 stacks at 100 and 0 percent give 4, 1 and 0.
    split.a = std::max(n * pa / 100, 1);
    split.b = std::max(n * pb / 100, 1);
    split.c = std::max(n - split.a - split.b, 0);
    return split;
}

void AiDistributeOrders(INorvastObjectMap* map, const std::vector<CNorvastID>& stacks, int32_t pa, int32_t pb,
                        const LOrderCategory& b, const LOrderCategory& c) {
    const AiOrderSplit split = AiOrderSplit::Make(static_cast<int32_t>(stacks.size()), pa, pb);
    const size_t firstB = static_cast<size_t>(split.a);
    const size_t firstC = firstB + static_cast<size_t>(split.b);
    // The cap keeps the index inside the list when the group sizes add up to more than it holds,
    // as with 4, 1 and 0 for 4 stacks, where the loop then changes nothing.
    const size_t end = std::min(stacks.size(), firstC + static_cast<size_t>(split.c));
    for (size_t index = firstB; index < end; ++index)
        VisitorChangeStackOrder(stacks[index], index < firstC ? b : c, CNorvastID(), true, map,
                                kVisitorApply);
}

void AiHandOutStandingOrders(INorvastObjectMap* map, const CNorvastID& player) {
    if (!GetPlayer(map, player) || IsNeutralPlayer(player, map)) return;
    AiStackList all;
    all.Rebuild(false, map, player, true, 0);
    std::vector<CNorvastID> nobles;
    std::vector<CNorvastID> fighters;
    for (const CNorvastID& id : all.GetStacks()) {
        const CNorStack* stack = GetStack(map, id);
        const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
        if (!leader) continue;
        switch (AiLeaderKindOf(leader->GetType())) {
        case kAiNoble:
            nobles.push_back(id);
            break;
        case kAiFighter:
            fighters.push_back(id);
            break;
        // Stacks led by rod planters or summoned leaders are in neither list and keep their order.
        default:
            break;
        }
    }
    // Computed before either hand-out, so the orders given to the nobles cannot alter the flags
    // used for the fighters.
    const AiLeaderNeeds needs = AiLeaderNeeds::Compute(map, player, AiLeaderCounts::Count(map, player));
    // With flags a and d both set the nobles split 30, 50 and the remaining 20 percent: of 10
    // stacks 3 keep their order, 5 assist and 2 steal.
    AiDistributeOrders(map, nobles, 100 - (needs.a ? 50 : 0) - (needs.d ? 20 : 0), needs.a ? 50 : 0,
                       LOrderCategory::L_ASSIST, LOrderCategory::L_STEAL);
    AiDistributeOrders(map, fighters, 100 - (needs.b ? 33 : 0) - (needs.a ? 33 : 0), needs.b ? 33 : 0,
                       LOrderCategory::L_DEFEND_CITY, LOrderCategory::L_ASSIST);
}
