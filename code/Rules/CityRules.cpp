/*
 * Decides whether a village may grow or a building may go up in the capital, works out prices and
 * income, and carries out both actions. The checks only read the scenario map and the global
 * building data, and report a refusal as a code. ApplyGrowCity and ApplyCapitalBuild repeat the
 * matching check inside RunAsOneChange before changing anything, and rely on it for the lookups
 * that follow. Requirement chains are walked in one place, CollectRequiredChain, which the
 * prerequisite search and the chain comparison share.
 */
#include "Rules/CityRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CLordBuildingList.h"
#include "GlobalData/CVillageInfo.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/TBuildingType.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TRaceType.h"
#include "Rules/FogReveal.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/VillageVisitors.h"

#include <algorithm>

namespace cityrules {
namespace {

// Null stands alike for missing global data, a missing building table and an id under which the
// table holds no TBuildingType.
const TBuildingType* FindBuilding(const CNorvastID& id) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* buildings = globals ? globals->GetBuildings() : nullptr;
    return buildings ? dynamic_cast<const TBuildingType*>(buildings->Find(id)) : nullptr;
}

// The unit-building view of a building of category L_UNIT; null for any other.
const TBuildingUnitUpgType* AsUnitBuilding(const TBuildingType* type) {
    if (!type || !(type->GetCategory() == LBuildingCategory::L_UNIT)) return nullptr;
    return dynamic_cast<const TBuildingUnitUpgType*>(type);
}

const CNorVillage* FindVillage(const INorvastObjectMap* map, const CNorvastID& village) {
    if (!map || village.GetType() != kIdTypeFortification) return nullptr;
    return dynamic_cast<const CNorVillage*>(map->FindObject(village));
}

// Whether `target` lies on the requirement chain below `from` (steps only through known buildings,
// never round a cycle).
bool ChainReaches(const CNorvastID& from, const CNorvastID& target) {
    KyVector<CNorvastID> chain;
    CollectRequiredChain(chain, from);
    return std::find(chain.begin(), chain.end(), target) != chain.end();
}

} // namespace
} // namespace cityrules

using namespace cityrules;

CCurrency GetGrowCityCost(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village) {
    const CNorVillage* town = FindVillage(map, village);
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const TRaceType* race = owner ? owner->GetRaceType() : nullptr;
    const CVillageInfo* info = race ? race->GetCityInfo() : nullptr;
    if (!town || !info) return CCurrency();
    // The growth cost is asked for with the present size, so a village of size 2 pays the entry
    // for 2 to become 3. A diplomat lord pays half: a part of 75 becomes 37.
    CCurrency cost = info->GetGrowth(town->GetSize());
    // The invalid amount stays invalid: halved it would become payable.
    if (cost.IsValid() && owner->GetLordCategory() == LLordCategory::L_DIPLOMAT) cost /= 2;
    return cost;
}

// The first failing test decides the answer, so the order matters to callers that show a reason: a
// rioting village of the largest size answers kCityGrowRiot, not kCityGrowMaxSize.
int CheckGrowCity(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village) {
    const CNorVillage* town = FindVillage(map, village);
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    if (!town || !owner || !info) return kCityGrowMaxSize;
    if (town->GetRiotTurn().Get() > 0) return kCityGrowRiot;
    if (town->GetSize() >= info->GetMaxCity()) return kCityGrowMaxSize;
    // Growth is open only while the recorded growth turn lies before the current one: in turn 5, a
    // growth turn of 4 passes and 5 is refused.
    if (town->GetGrowthTurn().Get() >= info->GetCurrentTurn().Get()) return kCityGrowAlreadyGrown;
    if (owner->GetBank().IsLess(GetGrowCityCost(map, player, village))) return kCityRuleCannotPay;
    return kCityRuleAllowed;
}

// Only unit buildings are held to a limit, so any other known building passes even without a map,
// while a unit building without scenario information fails.
bool CheckBuildingLevel(const INorvastObjectMap* map, const CNorvastID& building) {
    const TBuildingType* type = FindBuilding(building);
    if (!type) return false;
    const TBuildingUnitUpgType* unit = AsUnitBuilding(type);
    if (!unit) return true;
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    return info && unit->GetLevel() <= info->GetMaxUnit();
}

bool PlayerHasBuilding(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building) {
    const CPlayerBuildings* buildings = GetPlayerBuildings(map, player);
    return buildings && buildings->Find(building) != buildings->End();
}

bool PlayerHasBuildingOfCategory(const INorvastObjectMap* map, const CNorvastID& player,
                                 const LBuildingCategory& category) {
    const CPlayerBuildings* buildings = GetPlayerBuildings(map, player);
    return buildings && buildings->FindByCategory(category) != buildings->End();
}

// An unknown building answers false, just like one whose requirement is met, so a caller has to
// reject unknown ids itself, as CheckCapitalBuild does before it asks. Only the direct requirement
// is looked at, not the chain below it.
bool IsRequiredBuildingMissing(const INorvastObjectMap* map, const CNorvastID& player,
                               const CNorvastID& building) {
    const TBuildingType* type = FindBuilding(building);
    if (!type) return false;
    const CNorvastID& required = type->GetRequired();
    return !required.IsEmpty() && !PlayerHasBuilding(map, player, required);
}

// With several obstacles the earliest test wins: a building that is both owned and too dear
// answers kBuildAlreadyBuilt. The free flag lifts exactly two tests, the bank and the construction
// turn; level, requirement and slot bind a free building as well.
int CheckCapitalBuild(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building,
                      bool free) {
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const CPlayerBuildings* owned = map ? GetPlayerBuildings(map, player) : nullptr;
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    const TBuildingType* type = FindBuilding(building);
    if (!owner || !owned || !info || !type) return kBuildLevelTooHigh;
    if (!CheckBuildingLevel(map, building)) return kBuildLevelTooHigh;
    if (owned->Find(building) != owned->End()) return kBuildAlreadyBuilt;
    if (!free && owner->GetBank().IsLess(type->GetCost())) return kCityRuleCannotPay;
    if (!free && owner->GetConstructionTurn() == info->GetCurrentTurn()) return kBuildBuiltThisTurn;
    if (IsRequiredBuildingMissing(map, player, building)) return kBuildRequiredMissing;
    if (owned->FindSameSlot(building) != owned->End()) return kBuildConflicting;
    return kCityRuleAllowed;
}

// Each requirement goes in front of the one found before it, so the deepest ends up first. If C
// requires B and B requires A, a list holding C becomes A, B, C. The building itself is not added,
// which is why a caller that needs it puts it in beforehand.
void CollectRequiredChain(KyVector<CNorvastID>& list, const CNorvastID& building) {
    // The global data refuses a building that requires itself, not a longer cycle: a building met
    // before ends the walk.
    KyVector<CNorvastID> met{building};
    const TBuildingType* type = FindBuilding(building);
    while (type) {
        const CNorvastID required = type->GetRequired();
        // With A requiring B and B requiring A, the walk from A adds B and stops when A comes
        // round again.
        if (required.IsEmpty() || std::find(met.begin(), met.end(), required) != met.end()) return;
        met.push_back(required);
        list.insert(list.begin(), required);
        type = FindBuilding(required);
    }
}

bool CanBuildBuildingOrPrerequisite(const INorvastObjectMap* map, const CNorvastID& player,
                                    const CNorvastID& building) {
    KyVector<CNorvastID> list{building};
    CollectRequiredChain(list, building);
    for (const CNorvastID& step : list) {
        // Steps are tried from the deepest requirement upwards. They are checked as free, so an
        // empty bank or a building already raised this turn does not count against the player.
        const int code = CheckCapitalBuild(map, player, step, true);
        if (code == kCityRuleAllowed) return true;
        // These two codes end the search at once, since the later steps depend on this one. A step
        // that is already built lets the search go on to the next.
        if (code == kBuildLevelTooHigh || code == kBuildConflicting) return false;
    }
    return false;
}

bool CollectBuildableBuildings(const INorvastObjectMap* map, KyVector<CNorvastID>& list,
                               const CNorvastID& player) {
    list.clear();
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    const CPlayerBuildings* owned = map ? GetPlayerBuildings(map, player) : nullptr;
    const TLordType* lord = owner ? owner->GetLordType() : nullptr;
    if (!info || !owner || !owned || !lord) return false;
    const CLordBuildingList* buildings = lord->GetBuildList();
    if (!buildings) return true;
    for (const CNorvastID& building : *buildings) {
        // A building the global data lacks cannot be built; the others still can.
        const TBuildingType* type = FindBuilding(building);
        // From here the tests match those of CheckCapitalBuild for a free building, so money and
        // the construction turn play no part in the result.
        if (!type || owned->Find(building) != owned->End()) continue;
        const CNorvastID& required = type->GetRequired();
        if (!required.IsEmpty() && owned->Find(required) == owned->End()) continue;
        // The buildings record allows only what its add-building change accepts: no owned building
        // in the same slot.
        if (owned->FindSameSlot(building) != owned->End()) continue;
        const TBuildingUnitUpgType* unit = AsUnitBuilding(type);
        if (unit && unit->GetLevel() > info->GetMaxUnit()) continue;
        list.push_back(building);
    }
    return true;
}

bool IsSameBuildingChain(const CNorvastID& a, const CNorvastID& b) {
    if (a == b) return true;
    const TBuildingType* typeA = FindBuilding(a);
    const TBuildingType* typeB = FindBuilding(b);
    if (!typeA || !typeB) return true;
    const TBuildingUnitUpgType* unitA = AsUnitBuilding(typeA);
    const TBuildingUnitUpgType* unitB = AsUnitBuilding(typeB);
    if (!unitA || !unitB) return false;
    // The chain is expected to lead from the higher level to the lower, so only that side is
    // searched: with levels 3 and 1, the level 3 building must reach the other. Equal levels give
    // no direction, so both are tried.
    if (unitA->GetLevel() > unitB->GetLevel()) return ChainReaches(a, b);
    if (unitB->GetLevel() > unitA->GetLevel()) return ChainReaches(b, a);
    return ChainReaches(a, b) || ChainReaches(b, a);
}

CCurrency GetCapitalIncome(const INorvastObjectMap* map, const CNorvastID& player) {
    CCurrency income;
    // A default CCurrency is the invalid amount that GetGrowCityCost returns on failure, so it has
    // to be cleared to become a real zero.
    income.Clear();
    const CFortification* capital = map && GetPlayer(map, player) ? GetPlayerCapital(player, map) : nullptr;
    return capital ? capital->GetOwnerRaceIncome(map) : income;
}

CCurrency GetPlayerIncome(const INorvastObjectMap* map, const CNorvastID& player) {
    CCurrency income;
    income.Clear();
    const CNorPlayer* owner = map ? GetPlayer(map, player) : nullptr;
    if (!owner || IsNeutralRace(owner->GetRaceCategory())) return income;
    const LTerrainCategory home = RaceToTerrainCategory(owner->GetRaceCategory());
    const CNorvastMap* ground = GetNorvastMap(map);
    if (ground) {
        // Crystals get no owner test here: one pays when its cell has the home terrain of the
        // player's race, so a change of terrain moves the income without touching the crystal.
        for (auto it = map->Begin(), end = map->End(); !it->Equals(*end); it->Next()) {
            const CNorvastID* id = it->GetCurrentId();
            if (!id || id->GetType() != CNorCrystal::kType) continue;
            const auto* crystal = dynamic_cast<const CNorCrystal*>(map->FindObject(*id));
            if (!crystal) continue;
            LGroundCategory cellGround;
            LTerrainCategory cellTerrain;
            if (!ground->GetGround(cellGround, crystal->GetPosition(), map) ||
                !ground->GetTerrain(cellTerrain, crystal->GetPosition(), map))
                continue;
            if (!(cellGround == LGroundCategory::L_PLAIN) && !(cellGround == LGroundCategory::L_FOREST))
                continue;
            if (cellTerrain == home) income += crystal->GetIncome();
        }
    }
    // The capital's share is added before the difficulty percentage, which therefore applies to
    // the whole sum.
    income += GetCapitalIncome(map, player);

    const CScenarioInfo* info = GetScenarioInfo(map);
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* vars = globals ? globals->GetGlobalVariables() : nullptr;
    if (info && vars) {
        const CPercent percent = vars->DifficultyIncome(info->GetGameDifficulty());
        for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
            income.Set(part, percent.Apply(income.Get(part)));
    }
    return income;
}

bool ApplyGrowCity(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village) {
    return RunAsOneChange(map, [&] {
        // The check comes first because it also vouches for the pointers below: a missing village,
        // player or scenario information gives a code other than allowed.
        if (CheckGrowCity(map, player, village) != kCityRuleAllowed) return false;
        const CNorVillage* town = FindVillage(map, village);
        const CNorPlayer* owner = GetPlayer(map, player);
        const CScenarioInfo* info = GetScenarioInfo(map);
        CCurrency bank = owner->GetBank();
        // The price must be taken before the size changes, because GetGrowCityCost reads the
        // present size and would afterwards return the price of the next step.
        bank -= GetGrowCityCost(map, player, village);
        if (!VisitorChangeVillageSize(village, town->GetSize() + 1, info->GetCurrentTurn().Get(), map,
                                      kVisitorApply))
            return false;
        if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        // The larger village sees further.
        return RevealAroundFortificationOf(map, village);
    });
}

bool ApplyCapitalBuild(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building,
                       bool free) {
    return RunAsOneChange(map, [&] {
        // An allowed answer guarantees the player, the building and the scenario information,
        // which are used below without another test.
        if (CheckCapitalBuild(map, player, building, free) != kCityRuleAllowed) return false;
        const CScenarioInfo* info = GetScenarioInfo(map);
        if (!free) {
            CCurrency bank = GetPlayer(map, player)->GetBank();
            bank -= FindBuilding(building)->GetCost();
            if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        }
        return VisitorPlayerAddCapitalBuilding(player, building, info->GetCurrentTurn().Get(), free, map,
                                               kVisitorApply);
    });
}
