/*
 * Loads the behaviour profiles of the computer players from a table and answers questions about
 * them. The table constructor walks the rows once, builds one profile per row and files it under
 * its category, while each profile copies its row into a private record that the getters read
 * afterwards. Category names and texts are resolved against the holder during construction, so its
 * enumeration tables and texts have to be there first. A bad field, a repeated category or a wrong
 * number of profiles ends the load with an exception, so no partly filled table is handed out.
 */
#include "GlobalData/CAiAttitudes.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

namespace {

// Returns the value instead of filling a reference, so the constructor can assign one field per
// line.
CPercent ReadPercent(CDBTable& table, const char* field) {
    CPercent value;
    DbReadPercent(value, table, field);
    return value;
}

// The default bounds span the whole int32_t range, so a value is restricted only where the caller
// passes its own limits.
int32_t ReadInt(CDBTable& table, const char* field, int32_t min = INT32_MIN, int32_t max = INT32_MAX) {
    int32_t value = 0;
    DbReadInt(value, table, field, min, max);
    return value;
}

// The one of four values that goes with a difficulty level; 0 for an unresolved or unknown level.
int32_t ForDifficulty(const LDifficultyLevel& level, int32_t easy, int32_t average, int32_t hard,
                      int32_t veryHard) {
    // Tested first, so that an unresolved level is never compared with the four constants.
    if (!level.IsResolved()) return 0;
    if (level == LDifficultyLevel::L_EASY) return easy;
    if (level == LDifficultyLevel::L_AVERAGE) return average;
    if (level == LDifficultyLevel::L_HARD) return hard;
    if (level == LDifficultyLevel::L_VERY_HARD) return veryHard;
    return 0;
}

} // namespace

// The record is allocated before any field is read. If a read throws, the unique_ptr releases it
// and no half-read profile is left behind.
CAiAttitudes::CAiAttitudes(CDBTable& table, const CGlobalData& holder) : m_r(std::make_unique<Record>()) {
    Record& r = *m_r;
    ReadEnumField(r.category, table, "CATEGORY", holder.GetEnumTable<LAttitudesCategory>());
    DbReadTextRef(r.name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(r.description, table, "DESC_TXT", holder.GetTexts());

    r.bUnits = ReadPercent(table, "B_UNITS");
    r.bLeaders = ReadPercent(table, "B_LEADERS");
    r.bCapital = ReadPercent(table, "B_CAP");
    r.bCities = ReadPercent(table, "B_CITIES");
    r.bSpellResearch = ReadPercent(table, "B_SPELL_R");
    r.bSpellCasting = ReadPercent(table, "B_SPELL_C");
    r.bIso = ReadPercent(table, "B_ISO");

    r.iCitiesN = ReadInt(table, "I_CITIES_N");
    r.iCitiesR = ReadInt(table, "I_CITIES_R");
    r.iCitiesP = ReadInt(table, "I_CITIES_P");
    r.iStacksN = ReadInt(table, "I_STACKS_N");
    r.iStacksR = ReadInt(table, "I_STACKS_R");
    r.iStacksP = ReadInt(table, "I_STACKS_P");
    r.iBags = ReadInt(table, "I_BAGS");
    r.iRuins = ReadInt(table, "I_RUINS");
    r.iTowers = ReadInt(table, "I_TOWERS");
    r.iMerchant = ReadInt(table, "I_MERCHANT");
    r.iHireUnits = ReadInt(table, "I_H_UNITS");
    r.iHireMercs = ReadInt(table, "I_H_MERCS");
    r.iHeal = ReadInt(table, "I_HEAL");
    r.iNobleCities = ReadInt(table, "I_N_CITIES");
    r.iNobleStacks = ReadInt(table, "I_N_STACK");
    r.iPlantRods = ReadInt(table, "I_P_ROD");
    r.iAttackRods = ReadInt(table, "I_A_ROD");
    r.iTrainer = ReadInt(table, "I_TRAINER");
    r.iObjM = ReadInt(table, "I_OBJ_M");
    r.dEasyM = ReadInt(table, "D_EASY_M");
    r.dAvgM = ReadInt(table, "D_AVG_M");
    r.dHardM = ReadInt(table, "D_HARD_M");
    r.dVhardM = ReadInt(table, "D_VHARD_M");
    r.dEasyXp = ReadInt(table, "D_EASY_XP");
    r.dAvgXp = ReadInt(table, "D_AVG_XP");
    r.dHardXp = ReadInt(table, "D_HARD_XP");
    r.dVhardXp = ReadInt(table, "D_VHARD_XP");

    r.hpStayMin = ReadPercent(table, "HP_STAYMIN");
    r.hpHealMin = ReadPercent(table, "HP_HEALMIN");
    r.castChance = ReadPercent(table, "CSTCHNCE");
    r.castChance2 = ReadPercent(table, "CSTCHNCE_2");
    r.castDoubleMin = ReadInt(table, "CSTDBL_MIN");
    r.spell1Chance = ReadPercent(table, "SPL1_CHNCE");
    r.spell2Chance = ReadPercent(table, "SPL2_CHNCE");
    r.spell3Chance = ReadPercent(table, "SPL3_CHNCE");
    r.splHighW = ReadPercent(table, "SPL_H_W");
    r.splHighC = ReadPercent(table, "SPL_H_C");
    r.splMediumW = ReadPercent(table, "SPL_M_W");
    r.splMediumC = ReadPercent(table, "SPL_M_C");
    r.splLowW = ReadPercent(table, "SPL_L_W");
    r.splLowC = ReadPercent(table, "SPL_L_C");
    // Stored from the highest level down: index 0 holds level 5 and index 3 holds level 2.
    // GetSpellLevelPower relies on this order.
    r.levelPower[0] = ReadInt(table, "SPL_L5_POW");
    r.levelPower[1] = ReadInt(table, "SPL_L4_POW");
    r.levelPower[2] = ReadInt(table, "SPL_L3_POW");
    r.levelPower[3] = ReadInt(table, "SPL_L2_POW");
    // Weight and chance alternate, so spell n has its weight at (n - 1) * 2 and its chance one
    // place later. The two getters compute the same positions, so a name moved here would silently
    // swap values there.
    static const char* const kCritical[8] = {"CRITSPL_W1", "CRITSPL_C1", "CRITSPL_W2", "CRITSPL_C2",
                                             "CRITSPL_W3", "CRITSPL_C3", "CRITSPL_W4", "CRITSPL_C4"};
    for (int i = 0; i < 8; ++i)
        r.critical[i] = ReadPercent(table, kCritical[i]);

    // The lower bound of each maximum is the minimum just read.
    r.fightersMin = ReadInt(table, "L_MIN", 1, kMaxLeaders);
    // With L_MIN = 3, L_MAX must lie in 3 to 15, so the minimum has to be read first; the two
    // pairs below work alike. At least one fighter leader is required, whereas thieves and rod
    // planters may have 0 for both bounds.
    r.fightersMax = ReadInt(table, "L_MAX", r.fightersMin, kMaxLeaders);
    // The three PCT fields are plain integers rather than CPercent, and no range is imposed on
    // them here.
    r.fightersPct = ReadInt(table, "PCT_FIGHTR");
    r.thievesMin = ReadInt(table, "T_MIN", 0, kMaxLeaders);
    r.thievesMax = ReadInt(table, "T_MAX", r.thievesMin, kMaxLeaders);
    r.thievesPct = ReadInt(table, "PCT_THIEF");
    r.rodMin = ReadInt(table, "R_MIN", 0, kMaxLeaders);
    r.rodMax = ReadInt(table, "R_MAX", r.rodMin, kMaxLeaders);
    r.rodPct = ReadInt(table, "PCT_ROD");
}

CAiAttitudes::~CAiAttitudes() = default;

int32_t CAiAttitudes::GetDifficultyIncome(const LDifficultyLevel& level) const {
    return ForDifficulty(level, m_r->dEasyM, m_r->dAvgM, m_r->dHardM, m_r->dVhardM);
}

int32_t CAiAttitudes::GetDifficultyXp(const LDifficultyLevel& level) const {
    return ForDifficulty(level, m_r->dEasyXp, m_r->dAvgXp, m_r->dHardXp, m_r->dVhardXp);
}

// The index runs against the level: level 5 gives 5 - 5 = 0 and level 2 gives 5 - 2 = 3. The range
// test keeps the index within the four entries.
int32_t CAiAttitudes::GetSpellLevelPower(int level) const {
    return level >= 2 && level <= 5 ? m_r->levelPower[5 - level] : 0;
}

// Spell 3 gives (3 - 1) * 2 = 4, the place of W3 in the record.
CPercent CAiAttitudes::GetCriticalSpellWeight(int number) const {
    return number >= 1 && number <= 4 ? m_r->critical[(number - 1) * 2] : CPercent();
}

// One place after the weight: spell 4 gives (4 - 1) * 2 + 1 = 7, the last of the eight entries.
CPercent CAiAttitudes::GetCriticalSpellChance(int number) const {
    return number >= 1 && number <= 4 ? m_r->critical[(number - 1) * 2 + 1] : CPercent();
}

CAiAttitudesTable::CAiAttitudesTable(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    for (; !table.Eof(); table.Next()) {
        refcount_ptr<CAiAttitudes> profile(new CAiAttitudes(table, holder));
        // This reference points into the profile, which the local pointer keeps alive until the
        // error text below has been built.
        const LAttitudesCategory& category = profile->GetCategory();
        // An insertion that finds the category already present reports false, which is how a
        // second row for it is noticed.
        if (!m_profiles.insert({category, profile}).second)
            ThrowDbFormatted("AiAttitudes: Duplicate category %s", category.GetText());
    }
    // Repeated categories are already refused, so comparing the two counts is enough to find a
    // missing one: four profiles for five categories fail. Without a category table the expected
    // count is 0, and any profile read makes the load fail.
    const LAttitudesCategoryTable* categories = holder.GetAttitudesCategoryTable();
    size_t expected = categories ? categories->GetCount() : 0;
    if (m_profiles.size() != expected) ThrowGenericException("AiAttitudes: Missing behaviors");
}

// The pointer is borrowed: the table keeps the profile, so it must not be deleted by the caller.
const CAiAttitudes* CAiAttitudesTable::Find(const LAttitudesCategory& category) const {
    auto it = m_profiles.find(category);
    return it != m_profiles.end() ? it->second.get() : nullptr;
}

// Exceptions of the constructor pass through, so the caller gets a complete table or none.
std::unique_ptr<CAiAttitudesTable> LoadAiAttitudes(CGlobalDataTables&, const char* folder,
                                                   IDBenvironment* env, CGlobalData& holder) {
    return std::make_unique<CAiAttitudesTable>(folder, env, holder);
}
