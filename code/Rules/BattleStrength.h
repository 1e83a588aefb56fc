#pragma once
// The estimate of battle strength that the computer players use before they attack, defend or pick
// a target: the strength of one unit from its type's hit points, armour, immunities and attack, the
// sum over a group, the defence bonus of a city, the enemy stacks near a battle, and the chance that
// an attacking group beats a defending group or takes a city. Everything here only reads the object
// map; the battle state is optional (null outside battle).
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

class CBattleState;
class CNorUnit;
class CNorUnitGroup;
class INorvastObjectMap;
class IUsUnit;

// The straight-line distance between two cells; the squared sum is formed in 32-bit integers.
double GetCellDistance(const CKyPoint& a, const CKyPoint& b);

// The strength of one unit. `attackerSide` is the side flag (set for the attacking side); the armour
// bonus is added to the type's armour (90 at most); `enemyCount` weighs an attack that reaches all
// enemies; `useMax` counts the maximum hit points (and a dead unit) instead of the current ones. A
// unit the battle state marks as transformed by another unit counts with its type from before. Null
// or a unit without a soldier view or attack counts 0.
double UnitStrength(const CNorUnit* unit, bool attackerSide, const CBattleState* battle, int armorBonus,
                    int enemyCount, bool useMax);

// The sum of UnitStrength over the group's living units in group order; their armour bonus is the
// holder's defence bonus unless `noDefenceBonus`. 0 for a null group.
double GroupStrength(const INorvastObjectMap* map, const CNorvastID& holder, bool attackerSide,
                     const CNorUnitGroup* group, int enemyCount, const CBattleState* battle,
                     bool noDefenceBonus, bool useMax);

// The armour bonus of a holder's defenders: the holder's own fortification, or the one a stack holder
// stands in; PROT_CAP for a capital, PROT_<SIZE> for a village; 0 without one and for the attackers.
int GetDefenceBonus(const INorvastObjectMap* map, const CNorvastID& holder, bool attackerSide);

// Whether the type's first attack deals damage (L_DAMAGE, L_DRAIN, L_DRAIN_OVERFLOW, L_POISON,
// L_FROSTBITE). False for null.
bool CanDealDamage(const IUsUnit* type);
// Whether some living unit of the group can deal damage.
bool GroupHasDamageDealer(const INorvastObjectMap* map, const CNorUnitGroup* group);
// True when `target` is empty; otherwise whether some living damage dealer of `acting` meets a unit of
// `target` that is always immune neither to its first attack's source nor to its class.
bool GroupCanHarm(const INorvastObjectMap* map, const CNorUnitGroup* acting, const CNorUnitGroup* target);

// The summed strength (for `side`) of the stacks of other sub-races whose order is not L_STAND in the
// 20-cell window around the cell; 0 when the strongest of them is the target itself.
double GetNearbyEnemyStrength(const INorvastObjectMap* map, const CNorvastID& attackerSubRace,
                              const CNorvastID& target, bool attackerSide, const CKyPoint& cell,
                              int enemyCount, bool noDefenceBonus);

// The chance (0..1) that the attackers beat the defenders with the reinforcements that may join them:
// 0 when the attackers cannot harm the defenders. A defence of 0 gives 1 when the attack is above 0,
// else 0.
double GetWinChance(const INorvastObjectMap* map, const CNorUnitGroup* defenderGroup, double defenderStrength,
                    const CNorUnitGroup* attackerGroup, double attackerStrength,
                    double reinforcementStrength);

// GetWinChance of two holders' groups, with the defenders' nearby allies when reinforcements count.
double GetBattleChance(const INorvastObjectMap* map, const CNorvastID& attackerHolder,
                       const CNorUnitGroup* attackerGroup, const CNorvastID& defenderHolder,
                       const CNorUnitGroup* defenderGroup, const CBattleState* battle, const CKyPoint& cell,
                       bool countReinforcements, bool noDefenderBonus);

// The chance (0..1) that the stack takes the fortification: 0 when it cannot harm the garrison or
// either id names no object of its kind. A defence of 0 (an empty city) gives 1 when the attack is
// above 0, else 0.
double GetCityAttackChance(const INorvastObjectMap* map, const CNorvastID& stack,
                           const CNorvastID& fortification, const CBattleState* battle, bool noDefenderBonus);

// The strength a battle record stores for one side at its start: GroupStrength with the holder's
// defence bonus and the current hit points. Its type is the record's BattleStrengthEstimator.
double EstimateBattleSideStrength(const INorvastObjectMap* map, const CNorvastID& groupId, bool attackerSide,
                                  const CNorUnitGroup* group, int enemyCount, const CBattleState* battle);
