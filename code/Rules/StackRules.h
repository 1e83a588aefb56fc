#pragma once
// The rules by which a player manages his stacks and units: hiring a leader or a unit, renaming and
// dismissing, swapping units between groups, healing and reviving in a city, spending a leader's
// upgrade, and whether one stack may attack another. Checks answer a reason code, 0 allowed; the
// server, the client's dialogs and the computer players read the same codes, so their values are
// fixed. Actions run their check first and change the scenario only through the visitors (mode 1);
// they answer false, changing nothing, when the check or a visitor asked first refuses.
//
// An id that names no object, or one of another class, is never read through: it answers the code
// of the first test (in the check's order) that would read it, unless the check lists a code of its
// own for it. Whether the acting player owns the objects is not tested here.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>

class CNorStack;
class CNorUnitGroup;
class INorvastObjectMap;

// 0; 2 a noble while the player owns no L_GUILD building; 3 not among the leaders the player may
// hire; 1 the bank cannot pay ENROLL_C.
int32_t CheckEnrollLeader(const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& leaderType);

// Holder: a stack or a fortification. 0; 4 no unit at the place (also for a holder of another kind);
// 5 the stack's leader while the group holds others; 6 the stack's leader on the map; 2 a guardian;
// 1 the remove-unit visitor refuses.
int32_t CheckDismissUnit(const INorvastObjectMap* map, const CNorvastID& holder, int32_t position);

// 0; 4 dead (or no such unit); 3 full hit points; 2 the bank cannot pay one point's HEAL_C (or no
// such player); 6 no L_HEAL building; 7 the unit's stack stands on the map.
int32_t CheckHealUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player);

// 0; 5 alive (or no such unit); 2 the bank cannot pay REVIVE_C (or no such player); 6 no L_HEAL
// building; 7 the unit's stack stands on the map.
int32_t CheckReviveUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player);

// 0; 1 no such player; 2 no L_HEAL building; 3 no gold in the bank.
int32_t CheckHealingAvailable(const INorvastObjectMap* map, const CNorvastID& player);

// Hiring a unit of the type into the holder's group at the place. 0; 7 the bank cannot pay ENROLL_C
// (or no such player or type); 8 the type's ENROLL_B is not built; 11 the position validator
// rejects the place; 10 a big unit and fewer than 2 free places; 1 the type is not offered at the
// holder (always so unless it is a fortification) or the add-unit visitor refuses.
int32_t CheckEnrollUnit(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType,
                        const CNorvastID& holder, int32_t position);

// The money test of CheckEnrollUnit alone: 0, or 7.
int32_t CheckEnrollCost(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType);

// Moving the unit at place `a` of holder A to place `b` of holder B (swapping with what stands
// there). 0; 1 a holder has no group or no unit at `a`; 2 a guardian leaving its holder while flag O
// is clear; 3 a leader leaving its holder; 11 the swap visitor refuses.
int32_t CheckSwapUnits(const INorvastObjectMap* map, const CNorvastID& holderA, int32_t a,
                       const CNorvastID& holderB, int32_t b);

// 0; 1 no such unit; 19 DYNLEVEL already set; 18 a stack leader; 17 a guardian.
int32_t CheckForceDynLevel(const INorvastObjectMap* map, const CNorvastID& unit);

// The hit points ApplyStackHealUnit restores: of the missing points, as many as the bank pays for one
// by one at HEAL_C; 0 for a unit or player that is missing.
int32_t GetAffordableHealPoints(const INorvastObjectMap* map, const CNorvastID& unit,
                                const CNorvastID& player);
// The gold of HEAL_C times GetAffordableHealPoints, clamped to 0..9999.
int32_t GetHealCostGold(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player);
// The gold of the unit type's REVIVE_C; 0 for a missing unit.
int32_t GetReviveCostGold(const INorvastObjectMap* map, const CNorvastID& unit);
// The group of a fortification or a stack; null for any other id.
CNorUnitGroup* GetGroupOfStackOrFort(const INorvastObjectMap* map, const CNorvastID& id);

// Whether stack A may attack stack B: never itself or a stack of its own sub-race (unless that is the
// neutral one); unless `ignoreRace`, not when the leaders' sub-race categories are equal and not
// L_NEUTRAL; unless `allowInside`, not a stack inside a fortification; not an invisible one unless
// `seeInvisible`. False when either id names no stack.
bool IsAttackableStack(const INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& target,
                       bool seeInvisible, bool allowInside, bool ignoreRace);
// IsAttackableStack for one attacker against many targets: the attacker's stack, its leader's sub-race
// and whether its sub-race is the neutral one are looked up once. The map must not change meanwhile.
class CAttackableStackTest {
public:
    CAttackableStackTest(const INorvastObjectMap* map, const CNorvastID& attacker);
    bool operator()(const CNorvastID& target, bool seeInvisible, bool allowInside, bool ignoreRace) const;
    // The same for a target already looked up (`target` is the stack `targetId` names, or null).
    bool operator()(const CNorvastID& targetId, const CNorStack* target, bool seeInvisible, bool allowInside,
                    bool ignoreRace) const;

private:
    const INorvastObjectMap* m_map;
    CNorvastID m_attacker;
    const CNorStack* m_stack;
    LSubRaceCategory m_leaderSubRace;
    // Whether the attacker's sub-race is the neutral one: 0 not yet asked (the look-up walks the
    // sub-races, so it waits for a target of the same sub-race), 1 yes, 2 no.
    mutable int m_neutral = 0;
};
// Whether the stack's leader is no illusion; false for an id that names no stack.
bool IsLeaderNotIllusion(const INorvastObjectMap* map, const CNorvastID& stack);

// "StackEnrollLeader": pays ENROLL_C and creates a stack led by the type inside the fortification,
// naming its leader and giving it the order (target) unless the name is empty or the order L_NORMAL.
// False, nothing changed, when the check refuses or the fortification cannot take the new stack.
bool ApplyStackEnrollLeader(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& fortification,
                            const CNorvastID& leaderType, const char* name, const LOrderCategory& order,
                            const CNorvastID& orderTarget);
// "StackChangeLeaderName": true without a change for an absent or empty name; else the visitor's
// answer. False for an id that names no unit.
bool ApplyStackChangeLeaderName(INorvastObjectMap* map, const CNorvastID& unit, const char* name);
// "StackDismissLeader": the stack's items go into the fortification it stands in, then the stack is
// erased. False when the check refuses; false, the stack kept with the items not moved, when an item
// cannot be moved (the erase would destroy it).
bool ApplyStackDismissLeader(INorvastObjectMap* map, const CNorvastID& stack);
// "StackHealUnit": restores GetAffordableHealPoints and pays HEAL_C for each.
bool ApplyStackHealUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player);
// "StackReviveUnit": revives the unit and pays REVIVE_C.
bool ApplyStackReviveUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player);
// "StackUpgLeaders": spends one upgrade point on the modifier; a scouting-range upgrade reveals the
// larger sight at once, a move upgrade refills MOVE to the new movement, a hit-point upgrade heals
// the leader to the new maximum. False without a point, and false, nothing changed, when the upgrade
// visitor refuses the modifier.
bool ApplyStackUpgLeaders(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& modifier);
// The battle's group-battle-count step: counts one more battle of the stack. True whatever the
// visitor answers.
bool ApplyIncrementBattleNumber(const CNorvastID& stack, INorvastObjectMap* map);
