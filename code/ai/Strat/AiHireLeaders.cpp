/*
 * Proposes leaders for the player to hire, and settles the AI order each one gets as it is
 * enrolled. CAiHireLeaderList goes through the fortifications in the order of the weakness ranking
 * and makes two quota choices for each: the leader kind, then the order. Its counts start from the
 * map and go up with each proposal, so later fortifications see earlier proposals as if already
 * hired. A proposal is kept as a CAiHireLeaderEval, which yields one scored CAiHireLeader action.
 * The server is reached only in Execute, after the hiring rules have been asked.
 */
#include "ai/Strat/AiHireLeaders.h"

#include "ai/AiStackList.h"
#include "ai/IAiServerActions.h"
#include "ai/Strat/AiGrowCities.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "BattleRecord/BattleRandom.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CRaceLeaderNames.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "Rules/HiringLists.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorEvCondition.h"
#include "ScenLib/CNorEvEffect.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const IUsUnit* AiLeaderTypeOf(const CNorvastID& type) {
    return FindGlobalUnitType(type);
}

KyVector<CNorvastID> AiHireableLeaders(const INorvastObjectMap* map, const CNorvastID& player) {
    KyVector<CNorvastID> types;
    CollectHireableLeaders(map, player, types);
    return types;
}

} // namespace

int AiQuotaChoice::Choose() const {
    const bool fa = allowed[0];
    const bool fb = allowed[1];
    const bool fc = allowed[2];
    // These three returns settle the cases with at most one open choice, without looking at counts
    // or targets. The loop below therefore meets at most one closed choice, and the two others are
    // open.
    if (!fa && !fb) return results[2];
    if (fa && !fb && !fc) return results[0];
    if (!fa && !fc) return results[1];
    double shares[3] = {targets[0], targets[1], targets[2]};
    for (int index = 0; index < 3; ++index) {
        if (allowed[index]) continue;
        // The lower of the two other indexes becomes first, the higher second. With targets 0.33,
        // 0.33, 0.34 and the middle choice closed, first is 0 and second is 2, and the shares
        // become 0.495, 0, 0.505. A choice with a zero target gets nothing while the other one has
        // a target.
        const int first = (index + 1) % 3 < (index + 2) % 3 ? (index + 1) % 3 : (index + 2) % 3;
        const int second = first == (index + 1) % 3 ? (index + 2) % 3 : (index + 1) % 3;
        const double share = shares[index];
        if (shares[first] != 0 && shares[second] != 0) {
            shares[first] += share / 2;
            shares[second] += share / 2;
        } else if (shares[first] != 0) {
            shares[first] += share;
        } else {
            // The first has none: the second takes it all, also when both have none.
            shares[second] += share;
        }
        shares[index] = 0;
    }
    // The count of a closed choice stays in the total. Summing as double keeps the divisions below
    // from truncating. Counts 1, 1, 1 against shares 0.33, 0.33, 0.34 give 0.333 each, which falls
    // short only of the last share, so the third result wins.
    const double total = static_cast<double>(counts[0]) + counts[1] + counts[2];
    // Returning here also keeps the loop from dividing by zero.
    if (total == 0) return results[0];
    for (int index = 0; index < 3; ++index)
        if (counts[index] / total < shares[index]) return results[index];
    // Reached when no count falls short, as with counts 1, 1, 0 against shares 0.5, 0.5, 0.
    return results[0];
}

// An empty id means nothing to hire, for a missing player as well as for an empty candidate list;
// Generate ends its loop on it.
CNorvastID AiChooseLeader(const INorvastObjectMap* map, const CNorvastID& player, int kind, bool assist) {
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner) return CNorvastID();
    std::vector<CNorvastID> candidates;
    for (const CNorvastID& type : AiHireableLeaders(map, player)) {
        const IUsUnit* unit = AiLeaderTypeOf(type);
        const IUsLeader* leader = unit ? CastToIUsLeader(unit) : nullptr;
        // Each cost is held against the whole bank by itself; proposals made earlier in the same
        // pass take nothing off it.
        if (leader && AiLeaderKindOf(unit) == kind && !owner->GetBank().IsLess(leader->GetEnrollCost()))
            candidates.push_back(type);
    }
    if (candidates.empty()) return CNorvastID();
    if (assist) {
        const auto movement = [](const CNorvastID& type) {
            const IUsStackLeader* leader = QueryIUsStackLeader(AiLeaderTypeOf(type));
            return leader ? leader->GetMovement() : 0;
        };
        // The stable sort is ascending and keeps the list order among equals, so with movements
        // 20, 35, 35 the second 35 ends up at the back.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const CNorvastID& a, const CNorvastID& b) { return movement(a) < movement(b); });
        return candidates.back();
    }
    return candidates[BattleRandomUniform(static_cast<uint32_t>(candidates.size()))];
}

// Asks only whether a noble type is on the hireable list. The price is not looked at here but in
// AiChooseLeader.
bool CAiHireLeaderList::NobleWanted(const INorvastObjectMap* map) const {
    for (const CNorvastID& type : AiHireableLeaders(map, m_player))
        if (AiLeaderKindOf(AiLeaderTypeOf(type)) == kAiNoble) return true;
    return false;
}

// Rod planters matter when the map has at least one crystal, or when an event that ends in a win
// has a land transformation among its conditions.
bool CAiHireLeaderList::RodWanted(const INorvastObjectMap* map) const {
    if (!iterator_omap(map, CNorCrystal::kType).IsEnd()) return true;
    for (iterator_omap it(map, CNorEvent::kType); !it.IsEnd(); it.Next()) {
        const CNorEvent* event = GetEvent(map, *it.GetId());
        // Skipping events without effects keeps the index of the last effect from becoming -1.
        if (!event || event->GetEffectCount() == 0) continue;
        const CNorEvEffect* last = event->GetEffect(event->GetEffectCount() - 1);
        // Only the last effect is examined; a win effect earlier in the list does not count.
        if (!last || !(last->GetCategory() == LEventEffectCategory::L_WIN)) continue;
        for (int32_t index = 0; index < event->GetConditionCount(); ++index)
            if (const CNorEvCondition* condition = event->GetCondition(index);
                condition && condition->GetCategory() == LEventCondCategory::L_TRANSFORM_LAND)
                return true;
    }
    return false;
}

AiStratShare CAiHireLeaderList::GetShare(const INorvastObjectMap* map) const {
    const AiLeaderCounts counts = AiLeaderCounts::Count(map, m_player);
    // Tested before the attitude record, so having no fighters gives the full share even to a
    // player without a record.
    if (counts.Fighters() == 0) return {CPercent(100), false};
    if (!m_attitudes) return {CPercent(0), false};
    const bool noble = NobleWanted(map);
    const bool rod = RodWanted(map);
    const CAiAttitudes& a = *m_attitudes;
    // A shortage of nobles or rod planters counts only if that kind is wanted on this map.
    // Otherwise a minimum that can't be met would hold the share at 90 % for good.
    if (counts.Fighters() < a.GetFightersMin() || (counts.Nobles() < a.GetThievesMin() && noble) ||
        (counts.rodPlanters < a.GetRodPlantersMin() && rod))
        return {CPercent(90), false};
    if (counts.Fighters() < a.GetFightersMax() || (counts.Nobles() < a.GetThievesMax() && noble) ||
        (counts.rodPlanters < a.GetRodPlantersMax() && rod))
        return {a.GetBudgetLeaders(), false};
    return {CPercent(0), false};
}

void CAiHireLeaderList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    // A player whose attitude category has no record hires nothing.
    if (!player || player->IsCaptured() || !m_attitudes) return;
    AiLeaderCounts counts = AiLeaderCounts::Count(map, m_player);
    // With fewer than two free stacks, noble and rod are both false, and the kind choice below can
    // then only give a fighter.
    const bool free = services.GetFreeStacks().GetStacks().size() >= 2;
    const bool noble = free && NobleWanted(map);
    const bool rod = free && RodWanted(map);
    AiLeaderNeeds needs = free ? AiLeaderNeeds::Compute(map, m_player, counts) : AiLeaderNeeds();
    const double fighterShare = m_attitudes->GetFightersPct() * 0.01;
    const double rodShare = m_attitudes->GetRodPlantersPct() * 0.01;
    const double nobleShare = m_attitudes->GetThievesPct() * 0.01;
    for (const AiFortificationWeakness& entry : RankFortificationsByWeakness(map, m_player)) {
        const CFortification* fortification = GetFortification(map, entry.fortification);
        // A fortification that already has a visiting stack is passed over and leaves the counts
        // as they are.
        if (!fortification || !fortification->GetVisitingStack().IsEmpty()) continue;
        // The three arrays and the results must keep the same order: fighter, rod planter, noble.
        const int kind = AiQuotaChoice{
            {true, rod, noble},
            {counts.Fighters(), counts.rodPlanters, counts.Nobles()},
            {fighterShare, rodShare, nobleShare},
            {kAiFighter, kAiRodPlanter,
             kAiNoble}}.Choose();
        // Starting from no fighters, and with a fortification other than the capital to defend,
        // the first fighter gets choice 0 because all counts are zero. The next sees counts 1, 0,
        // 0 and becomes a defender, and the third sees 1, 1, 0 and becomes an assistant. Assisting
        // is open only once a normal fighter exists. A rod planter uses the fighter table too, but
        // for it the result affects only how its type is picked.
        const int orderChoice =
            kind == kAiNoble
                ? AiQuotaChoice{{needs.c, needs.a, needs.d},
                                {counts.normalNobles, counts.nobleAssistants, counts.stealers},
                                {0.3, 0.5, 0.2},
                                {0, 1, 2}}
                      .Choose()
                : AiQuotaChoice{{true, needs.b, needs.a},
                                {counts.normalFighters, counts.defenders, counts.fighterAssistants},
                                {0.33, 0.33, 0.34},
                                {0, 1, 2}}
                      .Choose();
        const bool assist = kind == kAiNoble ? orderChoice == 1 : orderChoice == 2;
        const CNorvastID leader = AiChooseLeader(map, m_player, kind, assist);
        // Ending the loop loses nothing: the counts have not changed, so the next fortification
        // would ask for the same kind and find no candidate again.
        if (leader.IsEmpty()) break;
        const IUsLeader* view = CastToIUsLeader(AiLeaderTypeOf(leader));
        // Here the loop goes on, since the next draw may give a cheaper leader. The counts go up
        // only after this test, so a refused leader does not shift the quotas.
        if (!view || services.GetBudget().IsOverBudget(Kind(), view->GetEnrollCost())) continue;
        // Normal nobles, normal fighters and rod planters keep this order. The branches below must
        // raise the counter that belongs to the order they set, or the next quota choice works
        // from a wrong mix.
        LOrderCategory order = LOrderCategory::L_NORMAL;
        if (kind == kAiNoble) {
            if (orderChoice == 1) {
                order = LOrderCategory::L_ASSIST;
                ++counts.nobleAssistants;
            } else if (orderChoice == 2) {
                order = LOrderCategory::L_STEAL;
                ++counts.stealers;
            } else {
                ++counts.normalNobles;
            }
        } else if (kind == kAiFighter) {
            if (orderChoice == 1) {
                order = LOrderCategory::L_DEFEND_CITY;
                ++counts.defenders;
            } else if (orderChoice == 2) {
                order = LOrderCategory::L_ASSIST;
                ++counts.fighterAssistants;
            } else {
                ++counts.normalFighters;
            }
        } else {
            ++counts.rodPlanters;
        }
        // The updated counts feed the next fortification's choice, and so do the flags they make.
        if (free) needs = AiLeaderNeeds::Compute(map, m_player, counts);
        evals.push_back(std::make_unique<CAiHireLeaderEval>(entry.fortification, leader, entry.value, order));
    }
}

// Nothing is tested again at this point, and the ranking's value is what sets these actions apart
// in score.
void CAiHireLeaderEval::MakeActions(AiScoredActions& actions, INorvastObjectMap*, IAiStratInternal&) {
    actions.push_back(
        {std::make_unique<CAiHireLeader>(m_fortification, m_leaderType, m_order), m_value + 6000.0});
}

bool CAiHireLeader::Execute(INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorvastID& player = *services.GetPlayerId();
    // The map may have changed since the proposal was made, for instance through other actions
    // carried out first, so the rules are asked now.
    if (CheckEnrollLeader(map, player, m_leaderType) != 0) return false;
    // The name: from a drawn start, the first of the type's sex; the type's own name when the race
    // has none of that sex.
    const IUsUnit* type = AiLeaderTypeOf(m_leaderType);
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    std::string name = soldier ? soldier->GetName() : "";
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* races = globals ? globals->GetRaces() : nullptr;
    const TRaceType* race =
        races && soldier ? dynamic_cast<const TRaceType*>(races->Find(soldier->GetRaceId())) : nullptr;
    const CRaceLeaderNames* names = race ? race->GetLeaderNames() : nullptr;
    // A non-null name list implies a soldier, because the race is looked up only with one, so
    // soldier needs no test of its own below. The count test keeps the modulo from being taken by
    // zero.
    if (names && names->Count() > 0) {
        const int start = static_cast<int>(BattleRandomModulo(static_cast<uint32_t>(names->Count())));
        const int index = names->PickName(start, soldier->IsSexMale());
        // An index at or beyond the count means that no name fitted, and the type's own name
        // stays.
        if (index < names->Count()) name = names->GetName(index);
    }
    services.GetServerActions().StackEnrollLeader(player, m_leaderType, name.c_str(), m_target, m_order);
    return true;
}
