/*
 * Turns unit types, the battle's status marks and the global variables into armour and damage
 * numbers. Armour depends on the defending mark, and damage is built up from the attack's base, an
 * optional roll and the status percentages, then limited. The damage estimate goes through the
 * same damage calculation without the roll, so it still reflects boosts and lowerings. When the
 * global variables are absent, the bonuses drop out and the plain values remain.
 */
#include "Rules/BattleDamage.h"

#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorUnit.h"

#include <algorithm>

namespace {

const GlobalVariables* BattleDamageVariables() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

} // namespace

CPercent GetBattleArmor(const INorvastObjectMap* map, const CBattleState& battle, const CNorvastID& unit) {
    const CNorUnit* found = GetUnit(map, unit);
    const IUsSoldier* soldier = found ? QueryIUsSoldier(found->GetType()) : nullptr;
    if (!soldier) return CPercent(0);
    CPercent armor;
    soldier->GetArmor(armor);
    if (!battle.HasStatus(unit, CBattleState::kStatusDefending)) return armor;
    const GlobalVariables* variables = BattleDamageVariables();
    // With armour 40 and a bonus of 50, the unit gains 50 * 60 / 100 = 30 and defends with 70.
    const int32_t bonus = variables ? variables->DefenceBonus() : 0;
    // In integers: a bonus of 29 on armour 0 adds 29, where 29 * 0.01 * 100 in doubles truncates to 28.
    const int32_t raised = armor.Get() + bonus * (100 - armor.Get()) / 100;
    return CPercent(std::min(raised, kDefendingArmorMax));
}

int GetAttackDamage(const IAttack* attack, const CBattleState* battle, const CNorvastID& unit,
                    bool randomBonus, bool doubledRandom) {
    if (!attack) return kAttackDamageMin;
    const GlobalVariables* variables = BattleDamageVariables();
    const int32_t base = attack->GetQtyDamage();
    int32_t damage = 0;
    if (randomBonus) {
        const int32_t range = variables ? variables->BattleDamage() : 0;
        // The range is raised to at least 0 before the cast, because a negative one would become a
        // huge unsigned number.
        damage = static_cast<int32_t>(
            BattleRandomUniform(static_cast<uint32_t>(std::max(range, 0)) * (doubledRandom ? 2u : 1u)));
    }
    damage += base;
    if (battle && variables) {
        // Statuses of different levels add up, and each percentage is taken of the base, not of
        // the rolled damage. The status constants of the levels must stay consecutive for this
        // arithmetic.
        for (int level = 1; level <= 4; ++level)
            if (battle->HasStatus(unit, CBattleState::kStatusBoostDamage1 + level - 1))
                damage += variables->BattleBoostDamage(level).Of(base);
        for (int level = 1; level <= 2; ++level)
            if (battle->HasStatus(unit, CBattleState::kStatusLowerDamage1 + level - 1))
                damage -= variables->BattleLowerDamage(level).Of(base);
    }
    return std::clamp(damage, kAttackDamageMin, kAttackDamageMax);
}

int GetUnitDamagePotential(const IUsSoldier* soldier, const CBattleState* battle, const CNorvastID& unit) {
    if (!soldier) return 0;
    // A missing attack or one of another class must be turned away here, because GetAttackDamage
    // returns at least 1.
    auto damageOf = [&](const IAttack* attack) {
        return attack && AttackClassDealsDamage(attack->GetAttackClass())
                   ? GetAttackDamage(attack, battle, unit, false, false)
                   : 0;
    };
    const IAttack* first = soldier->GetAttack();
    // The second attack is left out in this case.
    if (first && first->GetAttackClass() == LAttackClass::L_TRANSFORM_SELF)
        return damageOf(FindGlobalAttack(first->GetAltAttackId()));
    return damageOf(first) + damageOf(soldier->GetAttack2());
}
