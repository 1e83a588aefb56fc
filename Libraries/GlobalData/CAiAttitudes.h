#pragma once
// The behaviour profiles of the computer players ("GAI.dbf"), one per attitude category: spending
// shares, interest weights of every kind of target, numbers of leaders to keep, hit-point
// thresholds, spell-casting parameters and the bonuses a computer player gets at each difficulty.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyMap.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <memory>

class CDBTable;
class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class CAiAttitudes {
public:
    // Bounds of the leader counts.
    static constexpr int32_t kMaxLeaders = 15;

    // Reads the current row of "GAI.dbf"; a bad field throws a KyDbException.
    CAiAttitudes(CDBTable& table, const CGlobalData& holder);
    virtual ~CAiAttitudes();

    const LAttitudesCategory& GetCategory() const { return m_r->category; }
    const char* GetName() const { return m_r->name.GetText(); }
    const char* GetDescription() const { return m_r->description.GetText(); }

    // Spending shares (B_UNITS, B_LEADERS, B_CAP, B_CITIES, B_SPELL_R, B_SPELL_C) and the share of
    // the bank given to the tactical layer (B_ISO).
    CPercent GetBudgetUnits() const { return m_r->bUnits; }
    CPercent GetBudgetLeaders() const { return m_r->bLeaders; }
    CPercent GetBudgetCapital() const { return m_r->bCapital; }
    CPercent GetBudgetCities() const { return m_r->bCities; }
    CPercent GetBudgetSpellResearch() const { return m_r->bSpellResearch; }
    CPercent GetBudgetSpellCasting() const { return m_r->bSpellCasting; }
    CPercent GetBudgetIso() const { return m_r->bIso; }

    // Fighter leaders (L_MIN, L_MAX, PCT_FIGHTR), thieves (T_MIN, T_MAX, PCT_THIEF) and
    // rod-planting leaders (R_MIN, R_MAX, PCT_ROD).
    int32_t GetFightersMin() const { return m_r->fightersMin; }
    int32_t GetFightersMax() const { return m_r->fightersMax; }
    int32_t GetFightersPct() const { return m_r->fightersPct; }
    int32_t GetThievesMin() const { return m_r->thievesMin; }
    int32_t GetThievesMax() const { return m_r->thievesMax; }
    int32_t GetThievesPct() const { return m_r->thievesPct; }
    int32_t GetRodPlantersMin() const { return m_r->rodMin; }
    int32_t GetRodPlantersMax() const { return m_r->rodMax; }
    int32_t GetRodPlantersPct() const { return m_r->rodPct; }

    // Interest weights. Cities and stacks by owner: N neutral, R another computer player, P a human.
    int32_t GetInterestCitiesNeutral() const { return m_r->iCitiesN; }
    int32_t GetInterestCitiesAi() const { return m_r->iCitiesR; }
    int32_t GetInterestCitiesPlayer() const { return m_r->iCitiesP; }
    int32_t GetInterestStacksNeutral() const { return m_r->iStacksN; }
    int32_t GetInterestStacksAi() const { return m_r->iStacksR; }
    int32_t GetInterestStacksPlayer() const { return m_r->iStacksP; }
    int32_t GetInterestBags() const { return m_r->iBags; }
    int32_t GetInterestRuins() const { return m_r->iRuins; }
    int32_t GetInterestTowers() const { return m_r->iTowers; }
    int32_t GetInterestMerchants() const { return m_r->iMerchant; }
    int32_t GetInterestHireUnits() const { return m_r->iHireUnits; }
    int32_t GetInterestHireMercenaries() const { return m_r->iHireMercs; }
    int32_t GetInterestHeal() const { return m_r->iHeal; }
    int32_t GetInterestNobleCities() const { return m_r->iNobleCities; }
    int32_t GetInterestNobleStacks() const { return m_r->iNobleStacks; }
    int32_t GetInterestPlantRods() const { return m_r->iPlantRods; }
    int32_t GetInterestAttackRods() const { return m_r->iAttackRods; }
    int32_t GetInterestTrainers() const { return m_r->iTrainer; }
    int32_t GetInterestObjM() const { return m_r->iObjM; }

    // Extra income per turn, in percent of the income, by difficulty (D_EASY_M ... D_VHARD_M).
    int32_t GetIncomeEasy() const { return m_r->dEasyM; }
    int32_t GetIncomeAverage() const { return m_r->dAvgM; }
    int32_t GetIncomeHard() const { return m_r->dHardM; }
    int32_t GetIncomeVeryHard() const { return m_r->dVhardM; }
    int32_t GetXpEasy() const { return m_r->dEasyXp; }
    int32_t GetXpAverage() const { return m_r->dAvgXp; }
    int32_t GetXpHard() const { return m_r->dHardXp; }
    int32_t GetXpVeryHard() const { return m_r->dVhardXp; }
    // The value of the difficulty level; 0 for a value that is none of the four levels.
    int32_t GetDifficultyIncome(const LDifficultyLevel& level) const;
    int32_t GetDifficultyXp(const LDifficultyLevel& level) const;

    // Hit-point thresholds (HP_STAYMIN, HP_HEALMIN).
    CPercent GetHpStayMin() const { return m_r->hpStayMin; }
    CPercent GetHpHealMin() const { return m_r->hpHealMin; }

    // Spell casting (CSTCHNCE, CSTCHNCE_2, CSTDBL_MIN, SPL1_CHNCE ... SPL3_CHNCE, SPL_H_W ... SPL_L_C,
    // SPL_L5_POW ... SPL_L2_POW and the four critical spells CRITSPL_Wn, CRITSPL_Cn).
    CPercent GetCastChance() const { return m_r->castChance; }
    CPercent GetCastChance2() const { return m_r->castChance2; }
    int32_t GetCastDoubleMin() const { return m_r->castDoubleMin; }
    CPercent GetSpell1Chance() const { return m_r->spell1Chance; }
    CPercent GetSpell2Chance() const { return m_r->spell2Chance; }
    CPercent GetSpell3Chance() const { return m_r->spell3Chance; }
    CPercent GetSpellHighWeight() const { return m_r->splHighW; }
    CPercent GetSpellHighChance() const { return m_r->splHighC; }
    CPercent GetSpellMediumWeight() const { return m_r->splMediumW; }
    CPercent GetSpellMediumChance() const { return m_r->splMediumC; }
    CPercent GetSpellLowWeight() const { return m_r->splLowW; }
    CPercent GetSpellLowChance() const { return m_r->splLowC; }
    // Levels 2..5 (SPL_L2_POW ... SPL_L5_POW); 0 for another level.
    int32_t GetSpellLevelPower(int level) const;
    // Critical spells 1..4 (CRITSPL_Wn, CRITSPL_Cn); 0 for another number.
    CPercent GetCriticalSpellWeight(int number) const;
    CPercent GetCriticalSpellChance(int number) const;

private:
    struct Record {
        LAttitudesCategory category;
        CTextRef name;
        CTextRef description;
        CPercent bUnits, bLeaders, bCapital, bCities, bSpellResearch, bSpellCasting, bIso;
        int32_t fightersMin = 0, fightersMax = 0, fightersPct = 0;
        int32_t thievesMin = 0, thievesMax = 0, thievesPct = 0;
        int32_t rodMin = 0, rodMax = 0, rodPct = 0;
        int32_t iCitiesN = 0, iCitiesR = 0, iCitiesP = 0, iStacksN = 0, iStacksR = 0, iStacksP = 0;
        int32_t iBags = 0, iRuins = 0, iTowers = 0, iMerchant = 0, iHireUnits = 0, iHireMercs = 0, iHeal = 0;
        int32_t iNobleCities = 0, iNobleStacks = 0, iPlantRods = 0, iAttackRods = 0, iTrainer = 0, iObjM = 0;
        int32_t dEasyM = 0, dAvgM = 0, dHardM = 0, dVhardM = 0;
        int32_t dEasyXp = 0, dAvgXp = 0, dHardXp = 0, dVhardXp = 0;
        CPercent hpStayMin, hpHealMin, castChance, castChance2;
        int32_t castDoubleMin = 0;
        CPercent spell1Chance, spell2Chance, spell3Chance;
        CPercent splHighW, splHighC, splMediumW, splMediumC, splLowW, splLowC;
        // Levels 5, 4, 3, 2.
        int32_t levelPower[4] = {};
        // W1, C1, W2, C2, W3, C3, W4, C4.
        CPercent critical[8];
    };
    std::unique_ptr<Record> m_r;
};

// The profiles by attitude category, ordered by the category's value; one per row of "LaiAtt.dbf".
class CAiAttitudesTable {
public:
    static constexpr const char* kFileName = "GAI.dbf";

    // Reads "GAI.dbf" in `folder`. A category met twice throws "AiAttitudes: Duplicate category %s";
    // fewer profiles than attitude categories throw "AiAttitudes: Missing behaviors".
    CAiAttitudesTable(const char* folder, IDBenvironment* env, const CGlobalData& holder);
    CAiAttitudesTable(const CAiAttitudesTable&) = delete;
    CAiAttitudesTable& operator=(const CAiAttitudesTable&) = delete;

    // The profile of that category, or null.
    const CAiAttitudes* Find(const LAttitudesCategory& category) const;
    size_t GetCount() const { return m_profiles.size(); }

private:
    // Keyed by the constant, which orders by its signed value.
    KyMap<LAttitudesCategory, refcount_ptr<CAiAttitudes>> m_profiles;
};

// The loader of slot 46.
std::unique_ptr<CAiAttitudesTable> LoadAiAttitudes(CGlobalDataTables& tables, const char* folder,
                                                   IDBenvironment* env, CGlobalData& holder);
