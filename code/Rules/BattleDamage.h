#pragma once
// What an attack does to hit points in battle: the armour a unit has at a moment of a battle (raised
// while it defends), the damage an attack deals with its random bonus and the battle's damage boosts
// and lowerings, and the damage a unit's attacks can deal at most, for estimates. Everything here only
// reads; the random bonus is drawn through the battle's random source.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"

class CBattleState;
class IAttack;
class INorvastObjectMap;
class IUsSoldier;

// The highest armour a defending unit reaches through the defence bonus.
inline constexpr int kDefendingArmorMax = 90;

// The armour of the unit's type; while the battle marks the unit as defending, DFENDBONUS percent of
// what it lacks to 100 is added (truncated), up to 90. 0 for a unit the map lacks or without a soldier
// view.
CPercent GetBattleArmor(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit);

// The damage of the attack: its base, plus a random bonus in [0, BAT_DAMAGE) (twice the range when
// `doubledRandom`) when `randomBonus`, plus BATBOOSTD n percent of the base for each damage-raised
// status of the unit and minus BATLOWERD n percent of the base for each damage-lowered one (only with
// a battle), limited to 1..300. A null attack deals 1.
int GetAttackDamage(const IAttack* attack, const CBattleState* battle, const CNorvastID& unit,
                    bool randomBonus, bool doubledRandom);

// The damage the type's attacks deal without random bonus: the shape-changing first attack counts as
// the attack it stands for, else the first attack plus the second; only attacks of a damage-dealing
// class count. 0 for null.
int GetUnitDamagePotential(const IUsSoldier* soldier, const CBattleState* battle, const CNorvastID& unit);
