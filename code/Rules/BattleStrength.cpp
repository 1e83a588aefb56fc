/*
 * Estimates how strong units, groups and sides are, and turns two strengths into a chance of
 * winning between 0 and 1. A unit's strength is a product of factors for its hit points, armour,
 * attack and immunities; a group's is the sum over its living units. The chance functions give
 * each side the other's unit count, because an attack on all enemies grows with it, then add
 * nearby helpers to the defence and compare. A group that cannot harm its target gets chance 0
 * whatever its strength. Nothing is stored between calls, so the order of calls does not matter.
 */
#include "Rules/BattleStrength.h"

#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "Rules/BattleClassWeights.h"
#include "Rules/BattleDamage.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace {

// The class's factor; a class without a row counts 1.
double BattleStrengthKindFactor(const IAttack& attack, bool attackerSide) {
    const BattleClassWeights* weights = FindBattleClassWeights(attack.GetAttackClass());
    return weights ? weights->KindFactor(attackerSide, attack.GetAttackReach() == LAttackReach::L_ALL) : 1;
}

// Reaching all enemies gains 0.4 for each one beyond the first: against 6 it is 1 + 0.4 * 5 = 3,
// against 1 it is the same as an adjacent attack.
double BattleStrengthReachFactor(const IAttack& attack, int enemyCount) {
    const LAttackReach& reach = attack.GetAttackReach();
    if (reach == LAttackReach::L_ADJACENT) return 1;
    if (reach == LAttackReach::L_ANY) return 1.5;
    if (reach == LAttackReach::L_ALL) return 1 + 0.4 * (enemyCount - 1);
    return 1;
}

// The attack's damage or heal when its class counts it, else 1.
double BattleStrengthQuantity(const IAttack& attack) {
    const LAttackClass& c = attack.GetAttackClass();
    const BattleClassWeights* weights = FindBattleClassWeights(c);
    // The neutral 1 keeps the product in UnitStrength from vanishing for classes whose effect has
    // no amount.
    if (!weights || !weights->countsAmount) return 1;
    return AttackClassDealsDamage(c) ? attack.GetQtyDamage() : attack.GetQtyHeal();
}

// Adds up percentages for UnitStrength. Any category other than not immune counts in full, so a
// partial immunity weighs as much as a permanent one. Immunity to weapon and mind gives 57 + 5 =
// 62, which multiplies the strength by 1.62.
int BattleStrengthImmunities(const IUsSoldier& soldier) {
    struct SourceWeight {
        const LAttackSource* source;
        int weight;
    };
    const SourceWeight weights[] = {
        {&LAttackSource::L_WEAPON, 57}, {&LAttackSource::L_MIND, 5},  {&LAttackSource::L_LIFE, 6},
        {&LAttackSource::L_DEATH, 10},  {&LAttackSource::L_FIRE, 9},  {&LAttackSource::L_WATER, 2},
        {&LAttackSource::L_AIR, 5},     {&LAttackSource::L_EARTH, 3},
    };
    int total = 0;
    for (const SourceWeight& w : weights)
        if (!(soldier.GetImmunityBySource(*w.source) == LImmuneCat::L_NOTIMMUNE)) total += w.weight;
    for (int i = 0; i < kAttackClassCount; ++i)
        if (const int weight = GetBattleClassWeights(i).immunity)
            if (!(soldier.GetImmunityByClass(AttackClassConstant(i)) == LImmuneCat::L_NOTIMMUNE))
                total += weight;
    return total;
}

// The factor a second attack adds; 1 for a class without a row.
double BattleStrengthSecondAttackFactor(const IAttack& second) {
    const BattleClassWeights* weights = FindBattleClassWeights(second.GetAttackClass());
    return weights ? weights->asSecond : 1;
}

// The group's size as the enemy count of the other side.
int BattleStrengthSize(const CNorUnitGroup* group) {
    return group ? group->GetUnitCount() : 0;
}

// The chance of an attack against a defence: half their ratio, at most 1. A defence of 0 (an empty
// group) cannot stand against any attack.
double BattleStrengthChance(double attack, double defence) {
    // Written as a negated comparison so that 0 never reaches the division below. Two groups
    // without strength give 0.
    if (!(defence > 0)) return attack > 0 ? 1.0 : 0.0;
    // Equal strengths give 0.5, and an attack twice as strong as the defence already gives 1.
    return std::min(1.0, attack / defence * 0.5);
}

} // namespace

double GetCellDistance(const CKyPoint& a, const CKyPoint& b) {
    // Widened before the subtraction, so the difference cannot overflow 32 bits.
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

double UnitStrength(const CNorUnit* unit, bool attackerSide, const CBattleState* battle, int armorBonus,
                    int enemyCount, bool useMax) {
    if (!unit) return 0;
    // A dead unit counts only when the caller asks for full hit points.
    if (!unit->IsAlive() && !useMax) return 0;
    // A unit that another has transformed is judged by its original type, so its armour, attacks
    // and immunities come from there, while the hit points are still read from the unit itself.
    const bool transformed =
        battle && battle->HasStatus(unit->GetId(), CBattleState::kStatusTransformedByOther);
    const IUsUnit* type = transformed ? unit->GetOriginalType() : unit->GetType();
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    if (!attack) return 0;

    const double e = useMax ? unit->GetHitPointMax() : unit->GetHitPoints();
    CPercent armor;
    int d = soldier->GetArmor(armor).Get() + armorBonus;
    // The cap also keeps the divisors below above 0, as armour of 100 would make them 0.
    if (d > 90) d = 90;

    const LAttackClass& attackClass = attack->GetAttackClass();
    const int i = BattleStrengthImmunities(*soldier);
    CPercent power;
    // Only a class that has a power is weighed by it.
    const double p = AttackClassHasPower(attackClass) ? attack->GetPower(power).Get() : 100;
    const double k = BattleStrengthKindFactor(*attack, attackerSide);
    const double r = BattleStrengthReachFactor(*attack, enemyCount);
    const double q = BattleStrengthQuantity(*attack);
    double a = 1;
    // The hit points cancel out, so both branches mean 1 / (1 - d / 100): armour 50 gives 2 and
    // the cap of 90 gives 10. The second branch avoids dividing 0 by 0 for a unit without hit
    // points.
    if (d != 0) a = e != 0 ? (e / (60 - 60 * d * 0.01)) / (e / 60) : 1 / (1 - d * 0.01);

    // With power 80, damage 50, 100 hit points, no immunities or armour and the other factors 1,
    // this is 0.8 * 50 * 100 * 0.01 = 40. Armour 50 doubles it to 80.
    double s = (p * 0.01) * q * r * k * e * (1 + i * 0.01) * a * 0.01;
    const IAttack* second = soldier->GetAttack2();
    // The lasting form of a class that has one is worth a quarter more.
    if (AttackClassHasLastingForm(attackClass) && attack->IsInfinite())
        s *= 1.25;
    else if (second)
        s *= BattleStrengthSecondAttackFactor(*second);
    // Applied last, so it also doubles what the lasting form or the second attack added.
    if (soldier->AttacksTwice()) s *= 2;
    return s;
}

double GroupStrength(const INorvastObjectMap* map, const CNorvastID& holder, bool attackerSide,
                     const CNorUnitGroup* group, int enemyCount, const CBattleState* battle,
                     bool noDefenceBonus, bool useMax) {
    if (!map || !group) return 0;
    // Looked up once, since it depends on the holder and the side, not on the single unit.
    const int bonus = noDefenceBonus ? 0 : GetDefenceBonus(map, holder, attackerSide);
    double total = 0;
    for (const CNorvastID& id : group->GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        // Dead units are left out here even with useMax, which therefore only lifts the wounded to
        // full hit points.
        if (unit && unit->IsAlive())
            total += UnitStrength(unit, attackerSide, battle, bonus, enemyCount, useMax);
    }
    return total;
}

// Returns armour points to add to each defending unit. The holder may be the fortification itself
// or a stack inside one; an attacker, or a stack in the open, gets 0.
int GetDefenceBonus(const INorvastObjectMap* map, const CNorvastID& holder, bool attackerSide) {
    if (!map || attackerSide) return 0;
    const CFortification* fortification = nullptr;
    if (holder.GetType() == CFortification::kType)
        fortification = GetFortification(map, holder);
    else if (const CNorStack* stack = GetStack(map, holder))
        fortification = stack->IsInside() ? GetFortification(map, stack->GetInside()) : nullptr;
    if (!fortification) return 0;
    const CGlobalData* globals = GlobalDataGet();
    const GlobalVariables* variables = globals ? globals->GetGlobalVariables() : nullptr;
    if (!variables) return 0;
    // Villages are protected by size, and any other fortification gets the capital's value.
    if (const auto* village = dynamic_cast<const CNorVillage*>(fortification))
        return variables->VillageProtection(village->GetSize());
    return variables->CapitalProtection();
}

// Looks at the first attack alone, so a unit that deals damage only with its second does not
// count.
bool CanDealDamage(const IUsUnit* type) {
    const IUsSoldier* soldier = QueryIUsSoldier(type);
    const IAttack* attack = soldier ? soldier->GetAttack() : nullptr;
    return attack && AttackClassDealsDamage(attack->GetAttackClass());
}

bool GroupHasDamageDealer(const INorvastObjectMap* map, const CNorUnitGroup* group) {
    if (!map || !group) return false;
    for (const CNorvastID& id : group->GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (unit && unit->IsAlive() && CanDealDamage(unit->GetType())) return true;
    }
    return false;
}

bool GroupCanHarm(const INorvastObjectMap* map, const CNorUnitGroup* acting, const CNorUnitGroup* target) {
    // Tested before the null checks below: with nobody to harm, nothing stands in the way, even
    // for a missing acting group.
    if (!target || target->GetUnitCount() == 0) return true;
    if (!map || !acting) return false;
    for (const CNorvastID& id : acting->GetUnits()) {
        const CNorUnit* unit = GetUnit(map, id);
        if (!unit || !unit->IsAlive() || !CanDealDamage(unit->GetType())) continue;
        // CanDealDamage has just shown that this type has a soldier view and a first attack, so
        // neither needs a null check.
        const IAttack* attack = QueryIUsSoldier(static_cast<const IUsUnit*>(unit->GetType()))->GetAttack();
        for (const CNorvastID& targetId : target->GetUnits()) {
            const IUsSoldier* soldier = GetUnitSoldier(map, targetId);
            if (!soldier) continue;
            // Only a permanent immunity blocks the attack, either to its source or to its class.
            // One living attacker with one target it can hurt is enough for the whole group.
            if (!(soldier->GetImmunityBySource(attack->GetAttackSource()) == LImmuneCat::L_ALWAYS) &&
                !(soldier->GetImmunityByClass(attack->GetAttackClass()) == LImmuneCat::L_ALWAYS))
                return true;
        }
    }
    return false;
}

// Sums the strength of stacks around the cell that do not belong to the attacker's sub-race and
// are not ordered to stand. The caller uses the result as reinforcements for the target.
double GetNearbyEnemyStrength(const INorvastObjectMap* map, const CNorvastID& attackerSubRace,
                              const CNorvastID& target, bool attackerSide, const CKyPoint& cell,
                              int enemyCount, bool noDefenceBonus) {
    const CNorvastPlan* plan = map ? GetNorvastPlan(map) : nullptr;
    if (!plan) return 0;
    const int32_t side = plan->GetSide();
    // The upper bounds are exclusive and the window is cut at the map's edge: around x = 50 it
    // covers columns 40 to 59, around x = 5 columns 0 to 14.
    const int32_t x0 = std::max(cell.x - 10, 0), x1 = std::min(cell.x + 10, side);
    const int32_t y0 = std::max(cell.y - 10, 0), y1 = std::min(cell.y + 10, side);
    double sum = 0;
    double strongestValue = 0;
    CNorvastID strongest;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const CNorvastID id = plan->GetObjectAt(CKyPoint(x, y), kIdTypeStack);
            const CNorStack* stack = id.IsEmpty() ? nullptr : GetStack(map, id);
            if (!stack || stack->GetSubRace() == attackerSubRace ||
                stack->GetOrder() == LOrderCategory::L_STAND)
                continue;
            const double strength = GroupStrength(map, id, attackerSide, &stack->GetGroup(), enemyCount,
                                                  nullptr, noDefenceBonus, false);
            sum += strength;
            // The strict comparison keeps the first stack found among equals, in row order, and
            // never picks one of strength 0.
            if (strength > strongestValue) {
                strongestValue = strength;
                strongest = id;
            }
        }
    // If the target is itself the strongest stack, the whole sum is dropped, not just its share. A
    // target of 100 beside a helper of 40 gives 0, whereas a target of 40 beside a helper of 100
    // gives 140.
    return !strongest.IsEmpty() && strongest == target ? 0 : sum;
}

double GetWinChance(const INorvastObjectMap* map, const CNorUnitGroup* defenderGroup, double defenderStrength,
                    const CNorUnitGroup* attackerGroup, double attackerStrength,
                    double reinforcementStrength) {
    if (!GroupCanHarm(map, attackerGroup, defenderGroup)) return 0;
    // Reinforcements add to a defender with at least half the attacker's strength; a weaker one is
    // replaced by them if they are stronger. Against an attack of 100 with reinforcements of 30, a
    // defender of 60 counts as 90 and the chance is about 0.56, while one of 40 stays at 40 and
    // the chance is 1.
    const double defence = defenderStrength >= attackerStrength * 0.5
                               ? defenderStrength + reinforcementStrength
                               : std::max(defenderStrength, reinforcementStrength);
    return BattleStrengthChance(attackerStrength, defence);
}

// Measures both groups, each against the other's unit count, and leaves the comparison to
// GetWinChance. The cell is the centre of the search for reinforcements and matters only when they
// are counted.
double GetBattleChance(const INorvastObjectMap* map, const CNorvastID& attackerHolder,
                       const CNorUnitGroup* attackerGroup, const CNorvastID& defenderHolder,
                       const CNorUnitGroup* defenderGroup, const CBattleState* battle, const CKyPoint& cell,
                       bool countReinforcements, bool noDefenderBonus) {
    const int attackers = BattleStrengthSize(attackerGroup);
    const double a = GroupStrength(map, attackerHolder, true, attackerGroup,
                                   BattleStrengthSize(defenderGroup), battle, true, false);
    const double d =
        GroupStrength(map, defenderHolder, false, defenderGroup, attackers, battle, noDefenderBonus, false);
    const double r = countReinforcements
                         ? GetNearbyEnemyStrength(map, GetSubRaceIdOf(map, attackerHolder), defenderHolder,
                                                  false, cell, attackers, noDefenderBonus)
                         : 0;
    return GetWinChance(map, defenderGroup, d, attackerGroup, a, r);
}

double GetCityAttackChance(const INorvastObjectMap* map, const CNorvastID& stack,
                           const CNorvastID& fortification, const CBattleState* battle,
                           bool noDefenderBonus) {
    const CNorStack* attacker = map ? GetStack(map, stack) : nullptr;
    const CFortification* city = map ? GetFortification(map, fortification) : nullptr;
    if (!attacker || !city) return 0;
    const CNorUnitGroup& attackers = attacker->GetGroup();
    const CNorUnitGroup& garrison = city->GetGroup();
    // An attacker that cannot hurt the garrison gets 0 at once; the visiting stack is not
    // considered in this test.
    if (!GroupCanHarm(map, &attackers, &garrison)) return 0;

    const int attackerCount = attackers.GetUnitCount();
    const CNorvastID insideId = city->GetVisitingStack();
    const CNorStack* inside = insideId.IsEmpty() ? nullptr : GetStack(map, insideId);
    double defence = 0;
    // The visiting stack and the garrison both defend, so their strengths are added.
    if (inside)
        defence += GroupStrength(map, insideId, false, &inside->GetGroup(), attackerCount, battle,
                                 noDefenderBonus, false);
    defence +=
        GroupStrength(map, fortification, false, &garrison, attackerCount, battle, noDefenderBonus, false);

    // The attacker's reach is weighed against one group: the visiting stack if it has units, else
    // the garrison. With 4 visitors and 6 in the garrison the count is 4.
    const int defenderCount = inside && inside->GetGroup().GetUnitCount() > 0
                                  ? inside->GetGroup().GetUnitCount()
                                  : garrison.GetUnitCount();
    const double attack = GroupStrength(map, stack, true, &attackers, defenderCount, battle, true, false);

    CKyPoint entrance;
    // Helpers count only while the attacker is more than 10 cells from the entrance. Without an
    // entrance, the defence is just the garrison and the visitor.
    if (GetFortificationEntrance(fortification, map, entrance) &&
        GetCellDistance(GetStackPosition(map, stack), entrance) > 10) {
        // Walks all stacks of the map and keeps those of the city's sub-race that are outside any
        // fortification, not ordered to stand and less than 8 cells from the entrance.
        for (iterator_omap it(map, kIdTypeStack); !it.IsEnd(); it.Next()) {
            const auto* helper = dynamic_cast<const CNorStack*>(it.GetObject());
            if (!helper || helper->GetSubRace() != city->GetSubRace() || helper->IsInside() ||
                helper->GetOrder() == LOrderCategory::L_STAND ||
                !(GetCellDistance(helper->GetPosition(), entrance) < 8))
                continue;
            // The bonus is left on, but a stack that is not inside a fortification gets 0 from
            // GetDefenceBonus.
            defence += GroupStrength(map, *it.GetId(), false, &helper->GetGroup(), attackerCount, battle,
                                     false, false);
        }
    }
    return BattleStrengthChance(attack, defence);
}

// Fixes the last two choices of GroupStrength, the defence bonus on and current hit points, to
// leave the parameters the estimator type expects.
double EstimateBattleSideStrength(const INorvastObjectMap* map, const CNorvastID& groupId, bool attackerSide,
                                  const CNorUnitGroup* group, int enemyCount, const CBattleState* battle) {
    return GroupStrength(map, groupId, attackerSide, group, enemyCount, battle, false, false);
}
// Stops the build if this function and the estimator type drift apart, instead of leaving the
// mismatch to the place where the pointer is passed.
static_assert(std::is_same_v<decltype(&EstimateBattleSideStrength), BattleStrengthEstimator>);
