/*
 * Loads the rule values from one row of GVars.dbf and answers those that depend on the difficulty
 * level. The constructor walks a fixed list of field descriptions; the kind of each entry chooses
 * the reader and where the value goes. Integers and percentages share one array of numbers, while
 * the single currency value has a member of its own. Checks that a single range cannot express
 * follow once the whole row is read. A failure throws out of the constructor, so an object that
 * exists has passed all of them, and the difficulty getters only pick an array element.
 */
#include "GlobalData/GlobalVariables.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"

#include <climits>
#include <cstdio>

namespace {

// Int is checked against the entry's own range. Percent and Currency have readers that take no
// range, so their entries carry 0, 0 as fillers, not as limits.
enum class Kind { Int, Percent, Currency };

// One field of the row: its name (a prefix and a number for the numbered groups), its kind, the
// range of an integer and the slot it fills.
struct FieldSpec {
    // With a number, the two are joined: "MORALE_" and 3 read the field MORALE_3.
    const char* name;
    int number; // -1: the name stands alone
    Kind kind;
    // Lowest and highest accepted value, both inclusive, used for Kind::Int alone.
    int32_t min;
    int32_t max;
    // An index into m_values. The -1 must never reach the array, so an entry that has it needs a
    // kind whose case stores elsewhere, as Currency does.
    int var; // -1: ROD_COST
};

// Together these two accept every 32-bit value; 0 with kAnyMax refuses only negative numbers.
constexpr int32_t kAnyMin = INT32_MIN;
constexpr int32_t kAnyMax = INT32_MAX;

using GV = GlobalVariables;

// The reading order of the table.
const FieldSpec kFields[] = {
    {"WEAPN_MSTR", -1, Kind::Percent, 0, 0, GV::WEAPN_MSTR},
    {"BAT_INIT", -1, Kind::Int, 0, 100, GV::BAT_INIT},
    {"BAT_DAMAGE", -1, Kind::Int, 0, 100, GV::BAT_DAMAGE},
    {"BAT_ROUND", -1, Kind::Int, 1, 100, GV::BAT_ROUND},
    {"BAT_BREAK", -1, Kind::Int, 0, 100, GV::BAT_BREAK},
    {"BAT_BMODIF", -1, Kind::Int, 0, 100, GV::BAT_BMODIF},
    {"LDRMAXABIL", -1, Kind::Int, 1, 100, GV::LDRMAXABIL},
    {"SPY_DISCOV", -1, Kind::Percent, 0, 0, GV::SPY_DISCOV},
    {"POISON_S", -1, Kind::Percent, 0, 0, GV::POISON_S},
    {"POISON_C", -1, Kind::Percent, 0, 0, GV::POISON_C},
    {"BRIBE", -1, Kind::Int, 0, 100, GV::BRIBE},
    {"STEAL_RACE", -1, Kind::Percent, 0, 0, GV::STEAL_RACE},
    {"STEAL_NEUT", -1, Kind::Int, 0, kAnyMax, GV::STEAL_NEUT},
    {"RIOT_MIN", -1, Kind::Int, 0, kAnyMax, GV::RIOT_MIN},
    {"RIOT_MAX", -1, Kind::Int, 0, kAnyMax, GV::RIOT_MAX},
    {"RIOT_DMG", -1, Kind::Percent, 0, 0, GV::RIOT_DMG},
    {"SELL_RATIO", -1, Kind::Percent, 0, 0, GV::SELL_RATIO},
    {"T_CAPTURE", -1, Kind::Int, 0, 500, GV::T_CAPTURE},
    {"T_CAPITAL", -1, Kind::Int, kAnyMin, kAnyMax, GV::T_CAPITAL},
    {"ROD_COST", -1, Kind::Currency, 0, 0, -1},
    {"ROD_RANGE", -1, Kind::Int, kAnyMin, kAnyMax, GV::ROD_RANGE},
    {"PA_RANGE", -1, Kind::Int, kAnyMin, kAnyMax, GV::PA_RANGE},
    {"LO_RANGE", -1, Kind::Int, kAnyMin, kAnyMax, GV::LO_RANGE},
    {"GU_RANGE", -1, Kind::Int, kAnyMin, kAnyMax, GV::GU_RANGE},
    {"DFENDBONUS", -1, Kind::Int, 0, 100, GV::DFENDBONUS},
    {"TALIS_CHRG", -1, Kind::Int, 1, 99, GV::TALIS_CHRG},
    {"CRYSTAL_P", -1, Kind::Int, 1, 150, GV::CRYSTAL_P},
    {"CONST_URG", -1, Kind::Percent, 0, 0, GV::CONST_URG},
    {"GAIN_SPELL", -1, Kind::Percent, 0, 0, GV::GAIN_SPELL},
    {"D_PEACE", -1, Kind::Int, 0, 100, GV::D_PEACE},
    {"D_WAR", -1, Kind::Int, 0, 100, GV::D_WAR},
    {"D_NEUTRAL", -1, Kind::Int, 0, 100, GV::D_NEUTRAL},
    {"D_GOLD", -1, Kind::Int, 0, kAnyMax, GV::D_GOLD},
    {"D_MK_ALLY", -1, Kind::Int, 0, 100, GV::D_MK_ALLY},
    {"D_ATTAK_SC", -1, Kind::Int, -100, 0, GV::D_ATTAK_SC},
    {"D_ATTAK_FO", -1, Kind::Int, -100, 0, GV::D_ATTAK_FO},
    {"D_ATTAK_PC", -1, Kind::Int, 0, 100, GV::D_ATTAK_PC},
    {"D_ROD", -1, Kind::Int, -100, 0, GV::D_ROD},
    {"D_BK_ALLY", -1, Kind::Int, 0, 100, GV::D_BK_ALLY},
    {"D_REF_ALLY", -1, Kind::Int, 0, 100, GV::D_REF_ALLY},
    {"D_NOBLE", -1, Kind::Int, -100, 0, GV::D_NOBLE},
    {"D_BKA_CHNC", -1, Kind::Percent, 0, 0, GV::D_BKA_CHNC},
    {"D_BKA_TURN", -1, Kind::Int, 1, 100, GV::D_BKA_TURN},
    {"PROT_CAP", -1, Kind::Int, kAnyMin, kAnyMax, GV::PROT_CAP},
    {"MORALE_", 1, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_1},
    {"MORALE_", 2, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_1 + 1},
    {"MORALE_", 3, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_1 + 2},
    {"MORALE_", 4, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_1 + 3},
    {"MORALE_", 5, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_1 + 4},
    {"MORALE_", 6, Kind::Int, kAnyMin, kAnyMax, GV::MORALE_6},
    {"REGEN_RUIN", -1, Kind::Percent, 0, 0, GV::REGEN_RUIN},
    {"REGEN_LWAR", -1, Kind::Percent, 0, 0, GV::REGEN_LWAR},
    {"BATBOOSTD", 1, Kind::Percent, 0, 0, GV::BATBOOSTD1},
    {"BATBOOSTD", 2, Kind::Percent, 0, 0, GV::BATBOOSTD1 + 1},
    {"BATBOOSTD", 3, Kind::Percent, 0, 0, GV::BATBOOSTD1 + 2},
    {"BATBOOSTD", 4, Kind::Percent, 0, 0, GV::BATBOOSTD4},
    {"BATLOWERD", 1, Kind::Percent, 0, 0, GV::BATLOWERD1},
    {"BATLOWERD", 2, Kind::Percent, 0, 0, GV::BATLOWERD2},
    {"BATLOWERI", 1, Kind::Percent, 0, 0, GV::BATLOWERI1},
    {"T_CITY", 1, Kind::Int, kAnyMin, kAnyMax, GV::T_CITY1},
    {"T_CITY", 2, Kind::Int, kAnyMin, kAnyMax, GV::T_CITY1 + 1},
    {"T_CITY", 3, Kind::Int, kAnyMin, kAnyMax, GV::T_CITY1 + 2},
    {"T_CITY", 4, Kind::Int, kAnyMin, kAnyMax, GV::T_CITY1 + 3},
    {"T_CITY", 5, Kind::Int, kAnyMin, kAnyMax, GV::T_CITY5},
    {"PROT_", 1, Kind::Int, kAnyMin, kAnyMax, GV::PROT_1},
    {"PROT_", 2, Kind::Int, kAnyMin, kAnyMax, GV::PROT_1 + 1},
    {"PROT_", 3, Kind::Int, kAnyMin, kAnyMax, GV::PROT_1 + 2},
    {"PROT_", 4, Kind::Int, kAnyMin, kAnyMax, GV::PROT_1 + 3},
    {"PROT_", 5, Kind::Int, kAnyMin, kAnyMax, GV::PROT_5},
    {"BONUS_E", -1, Kind::Int, 1, 500, GV::BONUS_E},
    {"BONUS_A", -1, Kind::Int, 1, 500, GV::BONUS_A},
    {"BONUS_H", -1, Kind::Int, 1, 500, GV::BONUS_H},
    {"BONUS_V", -1, Kind::Int, 1, 500, GV::BONUS_V},
    {"INCOME_E", -1, Kind::Percent, 0, 0, GV::INCOME_E},
    {"INCOME_A", -1, Kind::Percent, 0, 0, GV::INCOME_A},
    {"INCOME_H", -1, Kind::Percent, 0, 0, GV::INCOME_H},
    {"INCOME_V", -1, Kind::Percent, 0, 0, GV::INCOME_V},
    {"SPLPWR_", 0, Kind::Percent, 0, 0, GV::SPLPWR_0},
    {"SPLPWR_", 1, Kind::Percent, 0, 0, GV::SPLPWR_0 + 1},
    {"SPLPWR_", 2, Kind::Percent, 0, 0, GV::SPLPWR_0 + 2},
    {"SPLPWR_", 3, Kind::Percent, 0, 0, GV::SPLPWR_0 + 3},
    {"SPLPWR_", 4, Kind::Percent, 0, 0, GV::SPLPWR_4},
};

// One entry for each of the kVarCount array values, plus one for ROD_COST, which is kept outside
// the array. A new value needs both its index and its entry here, or compilation stops. Only the
// number of entries is compared, so the index written in each entry has to be checked by hand.
static_assert(sizeof kFields / sizeof kFields[0] == GV::kVarCount + 1, "every value is read once");

} // namespace

GlobalVariables::GlobalVariables(const char* folder, IDBenvironment* env) {
    // The empty filter leaves every row selected, and nothing below calls Next, so all the fields
    // come from the row the table stands on after opening.
    CDBTable table = OpenGlobalDbTable(env, folder, "GVars.dbf", "");
    // Fields are read in list order, so when several are bad, the first one listed decides the
    // error that is thrown.
    for (const FieldSpec& spec : kFields) {
        // dBASE field names have at most ten characters, so prefix, number and terminating zero
        // fit easily.
        char name[32];
        // Zero counts as a number here, because the SPLPWR_ group starts at SPLPWR_0; only -1
        // means a name without one.
        if (spec.number >= 0)
            std::snprintf(name, sizeof name, "%s%d", spec.name, spec.number);
        else
            std::snprintf(name, sizeof name, "%s", spec.name);
        switch (spec.kind) {
        case Kind::Int:
            // A value outside the range throws before the array is written: BAT_ROUND accepts
            // 1..100, so a 0 in the table ends the load.
            DbReadInt(m_values[spec.var], table, name, spec.min, spec.max);
            break;
        case Kind::Percent: {
            // The percentage is read as a CPercent and stored as its bare number, which lets it
            // share the array with the integers; DifficultyIncome returns such a value as a
            // CPercent again.
            CPercent percent;
            DbReadPercent(percent, table, name);
            m_values[spec.var] = percent.Get();
            break;
        }
        case Kind::Currency:
            DbReadCurrency(m_rodCost, table, name);
            break;
        }
    }
    // Percent entries have no range of their own, so the sign of these two is tested here, after
    // the loop has filled both. Zero is accepted.
    if (m_values[REGEN_RUIN] < 0 || m_values[REGEN_LWAR] < 0)
        ThrowDbFormatted("DB Error: Field 'f'. Table '%s'", table.GetName());
    // The five PROT_ values lie side by side and may not fall from one level to the next, though
    // neighbours may be equal. With 10, 20, 20, 35, 30 the first three comparisons pass, and level
    // 4 throws because 30 is less than 35.
    for (int level = 1; level < 5; ++level)
        if (m_values[PROT_1 + level] < m_values[PROT_1 + level - 1])
            ThrowDbFormatted("DB Error: Field %s, Table '%s'", "PROT_", table.GetName());
}

// The four bonuses are loaded with the range 1..500, so a result of 0 means that the difficulty
// matched none of the four levels.
int32_t GlobalVariables::DifficultyBonus(const LDifficultyLevel& difficulty) const {
    if (difficulty == LDifficultyLevel::L_EASY) return m_values[BONUS_E];
    if (difficulty == LDifficultyLevel::L_AVERAGE) return m_values[BONUS_A];
    if (difficulty == LDifficultyLevel::L_HARD) return m_values[BONUS_H];
    if (difficulty == LDifficultyLevel::L_VERY_HARD) return m_values[BONUS_V];
    return 0;
}

// Very hard is not compared but is the fallback: a difficulty matching none of the first three
// levels gets INCOME_V, whereas DifficultyBonus answers 0 for one it does not know.
CPercent GlobalVariables::DifficultyIncome(const LDifficultyLevel& difficulty) const {
    if (difficulty == LDifficultyLevel::L_EASY) return Percent(INCOME_E);
    if (difficulty == LDifficultyLevel::L_AVERAGE) return Percent(INCOME_A);
    if (difficulty == LDifficultyLevel::L_HARD) return Percent(INCOME_H);
    return Percent(INCOME_V);
}
