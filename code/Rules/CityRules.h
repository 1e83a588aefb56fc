#pragma once
// The economy rules of a player: growing a village by one size, building in the capital, and the
// income a turn brings from the capital and from the crystals on the player's home terrain. Checks
// answer small codes (0 = allowed) that the server, the client's dialogs and the computer players
// share; actions change the scenario only through the visitor wrappers.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"

class INorvastObjectMap;

// Codes of CheckGrowCity and CheckCapitalBuild.
inline constexpr int kCityRuleAllowed = 0;
inline constexpr int kCityRuleCannotPay = 3;
inline constexpr int kCityGrowMaxSize = 4;
inline constexpr int kCityGrowAlreadyGrown = 7;
inline constexpr int kCityGrowRiot = 11;
inline constexpr int kBuildLevelTooHigh = 5;
inline constexpr int kBuildBuiltThisTurn = 6;
inline constexpr int kBuildAlreadyBuilt = 8;
inline constexpr int kBuildRequiredMissing = 9;
inline constexpr int kBuildConflicting = 10;

// The cost of growing the village one size: the growth cost of the player's race for the village's
// size, each part halved (rounded down) for a diplomat lord. The invalid amount, which no bank
// pays, when the player, its race's city information or the village is missing.
CCurrency GetGrowCityCost(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village);
// 11 the village riots; 4 it has the scenario's largest size; 7 it grew this turn; 3 the bank cannot
// pay; else 0. A missing player, village or scenario information answers 4: the village cannot
// grow.
int CheckGrowCity(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village);

// False for a unit building above the scenario's highest unit level, and for a building the global
// data lacks; true otherwise.
bool CheckBuildingLevel(const INorvastObjectMap* map, const CNorvastID& building);
// Whether the player's buildings hold the building; false for a player or buildings object that is
// missing.
bool PlayerHasBuilding(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building);
// Whether the player's buildings hold a building of the category; false for a player or buildings
// object that is missing.
bool PlayerHasBuildingOfCategory(const INorvastObjectMap* map, const CNorvastID& player,
                                 const LBuildingCategory& category);
// The building requires another one that the player has not built.
bool IsRequiredBuildingMissing(const INorvastObjectMap* map, const CNorvastID& player,
                               const CNorvastID& building);
// 5 the level check fails; 8 built already; 3 (not free) the bank cannot pay; 6 (not free) the player
// built this turn; 9 the required building is missing; 10 an owned building takes the same slot;
// else 0. A missing player, buildings record or scenario information answers 5: it cannot be built.
int CheckCapitalBuild(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building,
                      bool free);
// Puts the building's requirement at the front of the list, then that one's, until a building
// requires nothing (or an unknown building, or one met before, ends the walk).
void CollectRequiredChain(KyVector<CNorvastID>& list, const CNorvastID& building);
// Whether the player can build the building or, failing that, some building of its requirement
// chain now: "not yet" (true) against "never" (false).
bool CanBuildBuildingOrPrerequisite(const INorvastObjectMap* map, const CNorvastID& player,
                                    const CNorvastID& building);
// The buildings of the player's lord list that it may build now, in the list's order: not built,
// requirement built, no owned building in the same slot, and a unit building's level not above the
// scenario's limit. False, with the list empty, when the scenario information, the player, its
// buildings or its lord is missing.
bool CollectBuildableBuildings(const INorvastObjectMap* map, KyVector<CNorvastID>& list,
                               const CNorvastID& player);
// True for one building, when the global data lacks either, or for two unit buildings where the
// requirement chain of the higher one leads to the other.
bool IsSameBuildingChain(const CNorvastID& a, const CNorvastID& b);

// The income of the race that owns the player's capital; zero without one.
CCurrency GetCapitalIncome(const INorvastObjectMap* map, const CNorvastID& player);
// Next turn's income: the crystals on plain or forest cells of the player's home terrain, plus the
// capital's income, raised by the difficulty's income percentage. Zero for a missing or neutral
// player.
CCurrency GetPlayerIncome(const INorvastObjectMap* map, const CNorvastID& player);

// "VillageGrow": pays, grows the village one size this turn and unfogs around it.
bool ApplyGrowCity(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& village);
// "CapitalBuildStruct": pays (unless free) and adds the building.
bool ApplyCapitalBuild(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& building,
                       bool free);
