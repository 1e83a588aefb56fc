/*
 * Works out what a unit turns into once it has enough experience, and makes two changes that hand
 * out points: training at a site and the computer players' bonus. Successors come from a scan of
 * the loaded unit types, are narrowed by race, capital, buildings and the scenario's level caps,
 * and give way to a generated type one level higher. GetReadyUpgrade joins the leader path and the
 * soldier path. Training asks CheckTrainUnit first, then GetAffordableTrainingXP, and writes the
 * bank and the experience through visitors.
 */
#include "Rules/ExperienceRules.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/CUnitTypeTable.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TBuildingType.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>

namespace experiencerules {
namespace {

const CUnitTypeTable* UnitTable() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetUnits() : nullptr;
}

// An empty id gives null, so the empty id by which GetGeneratedUpgrade reports failure can be
// passed straight in and comes out as no type.
const IUsUnit* FindUnitType(const CNorvastID& id) {
    const CUnitTypeTable* units = UnitTable();
    return units && !id.IsEmpty() ? units->Find(id) : nullptr;
}

const IUnitGenerator* Generator() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetUnitGenerator() : nullptr;
}

// The first object of the type, in map order, for which `match` holds; null when none does.
template <class T, class Match>
const T* FindFirstOfType(const INorvastObjectMap* map, int type, Match&& match) {
    if (!map) return nullptr;
    for (auto it = map->Begin(), end = map->End(); !it->Equals(*end); it->Next()) {
        const CNorvastID* id = it->GetCurrentId();
        // The id's type is compared first, so objects of other types are not fetched. The cast
        // below drops an id whose object is missing or of another class.
        if (!id || id->GetType() != type) continue;
        const T* object = dynamic_cast<const T*>(map->FindObject(*id));
        if (object && match(*object)) return object;
    }
    return nullptr;
}

int LevelOf(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    return soldier ? soldier->GetLevel() : 0;
}

bool IsStackLeader(const IUsUnit* type) {
    return QueryIUsStackLeader(type) != nullptr;
}

const IUsUnit* GeneratedTypeOf(const IUsUnit* type) {
    return FindUnitType(GetGeneratedUpgrade(type));
}

} // namespace
} // namespace experiencerules

using namespace experiencerules;

bool IsUpgradableKind(const IUsUnit* type) {
    if (!type) return false;
    return !CastToIUsSummon(type) && !CastToIUsNoble(type) && !CastToIUsGuardian(type) &&
           !CastToIUsIllusion(type);
}

bool CollectUnitUpgradeTypes(KyVector<CNorvastID>& list, const CNorvastID& type) {
    list.clear();
    const IUsUnit* unitType = FindUnitType(type);
    if (!unitType || IsStackLeader(unitType)) return false;
    // A type that is neither stack leader nor racial soldier succeeds with an empty list.
    // GetUnitUpgrade tells the two answers apart: an empty list leads to the generator, false
    // means never.
    if (!CastToIUsRacialSoldier(unitType)) return true;
    // Only loaded types grow along a chain; the generator's own types never name a previous type.
    const CUnitTypeTable* units = UnitTable();
    // The links point backwards, each type naming the one it grows from, so successors are found
    // by a scan. Several types may name the same predecessor, which makes the chain branch. The
    // table needs no null test, since the type was found in it above.
    for (const auto* it = units->LoadedBegin(); it != units->LoadedEnd(); ++it) {
        const IUsRacialSoldier* next = CastToIUsRacialSoldier(static_cast<const IUsUnit*>(it->second));
        if (next && next->GetPrevId() == type) list.push_back(it->first);
    }
    return true;
}

bool CollectLeaderUpgradeTypes(KyVector<CNorvastID>& list, const CNorvastID& type) {
    list.clear();
    const IUsUnit* unitType = FindUnitType(type);
    if (!unitType || !IsStackLeader(unitType)) return false;
    if (!CastToIUsLeader(unitType)) return true;
    const CUnitTypeTable* units = UnitTable();
    for (const auto* it = units->LoadedBegin(); it != units->LoadedEnd(); ++it) {
        const IUsLeader* next = CastToIUsLeader(static_cast<const IUsUnit*>(it->second));
        // The scan stops at the first match, so the list holds one id at most and GetLeaderUpgrade
        // can take its front without choosing.
        if (next && next->GetPrevId() == type) {
            list.push_back(it->first);
            break;
        }
    }
    return true;
}

CNorvastID GetGeneratedUpgrade(const IUsUnit* type) {
    const IUnitGenerator* generator = Generator();
    if (!type || !generator) return CNorvastID();
    // The successor is counted from the type's own level: a type of level 3 asks for the id of
    // level 4. GenerateUnit must also succeed before that id is given out.
    const CNorvastID id = generator->GetGeneratedUnitId(type->GetId(), LevelOf(type) + 1);
    if (id.IsEmpty() || id.IsInvalid() || !generator->GenerateUnit(id)) return CNorvastID();
    return id;
}

void RemoveGeneratedTypes(KyVector<CNorvastID>& list) {
    const IUnitGenerator* generator = Generator();
    if (!generator) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [generator](const CNorvastID& id) { return generator->IsGenerated(id); }),
               list.end());
}

CNorvastID FindPlayerOfUnitRace(const INorvastObjectMap* map, const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    if (!soldier) return CNorvastID();
    const CNorvastID race = soldier->GetRaceId();
    const CNorPlayer* player = FindFirstOfType<CNorPlayer>(
        map, kIdTypePlayer, [&race](const CNorPlayer& candidate) { return candidate.GetRaceId() == race; });
    return player ? player->GetId() : CNorvastID();
}

bool PlayerHasCapital(const INorvastObjectMap* map, const CNorvastID& player) {
    // FindPlayerOfUnitRace answers the empty id when nobody plays the race. Without this test that
    // id would match a capital whose owner is empty.
    if (player.IsEmpty()) return false;
    return FindFirstOfType<CFortification>(map, kIdTypeFortification, [&player](const CFortification& fort) {
               return fort.GetCategory() == LFortCategory::L_CAPITAL && fort.GetOwner() == player;
           }) != nullptr;
}

bool FilterUpgradesByCapital(const INorvastObjectMap* map, KyVector<CNorvastID>& list, const CNorvastID& unit,
                             const CNorvastID& owner) {
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    if (soldier) {
        const LSubRaceCategory subRace = soldier->GetSubRace();
        // The capital is matched by sub-race category, not by owner, so another player's capital
        // of the same sub-race also keeps the chain open.
        const bool capitalStands =
            FindFirstOfType<CFortification>(map, kIdTypeFortification, [&](const CFortification& fort) {
                if (!(fort.GetCategory() == LFortCategory::L_CAPITAL)) return false;
                const auto* race = dynamic_cast<const CNorSubRace*>(map->FindObject(fort.GetSubRace()));
                return race && race->GetCategory() == subRace;
            }) != nullptr;
        // A unit without an owner loses the racial types even while the capital stands.
        if (capitalStands && !owner.IsEmpty()) return false;
    }
    list.erase(std::remove_if(
                   list.begin(), list.end(),
                   [](const CNorvastID& id) { return CastToIUsRacialSoldier(FindUnitType(id)) != nullptr; }),
               list.end());
    return true;
}

std::pair<const IUsUnit*, bool> GetUnitUpgrade(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsUnit* type = object ? object->GetType() : nullptr;
    if (!IsUpgradableKind(type)) return {nullptr, true};

    // The race's player is found from the type and may differ from the owner. His capital and
    // buildings are used below, while the owner decides which buildings can still be built.
    const CNorvastID racePlayer = FindPlayerOfUnitRace(map, type);
    const bool raceCapital = PlayerHasCapital(map, racePlayer);
    const CPlayerBuildings* raceBuildings =
        racePlayer.IsEmpty() ? nullptr : GetPlayerBuildings(map, racePlayer);
    const CNorvastID owner = GetUnitOwnerPlayer(map, unit);
    // While the unit's race still has a capital, a unit serving another player never grows.
    // Ownerless units pass this test, as do units whose race has lost its capital.
    if (raceCapital && owner != racePlayer && !owner.IsEmpty()) return {nullptr, true};

    KyVector<CNorvastID> candidates;
    if (!CollectUnitUpgradeTypes(candidates, object->GetTypeId())) return {nullptr, true};
    RemoveGeneratedTypes(candidates);
    FilterUpgradesByCapital(map, candidates, unit, owner);
    // Read after both filters and before the list is replaced, so it speaks of the race's own
    // chain. A unit with GetDynLevel set takes a generated type even when the chain has
    // successors.
    const bool chainAllowed = !candidates.empty() && !object->GetDynLevel();
    if (candidates.empty() || owner.IsEmpty() || object->GetDynLevel())
        candidates = KyVector<CNorvastID>{GetGeneratedUpgrade(type)};

    const CScenarioInfo* info = GetScenarioInfo(map);
    if (!info) return {nullptr, true};
    const auto built = [raceBuildings](const CNorvastID& building) {
        return raceBuildings && raceBuildings->Find(building) != raceBuildings->End();
    };
    // Candidates are tried in table order and the first that settles the matter is returned. With
    // GetMaxUnit 3, a racial candidate of level 4 gives the generated type. One within the cap is
    // taken if its building stands, else the next is tried.
    for (const CNorvastID& candidate : candidates) {
        const IUsUnit* next = FindUnitType(candidate);
        const IUsRacialSoldier* racial = CastToIUsRacialSoldier(next);
        if (!racial) return {next, false};
        if (LevelOf(next) > info->GetMaxUnit() || !chainAllowed) return {GeneratedTypeOf(type), false};
        if (built(racial->GetUpgradeBuilding())) return {next, false};
    }
    // Reached only when every candidate is a racial type within the cap whose building is not
    // built. One building that the owner can no longer get is enough to end the wait and give the
    // generated type, even if another candidate's could still be built.
    for (const CNorvastID& candidate : candidates) {
        const IUsUnit* next = FindUnitType(candidate);
        const IUsRacialSoldier* racial = CastToIUsRacialSoldier(next);
        if (!racial || LevelOf(next) > info->GetMaxUnit() || !chainAllowed ||
            built(racial->GetUpgradeBuilding()))
            continue;
        if (!CanBuildBuildingOrPrerequisite(map, owner, racial->GetUpgradeBuilding()))
            return {GeneratedTypeOf(type), false};
    }
    return {nullptr, false};
}

const IUsUnit* GetLeaderUpgrade(const INorvastObjectMap* map, const CNorvastID& unit, bool allowGenerated) {
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsUnit* type = object ? object->GetType() : nullptr;
    const CScenarioInfo* info = map ? GetScenarioInfo(map) : nullptr;
    // The cap blocks generated types too: with GetMaxLeader 5, a leader of level 4 may still grow
    // and one of level 5 may not.
    if (!type || !IsStackLeader(type) || !info || LevelOf(type) >= info->GetMaxLeader()) return nullptr;
    KyVector<CNorvastID> candidates;
    if (!CollectLeaderUpgradeTypes(candidates, object->GetTypeId())) return nullptr;
    if (candidates.empty()) {
        if (!allowGenerated) return nullptr;
        candidates.push_back(GetGeneratedUpgrade(type));
    }
    return FindUnitType(candidates.front());
}

const IUsUnit* GetReadyUpgrade(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    // Reaching the number exactly is enough: with GetXpNext 100, 99 points give null and 100 go on
    // to the choice below.
    if (!soldier || object->GetExperience() < soldier->GetXpNext()) return nullptr;
    if (IsStackLeader(object->GetType())) return GetLeaderUpgrade(map, unit, true);
    return GetUnitUpgrade(map, unit).first;
}

bool IsUpgradeChainEnd(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit) {
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsUnit* type = object ? object->GetType() : nullptr;
    if (!map || IsNeutralPlayer(player, map) || !IsUpgradableKind(type)) return true;
    // Generated types are ruled out here, so a leader whose chain has run out counts as at its
    // end, and CanGainLevel decides whether the generator can carry him on.
    if (IsStackLeader(type)) return GetLeaderUpgrade(map, unit, false) == nullptr;
    KyVector<CNorvastID> candidates;
    if (!CollectUnitUpgradeTypes(candidates, object->GetTypeId())) return true;
    RemoveGeneratedTypes(candidates);
    if (candidates.empty()) return true;
    // The building that opened the unit's present level says whether the scenario lets it go on.
    const IUsRacialSoldier* racial = CastToIUsRacialSoldier(type);
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* buildings = globals ? globals->GetBuildings() : nullptr;
    const CScenarioInfo* info = GetScenarioInfo(map);
    // Successors exist by now, so without an upgrade building to judge by, the chain counts as
    // open.
    if (!racial || !buildings || !info || racial->GetUpgradeBuilding().IsEmpty()) return false;
    const auto* opened =
        dynamic_cast<const TBuildingUnitUpgType*>(buildings->Find(racial->GetUpgradeBuilding()));
    // With GetMaxUnit 3, a unit building of level 3 ends the chain and one of level 2 leaves it
    // open.
    return opened && opened->GetCategory() == LBuildingCategory::L_UNIT &&
           opened->GetLevel() >= info->GetMaxUnit();
}

bool CanGainLevel(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit) {
    // False while the chain is still open, so this alone does not say whether a unit can grow.
    // Callers combine it with IsUpgradeChainEnd.
    if (!IsUpgradeChainEnd(map, player, unit)) return false;
    const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
    const IUsUnit* type = object ? object->GetType() : nullptr;
    if (!IsUpgradableKind(type)) return false;
    if (IsStackLeader(type)) {
        const CScenarioInfo* info = GetScenarioInfo(map);
        return info && LevelOf(type) < info->GetMaxLeader();
    }
    return LevelOf(type) < 99;
}

int GetAffordableTrainingXP(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit) {
    // Also turns away a null map and a missing unit: both count as the chain's end and then fail
    // CanGainLevel. The lookups below rely on that.
    if (IsUpgradeChainEnd(map, player, unit) && !CanGainLevel(map, player, unit)) return 0;
    const CNorUnit* object = GetUnit(map, unit);
    const CNorPlayer* payer = GetPlayer(map, player);
    const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
    if (!payer || !soldier) return 0;
    const CCurrency& price = soldier->GetTrainingCost();
    CCurrency bank = payer->GetBank();
    int count = 0;
    // With 95 points, GetXpNext 100, a price of 10 gold and 35 gold in the bank, three points are
    // bought and 5 gold stay. A richer bank stops at four, at 99 points, so training never
    // triggers the upgrade itself.
    while (object->GetExperience() + count < soldier->GetXpNext() - 1 && !bank.IsLess(price)) {
        bank -= price;
        ++count;
    }
    return count;
}

int CheckTrainUnit(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unit) {
    const CNorPlayer* payer = map ? GetPlayer(map, player) : nullptr;
    if (!payer || payer->GetBank().Get(CCurrency::kGold) <= 0) return kTrainNoGold;
    // Growth is judged for the unit's owner, found through its holder, while the gold tested above
    // belongs to the given player. The two may differ.
    const CNorvastID owner = GetOwnerIdOf(map, FindUnitHolder(map, unit));
    if (IsUpgradeChainEnd(map, owner, unit) && !CanGainLevel(map, owner, unit)) return kTrainNoFurtherLevel;
    // A unit that can still grow is a unit of an upgradable kind, so it exists and has a type.
    if (IsNeutralPlayer(owner, map)) return kTrainNeutralOwner;
    const CNorUnit* object = GetUnit(map, unit);
    const IUsSoldier* soldier = QueryIUsSoldier(object->GetType());
    // A type asking for 0 points must be caught here, or the next test would compare with -1 and
    // answer kTrainAtLastPoint.
    if (!soldier || soldier->GetXpNext() == 0) return kTrainNoFurtherLevel;
    if (object->GetExperience() >= soldier->GetXpNext() - 1) return kTrainAtLastPoint;
    if (!object->IsAlive()) return kTrainDead;
    return kTrainAllowed;
}

bool ApplySiteTrainUnit(INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& unit) {
    return RunAsOneChange(map, [&] {
        const CNorvastID player = map ? GetUnitOwnerPlayer(map, unit) : CNorvastID();
        // kTrainAllowed proves that the player, the unit and its soldier type exist, which the
        // unchecked lookups below depend on.
        if (CheckTrainUnit(map, player, unit) != kTrainAllowed) return false;
        const CNorSite* trainer = GetSite(map, site);
        if (!trainer || !(trainer->GetCategory() == LSiteCategory::L_TRAINER)) return false;
        const int count = GetAffordableTrainingXP(map, player, unit);
        CCurrency cost = QueryIUsSoldier(GetUnit(map, unit)->GetType())->GetTrainingCost();
        cost *= count;
        CCurrency bank = GetPlayer(map, player)->GetBank();
        bank -= cost;
        // The visitor gets the new total, not the difference. Payment comes first, so when it is
        // refused no experience is given.
        if (!VisitorChangePlayerBank(player, bank, map, kVisitorApply)) return false;
        return VisitorChangeUnitXP(unit, count, map, kVisitorApply);
    });
}

bool ApplyAiCheatUnitXP(INorvastObjectMap* map, const CNorvastID& unit, int32_t amount) {
    return RunAsOneChange(map, [&] {
        const CNorUnit* object = map ? GetUnit(map, unit) : nullptr;
        const IUsSoldier* soldier = object ? QueryIUsSoldier(object->GetType()) : nullptr;
        if (!soldier) return false;
        if (object->GetExperience() + amount >= soldier->GetXpNext()) {
            // A leader is asked for his chain alone, so one with only a generated type ahead
            // counts as having nowhere to go. For other units a generated type counts as growth,
            // but waiting for a building does not.
            const bool nowhere = IsStackLeader(object->GetType())
                                     ? GetLeaderUpgrade(map, unit, false) == nullptr
                                     : GetUnitUpgrade(map, unit).first == nullptr;
            if (nowhere) --amount;
        }
        return VisitorChangeUnitXP(unit, amount, map, kVisitorApply);
    });
}
