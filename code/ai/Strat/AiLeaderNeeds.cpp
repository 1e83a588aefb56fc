/*
 * Sorts leaders into kinds, counts a player's leaders by kind and AI order, and derives from the
 * counts and the map which orders are worth giving. Count reads the stacks; Compute takes the
 * counts as an argument, so a caller can pass counts that include hires it is only planning.
 */
#include "ai/Strat/AiLeaderNeeds.h"

#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/iterator_omap.h"

// The order of the tests decides: a noble with the rod ability is still a noble. Anything that
// matches no test, a null type included, is a fighter.
int AiLeaderKindOf(const IUsUnit* type) {
    if (!type) return kAiFighter;
    if (CastToIUsSummon(type)) return kAiSummoned;
    if (CastToIUsNoble(type)) return kAiNoble;
    const IUsStackLeader* leader = QueryIUsStackLeader(type);
    if (leader && leader->HasAbility(LLeaderAbility::L_ROD)) return kAiRodPlanter;
    return kAiFighter;
}

AiLeaderCounts AiLeaderCounts::Count(const INorvastObjectMap* map, const CNorvastID& player) {
    AiLeaderCounts counts;
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner) return counts;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        // Two orders are involved: the stack's own order must be normal for it to count at all,
        // while the AI order read further down picks the counter.
        if (!stack || stack->GetOwner() != player || !(stack->GetOrder() == LOrderCategory::L_NORMAL) ||
            stack->GetAiIgnore())
            continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        const IUsSoldier* soldier = leader ? QueryIUsSoldier(leader->GetType()) : nullptr;
        // Leaders of another race than the player's are left out of the quotas.
        if (!soldier || soldier->GetRaceId() != owner->GetRaceId()) continue;
        const LOrderCategory& order = stack->GetAiOrder();
        switch (AiLeaderKindOf(leader->GetType())) {
        case kAiFighter:
            if (order == LOrderCategory::L_DEFEND_CITY)
                ++counts.defenders;
            else if (order == LOrderCategory::L_ASSIST)
                ++counts.fighterAssistants;
            else
                ++counts.normalFighters;
            break;
        case kAiRodPlanter:
            ++counts.rodPlanters;
            break;
        case kAiNoble:
            if (order == LOrderCategory::L_STEAL)
                ++counts.stealers;
            else if (order == LOrderCategory::L_ASSIST)
                ++counts.nobleAssistants;
            else
                ++counts.normalNobles;
            break;
        // Summoned leaders end up here and are not counted.
        default:
            break;
        }
    }
    return counts;
}

AiLeaderNeeds AiLeaderNeeds::Compute(const INorvastObjectMap* map, const CNorvastID& player,
                                     const AiLeaderCounts& counts) {
    AiLeaderNeeds needs;
    // An assistant needs a normal fighter to go with.
    needs.a = counts.normalFighters > 0;
    int32_t fortifications = 0;
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(map, *it.GetId());
        if (fortification && fortification->GetOwner() == player &&
            !(fortification->GetCategory() == LFortCategory::L_CAPITAL))
            ++fortifications;
    }
    // One defender per fortification, the capital excepted: with three such fortifications, two
    // defenders leave the need open and three close it.
    needs.b = counts.defenders < fortifications;
    const CNorPlayer* self = GetPlayer(map, player);
    // One other player without a spy of ours is enough; only neutrals and the player itself are
    // left out.
    for (iterator_omap it(map, CNorPlayer::kType); !it.IsEnd() && self; it.Next()) {
        if (*it.GetId() == player || IsNeutralPlayer(*it.GetId(), map)) continue;
        if (!self->HasSpy(*it.GetId())) needs.c = true;
    }
    int32_t goods = 0;
    // Adds up the goods of all merchants on the map; sites of other kinds fail the cast and add
    // nothing.
    for (iterator_omap it(map, CNorSite::kType); !it.IsEnd(); it.Next())
        if (const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(map->FindObject(*it.GetId())))
            goods += merchant->SiteGoodsCount();
    needs.d = goods > 0;
    return needs;
}
