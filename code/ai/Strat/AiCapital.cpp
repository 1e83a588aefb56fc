/*
 * Chooses a building for an AI player's capital and carries the choice through to the server.
 * Generate asks the two choosers for a building id, tests it against the building rules and, when
 * it must be paid for, the budget, then stores it with its free flag in one eval. MakeActions
 * wraps that pair in a scored action, and Execute passes it on unchanged. Both choosers work from
 * the same list of currently buildable ids and report no choice as an empty id, which lets
 * Generate fall through from one to the next. No results are kept between calls, so each pass
 * reads the map afresh.
 */
#include "ai/Strat/AiCapital.h"

#include "ai/IAiServerActions.h"
#include "ai/Strat/AiStratBudget.h"
#include "ai/Strat/IAiStratInternal.h"
#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TRaceType.h"
#include "Rules/CityRules.h"
#include "Rules/StackRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Gives null when the global data or its building table is absent, or when the record found is not
// a TBuildingType, so callers test the result before reading a category or cost.
const TBuildingType* AiCapitalBuildingOf(const CNorvastID& building) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetBuildings() : nullptr;
    return table ? dynamic_cast<const TBuildingType*>(table->Find(building)) : nullptr;
}

KyVector<CNorvastID> AiCapitalCandidates(const INorvastObjectMap* map, const CNorvastID& player) {
    KyVector<CNorvastID> candidates;
    // A failed collection may leave part of a list behind; clearing it lets callers treat failure
    // and nothing buildable alike.
    if (!CollectBuildableBuildings(map, candidates, player)) candidates.clear();
    return candidates;
}

// True at the first of the player's stacks whose leader is a fighter, mage or explorer. Stacks
// flagged to be ignored by the AI, and stacks whose leader cannot be resolved, do not count, so a
// player may own stacks and still have no army here.
bool AiCapitalHasArmy(const INorvastObjectMap* map, const CNorvastID& player) {
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (!stack || stack->GetOwner() != player || stack->GetAiIgnore()) continue;
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        const IUsLeader* view = leader ? CastToIUsLeader(leader->GetType()) : nullptr;
        if (!view) continue;
        const LLeaderCategory& category = view->GetCategory();
        if (category == LLeaderCategory::L_FIGHTER || category == LLeaderCategory::L_MAGE ||
            category == LLeaderCategory::L_EXPLORER)
            return true;
    }
    return false;
}

// Visits every unit in the groups of the player's stacks and fortifications.
template <class Visit>
void AiCapitalForEachOwnUnit(const INorvastObjectMap* map, const CNorvastID& player, Visit visit) {
    // The visitor receives whatever GetUnit returns for each id, so it has to accept null.
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(map, *it.GetId()); stack && stack->GetOwner() == player)
            for (const CNorvastID& unit : stack->GetGroup().GetUnits())
                visit(GetUnit(map, unit));
    for (iterator_omap it(map, CFortification::kType); !it.IsEnd(); it.Next())
        if (const CFortification* fortification = GetFortification(map, *it.GetId());
            fortification && fortification->GetOwner() == player)
            for (const CNorvastID& unit : fortification->GetGroup().GetUnits())
                visit(GetUnit(map, unit));
}

const IUsRacialSoldier* AiCapitalRacialOf(const CNorvastID& type) {
    return CastToIUsRacialSoldier(FindGlobalUnitType(type));
}

// A type that is no soldier counts as level 0, so it cannot outrank a real soldier when the tops
// are picked.
int AiCapitalLevelOf(const CNorvastID& type) {
    const IUsSoldier* soldier = QueryIUsSoldier(FindGlobalUnitType(type));
    return soldier ? soldier->GetLevel() : 0;
}

} // namespace

CNorvastID AiChooseSpecialBuilding(const INorvastObjectMap* map, const CNorvastID& player) {
    const KyVector<CNorvastID> candidates = AiCapitalCandidates(map, player);
    // Category is the outer loop, so it outweighs the position in the candidate list: with a guild
    // listed first and a magic building second, the magic building is returned. Within one
    // category the earlier candidate wins.
    for (const LBuildingCategory& category :
         {LBuildingCategory::L_HEAL, LBuildingCategory::L_MAGIC, LBuildingCategory::L_GUILD})
        for (const CNorvastID& candidate : candidates)
            if (const TBuildingType* building = AiCapitalBuildingOf(candidate);
                building && building->GetCategory() == category)
                return candidate;
    // A race without a side-show soldier builds nothing from it.
    const CNorPlayer* owner = GetPlayer(map, player);
    const TRaceType* race = owner ? owner->GetRaceType() : nullptr;
    if (!race) return CNorvastID();
    const CNorvastID sideshow = race->FindSoldier(LUnitBranch::L_SIDESHOW);
    const IUsRacialSoldier* soldier = sideshow.IsInvalid() ? nullptr : AiCapitalRacialOf(sideshow);
    if (!soldier || soldier->GetEnrollBuilding().IsEmpty()) return CNorvastID();
    const CNorvastID hiring = soldier->GetEnrollBuilding();
    // The hiring building is given back only if it is among the candidates; one that is already
    // built or still locked would otherwise reach Generate as a choice.
    return std::find(candidates.begin(), candidates.end(), hiring) != candidates.end() ? hiring
                                                                                       : CNorvastID();
}

// Works in three steps: gather the soldier types the player fields, reduce them to the highest
// type of each line and the building chains those use, then score the buildable upgrades outside
// these chains by how many units stand close to promotion.
CNorvastID AiChooseUnitUpgradeBuilding(const INorvastObjectMap* map, const CNorvastID& player) {
    const CGlobalData* globals = GlobalDataGet();
    const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
    // The player's soldier types: racial, no stack leader, no guardian, not generated.
    std::set<CNorvastID> types;
    AiCapitalForEachOwnUnit(map, player, [&](const CNorUnit* unit) {
        if (!unit) return;
        const IUsUnit* type = unit->GetType();
        // Stack leaders and guardians can be racial soldiers as well, so passing the first test is
        // not enough to be kept.
        if (!CastToIUsRacialSoldier(type) || QueryIUsStackLeader(type) || CastToIUsGuardian(type)) return;
        const CNorvastID id = GetUnitTypeIdOf(map, unit->GetId());
        if (generator && generator->IsGenerated(id)) return;
        types.insert(id);
    });
    if (types.empty()) return CNorvastID();
    // The tops: the highest level first (the first in id order among equals), each taking its
    // ancestors out.
    std::vector<CNorvastID> tops;
    while (!types.empty()) {
        auto top = types.begin();
        for (auto it = types.begin(); it != types.end(); ++it)
            if (AiCapitalLevelOf(*it) > AiCapitalLevelOf(*top)) top = it;
        // Copied before the erase below, which destroys the set element that top points to.
        const CNorvastID chosen = *top;
        tops.push_back(chosen);
        types.erase(top);
        // Remembers the ids already walked, so that a loop in the predecessor links ends the walk
        // instead of repeating it forever.
        std::set<CNorvastID> seen{chosen};
        // The walk follows the global type records, not the set, so gaps do not stop it. If the
        // player has types of level 1 and 3 of one line but none of level 2, the level 3 type
        // still removes the level 1 type; erasing the absent level 2 id does nothing.
        for (const IUsRacialSoldier* racial = AiCapitalRacialOf(chosen);
             racial && !racial->GetPrevId().IsEmpty();) {
            const CNorvastID previous = racial->GetPrevId();
            if (!seen.insert(previous).second) break;
            types.erase(previous);
            racial = AiCapitalRacialOf(previous);
        }
    }
    // The chains the tops stand on, one building each.
    std::set<CNorvastID> buildings;
    // A top without an upgrade building adds no chain, so it rules out no candidate later.
    for (const CNorvastID& top : tops)
        if (const IUsRacialSoldier* racial = AiCapitalRacialOf(top);
            racial && !racial->GetUpgradeBuilding().IsEmpty())
            buildings.insert(racial->GetUpgradeBuilding());
    std::vector<CNorvastID> chains;
    while (!buildings.empty()) {
        // Held by value, since the inner loop erases this element too. The outer loop relies on
        // that: a building must count as being in its own chain, or the set would never empty.
        const CNorvastID first = *buildings.begin();
        chains.push_back(first);
        for (auto it = buildings.begin(); it != buildings.end();)
            it = IsSameBuildingChain(first, *it) ? buildings.erase(it) : std::next(it);
    }
    KyVector<CNorvastID> candidates = AiCapitalCandidates(map, player);
    const CUnitTypeTable* units = globals ? globals->GetUnits() : nullptr;
    CNorvastID best;
    int32_t bestScore = 0;
    for (const CNorvastID& candidate : candidates) {
        if (std::any_of(chains.begin(), chains.end(),
                        [&](const CNorvastID& chain) { return IsSameBuildingChain(chain, candidate); }))
            continue;
        // The type it upgrades from: the predecessor of the first type (table order) it upgrades to.
        const IUsRacialSoldier* upgraded = nullptr;
        // Stops at the first match. Without a unit table the loop does not run, the predecessor
        // stays empty and the candidate scores 0.
        for (int index = 0; units && index < units->GetCount() && !upgraded; ++index) {
            const IUsRacialSoldier* racial = CastToIUsRacialSoldier(units->FindByIndex(index));
            if (racial && racial->GetUpgradeBuilding() == candidate) upgraded = racial;
        }
        const CNorvastID predecessor = upgraded ? upgraded->GetPrevId() : CNorvastID();
        const IUsSoldier* before =
            predecessor.IsEmpty() ? nullptr : QueryIUsSoldier(FindGlobalUnitType(predecessor));
        int32_t score = 0;
        // The bound is strict: if the next level needs 100 points, a unit with 96 counts and one
        // with 95 does not. A candidate with no predecessor soldier skips the scan.
        for (iterator_omap it(map, CNorUnit::kType); before && !it.IsEnd(); it.Next()) {
            const CNorUnit* unit = GetUnit(map, *it.GetId());
            if (unit && GetUnitTypeIdOf(map, *it.GetId()) == predecessor &&
                unit->GetExperience() > before->GetXpNext() - 5)
                ++score;
        }
        // Strictly greater, so a score of 0 is never chosen and the earlier candidate wins a tie.
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

AiStratShare CAiCapitalList::GetShare(const INorvastObjectMap* map) const {
    if (CheckHealingAvailable(map, m_player) == 2 || !AiCapitalHasArmy(map, m_player))
        return {CPercent(90), false};
    return {m_attitudes ? m_attitudes->GetBudgetCapital() : CPercent(0), false};
}

void CAiCapitalList::Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) {
    const CNorPlayer* player = GetPlayer(map, m_player);
    if (!player || player->IsCaptured() || AiCapitalCandidates(map, m_player).empty()) return;
    CNorvastID building;
    // While the healing check returns 2 the special choice goes ahead of the unit upgrades; in
    // other states it is just the fallback after them.
    if (CheckHealingAvailable(map, m_player) == 2) building = AiChooseSpecialBuilding(map, m_player);
    if (building.IsEmpty()) building = AiChooseUnitUpgradeBuilding(map, m_player);
    if (building.IsEmpty()) building = AiChooseSpecialBuilding(map, m_player);
    const TBuildingType* type = building.IsEmpty() ? nullptr : AiCapitalBuildingOf(building);
    if (!type) return;
    // Decided before the checks because the rule check takes the flag as well, and a free building
    // bypasses the budget test.
    const bool free =
        type->GetCategory() == LBuildingCategory::L_HEAL || type->GetCategory() == LBuildingCategory::L_MAGIC;
    // A result of 0 means the build is allowed; any other value ends the pass without an eval, and
    // no second building is tried.
    if (CheckCapitalBuild(map, m_player, building, free) != 0) return;
    if (!free && services.GetBudget().IsOverBudget(Kind(), type->GetCost())) return;
    evals.push_back(std::make_unique<CAiCapitalEval>(building, free));
}

void CAiCapitalEval::MakeActions(AiScoredActions& actions, INorvastObjectMap*, IAiStratInternal&) {
    actions.push_back({std::make_unique<CAiCapital>(m_building, m_free), m_free ? 10000.0 : 5000.0});
}

bool CAiCapital::Execute(INorvastObjectMap*, IAiStratInternal& services) {
    services.GetServerActions().CapitalBuildStruct(*services.GetPlayerId(), m_building, m_free);
    return true;
}
