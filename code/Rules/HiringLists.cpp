/*
 * Picks the unit types a player can hire by taking candidates from his race record and passing
 * each through a filter. Both collecting functions find the race through HiringRaceOf and keep a
 * candidate when its id is set, its type is of level 1 and the player owns the building it calls
 * for. Nothing on the map is changed.
 */
#include "Rules/HiringLists.h"

#include "GlobalData/IUsUnit.h"
#include "GlobalData/TRaceType.h"
#include "Rules/CityRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CPlayerBuildings.h"

namespace {

// Empty and invalid ids both count as not set; the filters test this before looking up a type.
bool HiringIdIsSet(const CNorvastID& id) {
    return !id.IsEmpty() && !id.IsInvalid();
}

// Prefers the race the player object already holds and searches for it only when there is none.
const TRaceType* HiringRaceOf(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    if (!object) return nullptr;
    return object->GetRaceType() ? object->GetRaceType() : object->FindRaceType();
}

bool HiringLevelIsOne(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    return soldier && soldier->GetLevel() == 1;
}

bool HiringLeaderPasses(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& id) {
    if (!HiringIdIsSet(id)) return false;
    const IUsUnit* type = FindGlobalUnitType(id);
    if (!type || !HiringLevelIsOne(type)) return false;
    // Only a noble needs the guild; other leaders pass on level alone.
    return !CastToIUsNoble(type) || PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_GUILD);
}

bool HiringSoldierPasses(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& id,
                         bool refuseLeaders) {
    if (!HiringIdIsSet(id)) return false;
    const IUsUnit* type = FindGlobalUnitType(id);
    if (!type) return false;
    if (refuseLeaders && QueryIUsStackLeader(type)) return false;
    const IUsRacialSoldier* racial = CastToIUsRacialSoldier(type);
    if (!racial || !HiringLevelIsOne(type)) return false;
    const CNorvastID& building = racial->GetEnrollBuilding();
    // A soldier that names no hiring building is free of that condition.
    return !HiringIdIsSet(building) || PlayerHasBuilding(map, player, building);
}

} // namespace

bool CollectHireableLeaders(const INorvastObjectMap* map, const CNorvastID& player,
                            KyVector<CNorvastID>& types) {
    types.clear();
    const TRaceType* race = HiringRaceOf(map, player);
    if (!race) return true;
    // Leaders are numbered from 1, so the count itself is a valid index.
    for (int index = 1; index <= race->GetLeaderCount(); ++index) {
        const CNorvastID leader = race->GetLeader(index);
        if (HiringLeaderPasses(map, player, leader)) types.push_back(leader);
    }
    if (HiringLeaderPasses(map, player, race->GetNoble())) types.push_back(race->GetNoble());
    return true;
}

bool CollectHireableUnits(const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& fortification, KyVector<CNorvastID>& types) {
    // Emptied before the fortification is looked up, so a false answer also leaves an empty list.
    types.clear();
    if (!GetFortification(map, fortification)) return false;
    const TRaceType* race = HiringRaceOf(map, player);
    if (!race) return true;
    const LUnitBranch branches[] = {LUnitBranch::L_FIGHTER, LUnitBranch::L_ARCHER, LUnitBranch::L_MAGE,
                                    LUnitBranch::L_SPECIAL};
    for (const LUnitBranch& branch : branches) {
        const CNorvastID soldier = race->FindSoldier(branch);
        if (HiringSoldierPasses(map, player, soldier, true)) types.push_back(soldier);
    }
    const CNorvastID sideshow = race->FindSoldier(LUnitBranch::L_SIDESHOW);
    // Unlike the branches above, a side show unit may be a stack leader type.
    if (HiringSoldierPasses(map, player, sideshow, false)) types.push_back(sideshow);
    return true;
}
