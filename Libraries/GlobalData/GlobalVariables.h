#pragma once
// The numeric constants of the game rules, read from the first row of "GVars.dbf" in the fifth
// load step: battle modifiers, thieves' actions, riots, terrain spread, rods, diplomacy,
// fortification protection, difficulty bonuses, income and spell power. Every field is mandatory.
#include "GlobalData/CCurrency.h"

#include <cstdint>

class IDBenvironment;
class LDifficultyLevel;

class GlobalVariables {
public:
    // The integer and percentage values, in reading order.
    enum Var : int {
        WEAPN_MSTR,
        BAT_INIT,
        BAT_DAMAGE,
        BAT_ROUND,
        BAT_BREAK,
        BAT_BMODIF,
        LDRMAXABIL,
        SPY_DISCOV,
        POISON_S,
        POISON_C,
        BRIBE,
        STEAL_RACE,
        STEAL_NEUT,
        RIOT_MIN,
        RIOT_MAX,
        RIOT_DMG,
        SELL_RATIO,
        T_CAPTURE,
        T_CAPITAL,
        // ROD_COST, an amount, is read between T_CAPITAL and ROD_RANGE.
        ROD_RANGE,
        PA_RANGE,
        LO_RANGE,
        GU_RANGE,
        DFENDBONUS,
        TALIS_CHRG,
        CRYSTAL_P,
        CONST_URG,
        GAIN_SPELL,
        D_PEACE,
        D_WAR,
        D_NEUTRAL,
        D_GOLD,
        D_MK_ALLY,
        D_ATTAK_SC,
        D_ATTAK_FO,
        D_ATTAK_PC,
        D_ROD,
        D_BK_ALLY,
        D_REF_ALLY,
        D_NOBLE,
        D_BKA_CHNC,
        D_BKA_TURN,
        PROT_CAP,
        MORALE_1,
        MORALE_6 = MORALE_1 + 5,
        REGEN_RUIN,
        REGEN_LWAR,
        BATBOOSTD1,
        BATBOOSTD4 = BATBOOSTD1 + 3,
        BATLOWERD1,
        BATLOWERD2,
        BATLOWERI1,
        T_CITY1,
        T_CITY5 = T_CITY1 + 4,
        PROT_1,
        PROT_5 = PROT_1 + 4,
        BONUS_E,
        BONUS_A,
        BONUS_H,
        BONUS_V,
        INCOME_E,
        INCOME_A,
        INCOME_H,
        INCOME_V,
        SPLPWR_0,
        SPLPWR_4 = SPLPWR_0 + 4,
        kVarCount
    };

    // Opens "GVars.dbf" in `folder` and reads every field; the first failure throws its
    // KyDbException.
    GlobalVariables(const char* folder, IDBenvironment* env);

    // Any value by its name; a percentage answers its number.
    int32_t Get(Var var) const { return var >= 0 && var < kVarCount ? m_values[var] : 0; }

    CPercent WeaponMaster() const { return Percent(WEAPN_MSTR); }
    int32_t BattleInitiative() const { return m_values[BAT_INIT]; }
    int32_t BattleDamage() const { return m_values[BAT_DAMAGE]; }
    int32_t BattleRound() const { return m_values[BAT_ROUND]; }
    int32_t BattleBreak() const { return m_values[BAT_BREAK]; }
    int32_t BattleBModifier() const { return m_values[BAT_BMODIF]; }
    int32_t LeaderMaxAbilities() const { return m_values[LDRMAXABIL]; }
    CPercent SpyDiscovery() const { return Percent(SPY_DISCOV); }
    CPercent PoisonStack() const { return Percent(POISON_S); }
    CPercent PoisonCity() const { return Percent(POISON_C); }
    int32_t Bribe() const { return m_values[BRIBE]; }
    CPercent StealRace() const { return Percent(STEAL_RACE); }
    int32_t StealNeutral() const { return m_values[STEAL_NEUT]; }
    int32_t RiotMin() const { return m_values[RIOT_MIN]; }
    int32_t RiotMax() const { return m_values[RIOT_MAX]; }
    CPercent RiotDamage() const { return Percent(RIOT_DMG); }
    CPercent SellRatio() const { return Percent(SELL_RATIO); }
    int32_t TerrainCapture() const { return m_values[T_CAPTURE]; }
    int32_t CapitalTerrainSpread() const { return m_values[T_CAPITAL]; }
    const CCurrency& RodCost() const { return m_rodCost; }
    int32_t RodRange() const { return m_values[ROD_RANGE]; }
    int32_t PartyRange() const { return m_values[PA_RANGE]; }
    int32_t LocationRange() const { return m_values[LO_RANGE]; }
    int32_t GuardRange() const { return m_values[GU_RANGE]; }
    int32_t DefenceBonus() const { return m_values[DFENDBONUS]; }
    int32_t TalismanCharges() const { return m_values[TALIS_CHRG]; }
    int32_t CrystalPower() const { return m_values[CRYSTAL_P]; }
    CPercent ConstructionUrgency() const { return Percent(CONST_URG); }
    CPercent GainSpell() const { return Percent(GAIN_SPELL); }
    int32_t DiplomacyPeace() const { return m_values[D_PEACE]; }
    int32_t DiplomacyWar() const { return m_values[D_WAR]; }
    int32_t DiplomacyNeutral() const { return m_values[D_NEUTRAL]; }
    int32_t DiplomacyGold() const { return m_values[D_GOLD]; }
    int32_t DiplomacyMakeAlly() const { return m_values[D_MK_ALLY]; }
    int32_t DiplomacyAttackStack() const { return m_values[D_ATTAK_SC]; }
    int32_t DiplomacyAttackFort() const { return m_values[D_ATTAK_FO]; }
    int32_t DiplomacyAttackAtPeace() const { return m_values[D_ATTAK_PC]; }
    int32_t DiplomacyRod() const { return m_values[D_ROD]; }
    int32_t DiplomacyBreakAlly() const { return m_values[D_BK_ALLY]; }
    int32_t DiplomacyRefuseAlly() const { return m_values[D_REF_ALLY]; }
    int32_t DiplomacyNoble() const { return m_values[D_NOBLE]; }
    CPercent BreakAllianceChance() const { return Percent(D_BKA_CHNC); }
    int32_t BreakAllianceTurns() const { return m_values[D_BKA_TURN]; }
    int32_t CapitalProtection() const { return m_values[PROT_CAP]; }
    CPercent RuinRegeneration() const { return Percent(REGEN_RUIN); }
    CPercent WarriorRegeneration() const { return Percent(REGEN_LWAR); }

    // The numbered groups. A level outside a group's range answers 0 (a percentage of 0).
    int32_t Morale(int level) const { return InGroup(MORALE_1, 6, level - 1); }
    CPercent BattleBoostDamage(int level) const { return CPercent(InGroup(BATBOOSTD1, 4, level - 1)); }
    CPercent BattleLowerDamage(int level) const { return CPercent(InGroup(BATLOWERD1, 2, level - 1)); }
    CPercent BattleLowerInitiative(int level) const { return CPercent(InGroup(BATLOWERI1, 1, level - 1)); }
    // T_CITY1..5 for a village of that level; level 0 answers T_CAPITAL, the capital's spread.
    int32_t CityTerrainSpread(int level) const {
        return level == 0 ? m_values[T_CAPITAL] : InGroup(T_CITY1, 5, level - 1);
    }
    int32_t VillageProtection(int level) const { return InGroup(PROT_1, 5, level - 1); }
    // BONUS_E/A/H/V by difficulty; 0 for any other value.
    int32_t DifficultyBonus(const LDifficultyLevel& difficulty) const;
    // INCOME_E/A/H by difficulty; INCOME_V for L_VERY_HARD and any other value.
    CPercent DifficultyIncome(const LDifficultyLevel& difficulty) const;
    CPercent SpellPower(int index) const { return CPercent(InGroup(SPLPWR_0, 5, index)); }

private:
    CPercent Percent(Var var) const { return CPercent(m_values[var]); }
    int32_t InGroup(int first, int count, int index) const {
        return index >= 0 && index < count ? m_values[first + index] : 0;
    }

    int32_t m_values[kVarCount] = {};
    CCurrency m_rodCost;
};
