// The rule variables of "GVars.dbf", read straight from a changed sample table: the checks after
// reading, what the accessors answer, and one table over every field that gives each field a value
// of its own and tries the edges of its range.
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using kytest::TestWorld;

namespace {

class RuleVariables : public ::testing::Test {
protected:
    // The texts and enumerations of the valid set (the difficulty levels among them).
    void SetUp() override { m_world.Build(); }

    // The valid "GVars.dbf" with `values` in its row, read; the message of the failure, or empty.
    std::string Read(const std::map<std::string, std::string>& values) {
        m_vars.reset();
        m_world.Reset();
        if (!values.empty()) m_world.Set("GVars.dbf", {}, values);
        m_world.Write();
        try {
            m_vars = std::make_unique<GlobalVariables>(m_world.Globals().c_str(), m_world.Env());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }
    std::string Table() const { return m_world.TableName("GVars.dbf"); }
    int32_t Var(const std::string& field) const {
        return std::atoi(m_world.Value("GVars.dbf", {}, field).c_str());
    }

    TestWorld m_world;
    std::unique_ptr<GlobalVariables> m_vars;
};

} // namespace

TEST_F(RuleVariables, RangesAndChecks) {
    struct Case {
        std::map<std::string, std::string> values;
        std::string message; // with the table's name after it, or empty
    };
    const Case cases[] = {
        {{{"TALIS_CHRG", "1"}}, ""},
        {{{"TALIS_CHRG", "99"}}, ""},
        {{{"TALIS_CHRG", "0"}}, "DB: Value '0' from 'TALIS_CHRG' is out of bound [+1:+99]. Table '"},
        {{{"TALIS_CHRG", "100"}}, "DB: Value '100' from 'TALIS_CHRG' is out of bound [+1:+99]. Table '"},
        {{{"D_ATTAK_SC", "1"}}, "DB: Value '1' from 'D_ATTAK_SC' is out of bound [-100:+0]. Table '"},
        {{{"D_ATTAK_SC", "-100"}}, ""},
        {{{"STEAL_NEUT", "2147483647"}, {"T_CAPITAL", "-2147483648"}}, ""},
        {{{"RIOT_MIN", "-1"}}, "DB: Value '-1' from 'RIOT_MIN' is out of bound [+0:+2147483647]. Table '"},
        {{{"BONUS_V", "501"}}, "DB: Value '501' from 'BONUS_V' is out of bound [+1:+500]. Table '"},
        {{{"PROT_1", "10"}, {"PROT_2", "20"}, {"PROT_3", "20"}, {"PROT_4", "30"}, {"PROT_5", "40"}}, ""},
        {{{"PROT_1", "10"}, {"PROT_2", "20"}, {"PROT_3", "15"}, {"PROT_4", "30"}, {"PROT_5", "40"}},
         "DB Error: Field PROT_, Table '"},
        {{{"REGEN_RUIN", "0"}, {"REGEN_LWAR", "0"}}, ""},
        {{{"REGEN_LWAR", "-1"}}, "DB Error: Field 'f'. Table '"},
        {{{"SPLPWR_4", "-101"}}, "DB: Invalid value '-101' in field 'SPLPWR_4' in table '"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const auto& [field, value] : c.values)
            trace += field + "=" + value + " ";
        SCOPED_TRACE(trace);
        std::string message = Read(c.values);
        if (c.message.empty()) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_EQ(message.rfind(c.message + Table() + "'", 0), 0u) << message;
    }
}

// The village protections may not decrease at any of their four steps; equal neighbours load.
TEST_F(RuleVariables, VillageProtectionMayNotDecreaseAtAnyLevel) {
    auto protections = [](const std::vector<int>& values) {
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < values.size(); ++i)
            row["PROT_" + std::to_string(i + 1)] = std::to_string(values[i]);
        return row;
    };
    EXPECT_EQ(Read(protections({-5, -5, 0, 0, 7})), "");
    for (int level = 2; level <= 5; ++level) {
        SCOPED_TRACE("PROT_" + std::to_string(level) + " below PROT_" + std::to_string(level - 1));
        std::vector<int> values = {10, 20, 30, 40, 50};
        values[level - 1] = values[level - 2] - 1;
        const std::string message = Read(protections(values));
        EXPECT_EQ(message.rfind("DB Error: Field PROT_, Table '" + Table() + "'", 0), 0u) << message;
    }
}

TEST_F(RuleVariables, AccessorsAnswerTheTable) {
    ASSERT_EQ(Read({}), "");
    const GlobalVariables& v = *m_vars;
    // Named values of each kind against the sources.
    EXPECT_EQ(v.WeaponMaster().Get(), Var("WEAPN_MSTR"));
    EXPECT_EQ(v.LeaderMaxAbilities(), Var("LDRMAXABIL"));
    EXPECT_EQ(v.DiplomacyWar(), Var("D_WAR"));
    EXPECT_EQ(v.DiplomacyAttackStack(), Var("D_ATTAK_SC"));
    EXPECT_EQ(v.GuardRange(), Var("GU_RANGE"));
    EXPECT_EQ(v.CrystalPower(), Var("CRYSTAL_P"));
    char cost[CCurrency::kTextSize];
    EXPECT_STREQ(v.RodCost().ToString(cost), "G0250:R0000:Y0010:E0000:W0005");
    EXPECT_EQ(v.Get(GlobalVariables::D_BKA_TURN), Var("D_BKA_TURN"));

    // The numbered groups, and 0 outside them.
    struct Group {
        const char* prefix;
        int first;
        int last;
        int (*get)(const GlobalVariables&, int);
    };
    const Group groups[] = {
        {"MORALE_", 1, 6, [](const GlobalVariables& g, int i) { return g.Morale(i); }},
        {"BATBOOSTD", 1, 4, [](const GlobalVariables& g, int i) { return g.BattleBoostDamage(i).Get(); }},
        {"BATLOWERD", 1, 2, [](const GlobalVariables& g, int i) { return g.BattleLowerDamage(i).Get(); }},
        {"BATLOWERI", 1, 1, [](const GlobalVariables& g, int i) { return g.BattleLowerInitiative(i).Get(); }},
        {"T_CITY", 1, 5, [](const GlobalVariables& g, int i) { return g.CityTerrainSpread(i); }},
        {"PROT_", 1, 5, [](const GlobalVariables& g, int i) { return g.VillageProtection(i); }},
        {"SPLPWR_", 0, 4, [](const GlobalVariables& g, int i) { return g.SpellPower(i).Get(); }},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.prefix);
        for (int i = g.first; i <= g.last; ++i)
            EXPECT_EQ(g.get(v, i), Var(g.prefix + std::to_string(i))) << i;
        EXPECT_EQ(g.get(v, g.last + 1), 0);
        if (g.first == 1 && std::string(g.prefix) != "T_CITY") {
            EXPECT_EQ(g.get(v, 0), 0);
        }
    }
    // Level 0 of the terrain spread is the capital's.
    EXPECT_EQ(v.CityTerrainSpread(0), Var("T_CAPITAL"));
}

TEST_F(RuleVariables, DifficultyValuesFollowTheLoadedConstants) {
    ASSERT_EQ(Read({}), "");
    LDifficultyLevelTable levels(m_world.Globals().c_str(), m_world.Env());
    const GlobalVariables& v = *m_vars;
    EXPECT_EQ(v.DifficultyBonus(LDifficultyLevel::L_EASY), Var("BONUS_E"));
    EXPECT_EQ(v.DifficultyBonus(LDifficultyLevel::L_AVERAGE), Var("BONUS_A"));
    EXPECT_EQ(v.DifficultyBonus(LDifficultyLevel::L_HARD), Var("BONUS_H"));
    EXPECT_EQ(v.DifficultyBonus(LDifficultyLevel::L_VERY_HARD), Var("BONUS_V"));
    EXPECT_EQ(v.DifficultyIncome(LDifficultyLevel::L_EASY).Get(), Var("INCOME_E"));
    EXPECT_EQ(v.DifficultyIncome(LDifficultyLevel::L_AVERAGE).Get(), Var("INCOME_A"));
    EXPECT_EQ(v.DifficultyIncome(LDifficultyLevel::L_HARD).Get(), Var("INCOME_H"));
    EXPECT_EQ(v.DifficultyIncome(LDifficultyLevel::L_VERY_HARD).Get(), Var("INCOME_V"));
    // A value that is none of the four levels: no bonus, the very-hard income. The raw numbers 0..3
    // are no levels in the sample data.
    for (int32_t value : {0, 1, 2, 3, -1}) {
        LDifficultyLevel other = levels.Find(value);
        EXPECT_EQ(v.DifficultyBonus(other), 0) << value;
        EXPECT_EQ(v.DifficultyIncome(other).Get(), Var("INCOME_V")) << value;
    }
}

namespace {

// How a field is read: an integer within its range, a percentage (-100..100), or a percentage
// that must not be negative either (checked after the whole row is read).
enum class VarKind { kInt, kPercent, kPositivePercent };

// One field of the table, in reading order: its name, its kind and range, and the accessor that
// answers it.
struct VarField {
    const char* name;
    VarKind kind;
    int64_t min;
    int64_t max;
    std::function<int32_t(const GlobalVariables&)> get;
};

using GV = GlobalVariables;
constexpr int64_t kAnyMin = INT32_MIN;
constexpr int64_t kAnyMax = INT32_MAX;

VarField Int(const char* name, int64_t min, int64_t max, int32_t (GV::*get)() const) {
    return {name, VarKind::kInt, min, max, [get](const GV& v) { return (v.*get)(); }};
}
VarField IntAt(const char* name, int32_t (GV::*get)(int) const, int index) {
    return {name, VarKind::kInt, kAnyMin, kAnyMax, [get, index](const GV& v) { return (v.*get)(index); }};
}
VarField Pct(const char* name, CPercent (GV::*get)() const, VarKind kind = VarKind::kPercent) {
    return {name, kind, kind == VarKind::kPercent ? -100 : 0, 100,
            [get](const GV& v) { return (v.*get)().Get(); }};
}
VarField PctAt(const char* name, CPercent (GV::*get)(int) const, int index) {
    return {name, VarKind::kPercent, -100, 100, [get, index](const GV& v) { return (v.*get)(index).Get(); }};
}
VarField Bonus(const char* name, const LDifficultyLevel& level) {
    return {name, VarKind::kInt, 1, 500, [&level](const GV& v) { return v.DifficultyBonus(level); }};
}
VarField Income(const char* name, const LDifficultyLevel& level) {
    return {name, VarKind::kPercent, -100, 100,
            [&level](const GV& v) { return v.DifficultyIncome(level).Get(); }};
}

// Every value of the row but the rod's cost (an amount, checked on its own).
std::vector<VarField> VarFields() {
    using L = LDifficultyLevel;
    return {
        Pct("WEAPN_MSTR", &GV::WeaponMaster),
        Int("BAT_INIT", 0, 100, &GV::BattleInitiative),
        Int("BAT_DAMAGE", 0, 100, &GV::BattleDamage),
        Int("BAT_ROUND", 1, 100, &GV::BattleRound),
        Int("BAT_BREAK", 0, 100, &GV::BattleBreak),
        Int("BAT_BMODIF", 0, 100, &GV::BattleBModifier),
        Int("LDRMAXABIL", 1, 100, &GV::LeaderMaxAbilities),
        Pct("SPY_DISCOV", &GV::SpyDiscovery),
        Pct("POISON_S", &GV::PoisonStack),
        Pct("POISON_C", &GV::PoisonCity),
        Int("BRIBE", 0, 100, &GV::Bribe),
        Pct("STEAL_RACE", &GV::StealRace),
        Int("STEAL_NEUT", 0, kAnyMax, &GV::StealNeutral),
        Int("RIOT_MIN", 0, kAnyMax, &GV::RiotMin),
        Int("RIOT_MAX", 0, kAnyMax, &GV::RiotMax),
        Pct("RIOT_DMG", &GV::RiotDamage),
        Pct("SELL_RATIO", &GV::SellRatio),
        Int("T_CAPTURE", 0, 500, &GV::TerrainCapture),
        Int("T_CAPITAL", kAnyMin, kAnyMax, &GV::CapitalTerrainSpread),
        Int("ROD_RANGE", kAnyMin, kAnyMax, &GV::RodRange),
        Int("PA_RANGE", kAnyMin, kAnyMax, &GV::PartyRange),
        Int("LO_RANGE", kAnyMin, kAnyMax, &GV::LocationRange),
        Int("GU_RANGE", kAnyMin, kAnyMax, &GV::GuardRange),
        Int("DFENDBONUS", 0, 100, &GV::DefenceBonus),
        Int("TALIS_CHRG", 1, 99, &GV::TalismanCharges),
        Int("CRYSTAL_P", 1, 150, &GV::CrystalPower),
        Pct("CONST_URG", &GV::ConstructionUrgency),
        Pct("GAIN_SPELL", &GV::GainSpell),
        Int("D_PEACE", 0, 100, &GV::DiplomacyPeace),
        Int("D_WAR", 0, 100, &GV::DiplomacyWar),
        Int("D_NEUTRAL", 0, 100, &GV::DiplomacyNeutral),
        Int("D_GOLD", 0, kAnyMax, &GV::DiplomacyGold),
        Int("D_MK_ALLY", 0, 100, &GV::DiplomacyMakeAlly),
        Int("D_ATTAK_SC", -100, 0, &GV::DiplomacyAttackStack),
        Int("D_ATTAK_FO", -100, 0, &GV::DiplomacyAttackFort),
        Int("D_ATTAK_PC", 0, 100, &GV::DiplomacyAttackAtPeace),
        Int("D_ROD", -100, 0, &GV::DiplomacyRod),
        Int("D_BK_ALLY", 0, 100, &GV::DiplomacyBreakAlly),
        Int("D_REF_ALLY", 0, 100, &GV::DiplomacyRefuseAlly),
        Int("D_NOBLE", -100, 0, &GV::DiplomacyNoble),
        Pct("D_BKA_CHNC", &GV::BreakAllianceChance),
        Int("D_BKA_TURN", 1, 100, &GV::BreakAllianceTurns),
        Int("PROT_CAP", kAnyMin, kAnyMax, &GV::CapitalProtection),
        IntAt("MORALE_1", &GV::Morale, 1),
        IntAt("MORALE_2", &GV::Morale, 2),
        IntAt("MORALE_3", &GV::Morale, 3),
        IntAt("MORALE_4", &GV::Morale, 4),
        IntAt("MORALE_5", &GV::Morale, 5),
        IntAt("MORALE_6", &GV::Morale, 6),
        Pct("REGEN_RUIN", &GV::RuinRegeneration, VarKind::kPositivePercent),
        Pct("REGEN_LWAR", &GV::WarriorRegeneration, VarKind::kPositivePercent),
        PctAt("BATBOOSTD1", &GV::BattleBoostDamage, 1),
        PctAt("BATBOOSTD2", &GV::BattleBoostDamage, 2),
        PctAt("BATBOOSTD3", &GV::BattleBoostDamage, 3),
        PctAt("BATBOOSTD4", &GV::BattleBoostDamage, 4),
        PctAt("BATLOWERD1", &GV::BattleLowerDamage, 1),
        PctAt("BATLOWERD2", &GV::BattleLowerDamage, 2),
        PctAt("BATLOWERI1", &GV::BattleLowerInitiative, 1),
        IntAt("T_CITY1", &GV::CityTerrainSpread, 1),
        IntAt("T_CITY2", &GV::CityTerrainSpread, 2),
        IntAt("T_CITY3", &GV::CityTerrainSpread, 3),
        IntAt("T_CITY4", &GV::CityTerrainSpread, 4),
        IntAt("T_CITY5", &GV::CityTerrainSpread, 5),
        IntAt("PROT_1", &GV::VillageProtection, 1),
        IntAt("PROT_2", &GV::VillageProtection, 2),
        IntAt("PROT_3", &GV::VillageProtection, 3),
        IntAt("PROT_4", &GV::VillageProtection, 4),
        IntAt("PROT_5", &GV::VillageProtection, 5),
        Bonus("BONUS_E", L::L_EASY),
        Bonus("BONUS_A", L::L_AVERAGE),
        Bonus("BONUS_H", L::L_HARD),
        Bonus("BONUS_V", L::L_VERY_HARD),
        Income("INCOME_E", L::L_EASY),
        Income("INCOME_A", L::L_AVERAGE),
        Income("INCOME_H", L::L_HARD),
        Income("INCOME_V", L::L_VERY_HARD),
        PctAt("SPLPWR_0", &GV::SpellPower, 0),
        PctAt("SPLPWR_1", &GV::SpellPower, 1),
        PctAt("SPLPWR_2", &GV::SpellPower, 2),
        PctAt("SPLPWR_3", &GV::SpellPower, 3),
        PctAt("SPLPWR_4", &GV::SpellPower, 4),
    };
}

// A value within the field's range that no other field gets: the fields of a range that holds no
// positive number count down from -1, every other one up from 1 (in reading order, so the village
// protections do not decrease).
int32_t DistinctValue(const VarField& field, size_t index) {
    const int32_t n = static_cast<int32_t>(index) + 1;
    return field.max <= 0 ? -n : n;
}

// The village protections must not decrease: a value that reads is given to all five.
std::map<std::string, std::string> WithValue(const VarField& field, int64_t value) {
    std::map<std::string, std::string> values;
    const std::string name = field.name;
    if (name.rfind("PROT_", 0) == 0 && name != "PROT_CAP" && value >= INT32_MIN && value <= INT32_MAX) {
        for (int level = 1; level <= 5; ++level)
            values["PROT_" + std::to_string(level)] = std::to_string(value);
    } else {
        values[field.name] = std::to_string(value);
    }
    return values;
}

} // namespace

// Each field gets a value no other field has; each accessor answers its own field's value, so a
// field read into another's slot, or an accessor that answers another slot, shows.
TEST_F(RuleVariables, EveryFieldArrivesInItsOwnAccessor) {
    const std::vector<VarField> fields = VarFields();
    ASSERT_EQ(fields.size(), static_cast<size_t>(GlobalVariables::kVarCount));
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < fields.size(); ++i)
        values[fields[i].name] = std::to_string(DistinctValue(fields[i], i));
    values["ROD_COST"] = "G0001:R0002:Y0003:E0004:W0005";
    ASSERT_EQ(Read(values), "");
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(fields[i].get(*m_vars), DistinctValue(fields[i], i)) << fields[i].name;
    char cost[CCurrency::kTextSize];
    EXPECT_STREQ(m_vars->RodCost().ToString(cost), "G0001:R0002:Y0003:E0004:W0005");
}

// The edges of every field's range: the value just inside each edge loads and arrives, the value
// just outside is refused with its exact message. Beyond the 32-bit range a number does not read.
TEST_F(RuleVariables, EveryFieldRefusesJustOutsideItsRange) {
    const std::string table = Table();
    auto outside = [&](const VarField& field, int64_t value) -> std::string {
        const std::string name = field.name, text = std::to_string(value);
        if (value < INT32_MIN || value > INT32_MAX)
            return "DB: Error reading field '" + name + "' in table '" + table +
                   "' \n number does not fit a 32-bit integer";
        if (field.kind == VarKind::kPositivePercent && value < 0)
            return "DB Error: Field 'f'. Table '" + table + "'";
        if (field.kind != VarKind::kInt)
            return "DB: Invalid value '" + text + "' in field '" + name + "' in table '" + table +
                   "'\n    Query is '.T.'";
        char bounds[64];
        std::snprintf(bounds, sizeof bounds, "[%+d:%+d]", static_cast<int32_t>(field.min),
                      static_cast<int32_t>(field.max));
        return "DB: Value '" + text + "' from '" + name + "' is out of bound " + bounds + ". Table '" +
               table + "'";
    };
    for (const VarField& field : VarFields()) {
        SCOPED_TRACE(field.name);
        for (int64_t inside : {field.min, field.max}) {
            SCOPED_TRACE(inside);
            ASSERT_EQ(Read(WithValue(field, inside)), "");
            EXPECT_EQ(field.get(*m_vars), inside);
        }
        for (int64_t value : {field.min - 1, field.max + 1}) {
            SCOPED_TRACE(value);
            EXPECT_EQ(Read(WithValue(field, value)), outside(field, value));
        }
    }
}
