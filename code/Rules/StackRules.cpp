/*
 * Tests and carries out what a player does with stacks and their units: hiring, dismissing,
 * healing, reviving, swapping, upgrading a leader and choosing whom to attack. The Check functions
 * only read and answer 0 when the action is allowed, otherwise the code of the first test that
 * fails, so the order of the tests decides which reason is reported. The Apply functions that
 * hire, dismiss, heal or revive call the matching check again inside RunAsOneChange, and rely on
 * it for pointers they use untested. Codes belong to one function: 2 means a guardian in one and a
 * bank that cannot pay in another.
 */
#include "Rules/StackRules.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TUnitModifier.h"
#include "Rules/CityRules.h"
#include "Rules/FogReveal.h"
#include "Rules/HiringLists.h"
#include "Rules/ItemRules.h"
#include "Rules/UnitPosArray.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/CUnitPosValidator.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"

#include <algorithm>

namespace {

const IUsSoldier* StackRulesSoldierOfType(const CNorvastID& type) {
    return QueryIUsSoldier(FindGlobalUnitType(type));
}

const IUsSoldier* StackRulesSoldierOfUnit(const CNorUnit* unit) {
    return unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
}

// The player's bank cannot pay `cost`; a missing player pays nothing.
bool StackRulesCannotPay(const CNorPlayer* player, const CCurrency& cost) {
    return !player || player->GetBank().IsLess(cost);
}

// Without scenario information the turn is 0, which the hiring visitors then receive.
int32_t StackRulesCurrentTurn(const INorvastObjectMap* map) {
    const CScenarioInfo* info = GetScenarioInfo(map);
    return info ? info->GetCurrentTurn().Get() : 0;
}

// The unit's holder is a stack standing on the map.
bool StackRulesHeldOnMap(const INorvastObjectMap* map, const CNorvastID& unit) {
    // A garrison unit's holder is a fortification, for which the stack look-up gives null, so such
    // a unit does not count as standing on the map.
    const CNorStack* stack = GetStack(map, FindUnitHolder(map, unit));
    return stack && !stack->IsInside();
}

// Null when the global data or its table is not loaded, or when the entry is missing or of another
// class.
const TUnitModifier* StackRulesFindModifier(const CNorvastID& modifier) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    return table ? dynamic_cast<const TUnitModifier*>(table->Find(modifier)) : nullptr;
}

} // namespace

// Answers 2 for a noble without a building of category L_GUILD, 3 for a type that is unknown or
// not in the player's hireable list, 1 when the bank cannot pay, else 0. The guild comes first, so
// a noble gets 2 even where the list lacks it as well.
int32_t CheckEnrollLeader(const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& leaderType) {
    const IUsUnit* type = FindGlobalUnitType(leaderType);
    if (type && CastToIUsNoble(type) && !PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_GUILD))
        return 2;
    KyVector<CNorvastID> hireable;
    CollectHireableLeaders(map, player, hireable);
    if (!type || std::find(hireable.begin(), hireable.end(), leaderType) == hireable.end()) return 3;
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    if (!soldier || StackRulesCannotPay(GetPlayer(map, player), soldier->GetEnrollCost())) return 1;
    return 0;
}

// Answers 4 when the holder or a unit at the position is missing, 5 for a leader with others still
// in the group, 6 for a lone leader outside a fortification, 2 for a guardian, 1 when the removal
// visitor refuses, else 0.
int32_t CheckDismissUnit(const INorvastObjectMap* map, const CNorvastID& holder, int32_t position) {
    CNorvastID unit;
    if (const CFortification* fortification = GetFortification(map, holder)) {
        unit = fortification->GetGroup().GetUnitIdByPosition(position);
        if (unit.IsEmpty()) return 4;
    } else if (const CNorStack* stack = GetStack(map, holder)) {
        unit = stack->GetGroup().GetUnitIdByPosition(position);
        if (unit.IsEmpty()) return 4;
        // The leader can go only as the last of the group and only from inside a fortification,
        // where ApplyStackDismissLeader has a place to leave the stack's items.
        if (unit == stack->GetLeader()) {
            if (stack->GetGroup().GetUnitCount() > 1) return 5;
            if (!stack->IsInside()) return 6;
        }
    } else {
        return 4;
    }
    const CNorUnit* object = GetUnit(map, unit);
    if (object && CastToIUsGuardian(object->GetType())) return 2;
    return CheckScenarioVisitor<CVisitorRmvUnitFromGroup>(map, unit, holder, false, false) ? 0 : 1;
}

// Answers 4 for a unit that is missing, dead or no soldier, 3 at full hit points, 2 when the bank
// cannot pay, 6 without a building of category L_HEAL, 7 when the unit's stack stands outside,
// else 0.
int32_t CheckHealUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player) {
    const CNorUnit* object = GetUnit(map, unit);
    const IUsSoldier* soldier = StackRulesSoldierOfUnit(object);
    if (!soldier || !object->IsAlive()) return 4;
    if (object->GetHitPoints() >= soldier->GetHitPoints()) return 3;
    // The heal cost is for one hit point, so a bank that covers a single point passes;
    // GetAffordableHealPoints then finds how far the money goes.
    if (StackRulesCannotPay(GetPlayer(map, player), soldier->GetHealCost())) return 2;
    if (!PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_HEAL)) return 6;
    if (StackRulesHeldOnMap(map, unit)) return 7;
    return 0;
}

// The same tests as CheckHealUnit for a dead unit: 5 when it is alive, missing or no soldier, then
// 2, 6 and 7 as there. The revive cost is paid once, not per hit point.
int32_t CheckReviveUnit(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player) {
    const CNorUnit* object = GetUnit(map, unit);
    const IUsSoldier* soldier = StackRulesSoldierOfUnit(object);
    if (!soldier || object->IsAlive()) return 5;
    if (StackRulesCannotPay(GetPlayer(map, player), soldier->GetReviveCost())) return 2;
    if (!PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_HEAL)) return 6;
    if (StackRulesHeldOnMap(map, unit)) return 7;
    return 0;
}

int32_t CheckHealingAvailable(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* object = GetPlayer(map, player);
    if (!object) return 1;
    if (!PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_HEAL)) return 2;
    // Only gold is asked for here, and any amount above 0 will do; whether it covers a given unit
    // is left to CheckHealUnit and CheckReviveUnit.
    if (object->GetBank().Get(CCurrency::kGold) <= 0) return 3;
    return 0;
}

int32_t CheckEnrollCost(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType) {
    const IUsSoldier* soldier = StackRulesSoldierOfType(unitType);
    if (!soldier || StackRulesCannotPay(GetPlayer(map, player), soldier->GetEnrollCost())) return 7;
    return 0;
}

// Answers 7 when the cost cannot be paid, 8 without the required building, 11 or 10 when the unit
// does not fit, 1 when the holder has no group, the unit is not on offer there or the visitor
// refuses, else 0. The cheaper and more telling reasons come before the list of offers.
int32_t CheckEnrollUnit(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& unitType,
                        const CNorvastID& holder, int32_t position) {
    if (CheckEnrollCost(map, player, unitType) != 0) return 7;
    const IUsUnit* type = FindGlobalUnitType(unitType);
    if (const IUsRacialSoldier* racial = CastToIUsRacialSoldier(type)) {
        const CNorvastID& building = racial->GetEnrollBuilding();
        // An empty or invalid building id means that the type needs no building.
        if (!building.IsEmpty() && !building.IsInvalid() && !PlayerHasBuilding(map, player, building))
            return 8;
    }
    // A holder without a group is no fortification: nothing is offered there.
    const CNorUnitGroup* group = GetGroupOfStackOrFort(map, holder);
    if (!group) return 1;
    UnitPosArray places;
    // The validator works on a copy of the group's places, so trying out the type changes nothing
    // in the group.
    places.FillFromGroup(*group, map);
    CUnitPosValidator validator;
    validator.Assign(places.GetEntries());
    const int32_t placement = validator.CheckTypeAt(unitType, position);
    if (placement >= 1 && placement <= 3) return 11;
    // A unit that is not small needs two free places: a group with one left answers 10. The
    // soldier view is not null here, because CheckEnrollCost refuses a type without one.
    if (!QueryIUsSoldier(type)->IsSizeSmall() && group->FreeCapacity(map) < 2) return 10;
    KyVector<CNorvastID> offered;
    CollectHireableUnits(map, player, holder, offered);
    if (std::find(offered.begin(), offered.end(), unitType) == offered.end()) return 1;
    return CheckScenarioVisitor<CVisitorAddUnitToGroup>(map, unitType, holder, position,
                                                        StackRulesCurrentTurn(map), false)
               ? 0
               : 1;
}

int32_t CheckSwapUnits(const INorvastObjectMap* map, const CNorvastID& holderA, int32_t a,
                       const CNorvastID& holderB, int32_t b) {
    const CNorUnitGroup* groupA = GetUnitGroupOf(map, holderA);
    const CNorUnitGroup* groupB = GetUnitGroupOf(map, holderB);
    if (!groupA || !groupB) return 1;
    const CNorvastID unit = groupA->GetUnitIdByPosition(a);
    // The first position must hold a unit, while the second may be empty; the visitor decides
    // whether a move to an empty place is possible.
    if (unit.IsEmpty()) return 1;
    const CNorUnit* object = GetUnit(map, unit);
    const IUsUnit* type = object ? object->GetType() : nullptr;
    const CScenarioInfo* info = GetScenarioInfo(map);
    // The flag lifts the ban on a guardian changing its holder and nothing else. Without scenario
    // information it counts as off, so the ban stays.
    const bool flagO = info && info->GetFlagO();
    if (!flagO && CastToIUsGuardian(type) && holderB != holderA) return 2;
    // A leader may change places within its own group but not leave it, whatever the flag says.
    if (QueryIUsStackLeader(type) && holderB != holderA) return 3;
    return CheckScenarioVisitor<CVisitorSwapUnitPosition>(map, a, holderA, b, holderB) ? 0 : 11;
}

// Answers 1 for a missing unit, 19 when its dynamic level is already on, 18 for a stack leader, 17
// for a guardian, else 0.
int32_t CheckForceDynLevel(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    if (!object) return 1;
    if (object->GetDynLevel()) return 19;
    if (QueryIUsStackLeader(object->GetType())) return 18;
    if (CastToIUsGuardian(object->GetType())) return 17;
    return 0;
}

// Counts the hit points the bank can pay for, up to those the unit lacks. With 30 missing, a cost
// of 2 gold a point and 45 gold, it answers 22 and one gold is left over. A unit at or above its
// full hit points gives 0.
int32_t GetAffordableHealPoints(const INorvastObjectMap* map, const CNorvastID& unit,
                                const CNorvastID& player) {
    const CNorUnit* object = GetUnit(map, unit);
    const IUsSoldier* soldier = StackRulesSoldierOfUnit(object);
    const CNorPlayer* payer = GetPlayer(map, player);
    if (!soldier || !payer) return 0;
    const int32_t missing = soldier->GetHitPoints() - object->GetHitPoints();
    CCurrency bank = payer->GetBank();
    int32_t count = 0;
    // Paid one point at a time because the cost can have several parts, and the first part to run
    // short ends the healing. A cost of nothing stops only at the missing points.
    while (count < missing && !bank.IsLess(soldier->GetHealCost())) {
        bank -= soldier->GetHealCost();
        ++count;
    }
    return count;
}

int32_t GetHealCostGold(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player) {
    const IUsSoldier* soldier = StackRulesSoldierOfUnit(GetUnit(map, unit));
    if (!soldier) return 0;
    CCurrency cost = soldier->GetHealCost();
    // Priced for the points the player can afford, not for all that are missing: 22 points at 2
    // gold show 44.
    cost *= GetAffordableHealPoints(map, unit, player);
    return cost.Get(CCurrency::kGold);
}

int32_t GetReviveCostGold(const INorvastObjectMap* map, const CNorvastID& unit) {
    const IUsSoldier* soldier = StackRulesSoldierOfUnit(GetUnit(map, unit));
    return soldier ? soldier->GetReviveCost().Get(CCurrency::kGold) : 0;
}

CNorUnitGroup* GetGroupOfStackOrFort(const INorvastObjectMap* map, const CNorvastID& id) {
    // The kind of id is tested before the look-up, so the group of any other kind of holder is
    // never handed out; CheckEnrollUnit relies on this.
    if (id.GetType() != kIdTypeFortification && id.GetType() != kIdTypeStack) return nullptr;
    return GetUnitGroupOf(map, id);
}

// Two stacks of the same sub-race do not attack each other unless it is the neutral one. Unless
// the race is ignored, the same rule applies to the sub-races of their leaders, which can differ
// from those of the stacks.
bool IsAttackableStack(const INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& target,
                       bool seeInvisible, bool allowInside, bool ignoreRace) {
    if (attacker == target) return false;
    const CNorStack* a = GetStack(map, attacker);
    const CNorStack* b = GetStack(map, target);
    if (!a || !b) return false;
    // The neutral sub-race is looked for only when the two share one: the look-up walks the sub-races.
    if (a->GetSubRace() == b->GetSubRace()) {
        const CNorSubRace* neutral = FindSubRace(map, LSubRaceCategory::L_NEUTRAL);
        // A map without a neutral sub-race refuses here as well, because nothing then shows the
        // shared one to be neutral.
        if (!(neutral && neutral->GetId() == a->GetSubRace())) return false;
    }
    if (!ignoreRace) {
        const LSubRaceCategory leaderA = GetStackLeaderSubRace(map, a);
        if (leaderA == GetStackLeaderSubRace(map, b) && !(leaderA == LSubRaceCategory::L_NEUTRAL))
            return false;
    }
    if (!allowInside && b->IsInside()) return false;
    return seeInvisible || !b->IsInvisible();
}

// Looks up the attacker and its leader's sub-race once, so that many targets can be tested
// cheaply. The object keeps the stack pointer and the sub-race, so it must not outlive the
// attacker or a change of its leader.
CAttackableStackTest::CAttackableStackTest(const INorvastObjectMap* map, const CNorvastID& attacker)
    : m_map(map), m_attacker(attacker), m_stack(GetStack(map, attacker)),
      m_leaderSubRace(m_stack ? GetStackLeaderSubRace(map, m_stack) : LSubRaceCategory()) {}

bool CAttackableStackTest::operator()(const CNorvastID& target, bool seeInvisible, bool allowInside,
                                      bool ignoreRace) const {
    // The attacker's own id is passed on with no stack, which saves a look-up; the overload below
    // refuses that pair anyway.
    return (*this)(target, m_attacker == target ? nullptr : GetStack(m_map, target), seeInvisible,
                   allowInside, ignoreRace);
}

// For a caller that already holds the target's stack. The stack must be the one the id names,
// since the id is only compared with the attacker's.
bool CAttackableStackTest::operator()(const CNorvastID& targetId, const CNorStack* b, bool seeInvisible,
                                      bool allowInside, bool ignoreRace) const {
    if (m_attacker == targetId || !m_stack || !b) return false;
    // The same tests as IsAttackableStack, the stack's own fields first: a route search asks this of
    // every stack on the map, and the leader's look-up is the dear one.
    if (!allowInside && b->IsInside()) return false;
    if (!seeInvisible && b->IsInvisible()) return false;
    if (m_stack->GetSubRace() == b->GetSubRace()) {
        // The look-up depends on the attacker alone, so its result is kept: 0 is not asked yet, 1
        // the attacker's sub-race is neutral, 2 it is not. It is asked only at the first target
        // that shares the sub-race.
        if (m_neutral == 0) {
            const CNorSubRace* neutral = FindSubRace(m_map, LSubRaceCategory::L_NEUTRAL);
            m_neutral = neutral && neutral->GetId() == m_stack->GetSubRace() ? 1 : 2;
        }
        if (m_neutral != 1) return false;
    }
    // With the race ignored the expression ends at its first term, and the target leader's
    // sub-race is not looked up at all.
    return ignoreRace || !(m_leaderSubRace == GetStackLeaderSubRace(m_map, b)) ||
           m_leaderSubRace == LSubRaceCategory::L_NEUTRAL;
}

bool IsLeaderNotIllusion(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(map, stack);
    // A missing stack answers false, the same as one led by an illusion.
    return object && !object->IsLeaderIllusion(map);
}

bool ApplyStackEnrollLeader(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& fortification,
                            const CNorvastID& leaderType, const char* name, const LOrderCategory& order,
                            const CNorvastID& orderTarget) {
    return RunAsOneChange(map, [&] {
        if (CheckEnrollLeader(map, player, leaderType) != 0) return false;
        // The creation is asked first: a fortification that already holds a stack refuses it, and the
        // player must not pay for nothing nor rename the stack already there.
        const int32_t turn = StackRulesCurrentTurn(map);
        if (!VisitorCreateStackInside(leaderType, fortification, turn, map, kVisitorCheck)) return false;
        // The player and the soldier view exist, because CheckEnrollLeader answers 0 only after
        // comparing the one's bank with the other's cost.
        CCurrency bank = GetPlayer(map, player)->GetBank();
        bank -= StackRulesSoldierOfType(leaderType)->GetEnrollCost();
        VisitorChangePlayerBank(player, bank, map, kVisitorApply);
        if (!VisitorCreateStackInside(leaderType, fortification, turn, map, kVisitorApply)) return false;
        const CFortification* object = GetFortification(map, fortification);
        // The creation visitor does not hand back an id, so the new stack is found as the one now
        // visiting the fortification.
        const CNorvastID stack = object ? object->GetVisitingStack() : CNorvastID();
        const CNorStack* created = GetStack(map, stack);
        if (!created) return false;
        // A null or empty name leaves the leader with the name it was created with.
        if (name && *name) VisitorChangeUnitName(created->GetLeader(), name, map, kVisitorApply);
        if (!(order == LOrderCategory::L_NORMAL))
            VisitorChangeStackOrder(stack, order, orderTarget, true, map, kVisitorApply);
        return true;
    });
}

bool ApplyStackChangeLeaderName(INorvastObjectMap* map, const CNorvastID& unit, const char* name) {
    return RunAsOneChange(map, [&] {
        if (!GetUnit(map, unit)) return false;
        // Having no new name is a success that changes nothing, whereas a missing unit above is a
        // failure.
        if (!name || !*name) return true;
        return VisitorChangeUnitName(unit, name, map, kVisitorApply);
    });
}

bool ApplyStackDismissLeader(INorvastObjectMap* map, const CNorvastID& stack) {
    return RunAsOneChange(map, [&] {
        const CNorStack* object = GetStack(map, stack);
        if (!object) return false;
        // The dismissal test works by position, so the leader's place is looked up and the leader
        // goes through the same rules as any other unit.
        const int32_t place = object->GetGroup().GetUnitPosition(object->GetLeader());
        if (CheckDismissUnit(map, stack, place) != 0) return false;
        // The test above passes a leader only inside a fortification, so GetInside names the
        // holder that receives the items. They must move before the stack is erased, while it
        // still exists to give them up.
        if (!MoveAllItems(map, stack, object->GetInside())) return false;
        VisitorEraseStack(stack, map, kVisitorApply);
        return true;
    });
}

bool ApplyStackHealUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player) {
    return RunAsOneChange(map, [&] {
        if (CheckHealUnit(map, unit, player) != 0) return false;
        // Counted before the hit points change, because the number depends on how many are missing
        // now. The check has shown that at least one point is missing and payable, so it is 1 or
        // more.
        const int32_t points = GetAffordableHealPoints(map, unit, player);
        const CCurrency& cost = StackRulesSoldierOfUnit(GetUnit(map, unit))->GetHealCost();
        CCurrency bank = GetPlayer(map, player)->GetBank();
        // Subtracts in the same steps as the count did, so no part of the bank is taken below what
        // IsLess allowed.
        for (int32_t i = 0; i < points; ++i)
            bank -= cost;
        VisitorChangeUnitHP(unit, points, map, kVisitorApply);
        VisitorChangePlayerBank(player, bank, map, kVisitorApply);
        return true;
    });
}

bool ApplyStackReviveUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& player) {
    return RunAsOneChange(map, [&] {
        if (CheckReviveUnit(map, unit, player) != 0) return false;
        // The new bank is worked out before the revival and written after it; the check has
        // already shown that the player and the soldier view exist and that the cost is covered.
        CCurrency bank = GetPlayer(map, player)->GetBank();
        bank -= StackRulesSoldierOfUnit(GetUnit(map, unit))->GetReviveCost();
        VisitorReviveUnit(unit, map, kVisitorApply);
        VisitorChangePlayerBank(player, bank, map, kVisitorApply);
        return true;
    });
}

bool ApplyStackUpgLeaders(INorvastObjectMap* map, const CNorvastID& stack, const CNorvastID& modifier) {
    return RunAsOneChange(map, [&] {
        const CNorStack* object = GetStack(map, stack);
        // The stack must have an upgrade left to spend.
        if (!object || object->GetUpgradeCount() == 0) return false;
        // A modifier the leader is not offered is refused here, before it could refill or heal anything.
        if (!VisitorLeaderUpgrade(stack, modifier, false, map, kVisitorApply)) return false;
        const TUnitModifier* record = StackRulesFindModifier(modifier);
        const CUmModifier* prototype = record ? record->GetPrototype() : nullptr;
        // The upgrade itself is done by now, so a modifier without a prototype still succeeds;
        // there is just nothing to refresh.
        if (!prototype) return true;
        if (prototype->HasElement(kUmScoutingRange)) RevealAroundStackOf(map, stack, CKyPoint(-1, -1));
        // Fetched again because the upgrade and the reveal have run since the first look-up.
        object = GetStack(map, stack);
        if (!object) return true;
        // The visitor takes the amount off the moves, so a negative one refills them: with 3 left
        // and a leader value of 20, 3 - 20 = -17 brings the stack to 20. The value is read after
        // the upgrade and so includes it.
        if (prototype->HasElement(kUmMoveAllowance))
            VisitorChangeStackMoveAllowance(stack, object->GetMove() - object->GetLeaderValue(map), map,
                                            kVisitorApply);
        // Here the amount is added, the other way round from the moves: a leader at 80 of 120 hit
        // points gets 40 and is at full health.
        if (prototype->HasElement(kUmHitPoints)) {
            if (const CNorUnit* leader = GetUnit(map, object->GetLeader()))
                VisitorChangeUnitHP(object->GetLeader(), leader->GetHitPointMax() - leader->GetHitPoints(),
                                    map, kVisitorApply);
        }
        return true;
    });
}

bool ApplyIncrementBattleNumber(const CNorvastID& stack, INorvastObjectMap* map) {
    return RunAsOneChange(map, [&] {
        // The visitor's answer is not passed on, so a true result does not prove that the stack
        // was found.
        VisitorIncrementStackBattleNumber(stack, map, kVisitorApply);
        return true;
    });
}
