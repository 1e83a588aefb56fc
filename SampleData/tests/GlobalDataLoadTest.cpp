// The staged loader of the global data on the sample data set, built by the test into a temporary
// game folder: the six steps, the broken variants of SampleData/Broken, the calls refused without
// running a step, and the rule variables.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/CUnitTypeTable.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "RuleRecordsFixture.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using ruletest::Tables;

// The sample game folder, built from the sources (optionally changed) or as a broken variant, and
// loaded through the process's holder.
class GlobalLoaderOnSample : public ruletest::SampleGameFixture {
protected:
    // Writes the sample set, changed by `change` first.
    template <class Change>
    void Build(Change&& change) {
        Tables tables = m_sources;
        change(tables);
        // The environment keeps tables open while it has users: let it go before rewriting them.
        m_env.reset();
        std::string error;
        ASSERT_TRUE(WriteSampleTables(tables, m_dir.Path(), nullptr, error)) << error;
        m_env.reset(CDBEnvironmentFactory());
    }
    void Build() {
        Build([](Tables&) {});
    }

    GlobalLoadResult Step() { return GlobalDataLoad(Globals().c_str(), m_env.get()); }
    // Loads step by step; the number of the last call and its result.
    GlobalLoadResult LoadAll(int& calls) {
        GlobalLoadResult result;
        for (calls = 1; calls <= 10; ++calls) {
            result = Step();
            if (result.code != 1) break;
        }
        return result;
    }
    // The canonical value of `field` in the row of `table` whose `keyField` is `key`.
    std::string SourceValue(const std::string& table, const std::string& keyField, const std::string& key,
                            const std::string& field) const {
        const CSampleTable& t = m_sources.at(table);
        int k = t.FieldIndex(keyField), f = t.FieldIndex(field);
        for (const CSampleTable::Row& row : t.rows)
            if (row[static_cast<size_t>(k)] == key) return row[static_cast<size_t>(f)];
        ADD_FAILURE() << key << " not in " << table;
        return "";
    }
    int32_t Var(const std::string& field) const {
        return std::atoi(SourceValue("Globals/GVars.dbf", "WEAPN_MSTR",
                                     m_sources.at("Globals/GVars.dbf").rows[0][0], field)
                             .c_str());
    }
};

// Every row of an enumeration's source is a constant of the loaded table with the row's value,
// and every built-in constant took its value from its row, whatever the row order.
template <class L>
void ExpectEnumFromSource(const CGlobalData& holder, const Tables& sources) {
    SCOPED_TRACE(L::kFileName);
    const CEnumConstantTable<L>* table = holder.GetEnumTable<L>();
    ASSERT_NE(table, nullptr);
    const CSampleTable& source = sources.at(std::string("Globals/") + L::kFileName);
    EXPECT_EQ(table->GetCount(), source.rows.size());
    for (const CSampleTable::Row& row : source.rows) {
        L constant = table->FindByText(row[1].c_str());
        EXPECT_TRUE(constant.IsResolved()) << row[1];
        EXPECT_EQ(constant.GetValue(), std::atoi(row[0].c_str())) << row[1];
    }
}

} // namespace

TEST_F(GlobalLoaderOnSample, SampleSetLoadsInSixSteps) {
    Build();
    for (int call = 1; call <= 5; ++call) {
        GlobalLoadResult result = Step();
        EXPECT_EQ(result.code, 1) << "call " << call << ": " << result.message.c_str();
        EXPECT_STREQ(result.message.c_str(), "");
        EXPECT_EQ(GlobalDataGet(), nullptr) << "call " << call;
    }
    GlobalLoadResult last = Step();
    EXPECT_EQ(last.code, 0) << last.message.c_str();
    EXPECT_STREQ(last.message.c_str(), "");
    CGlobalData* holder = GlobalDataGet();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder, GlobalDataHolder());

    GlobalLoadResult again = Step();
    EXPECT_EQ(again.code, -1);
    EXPECT_STREQ(again.message.c_str(), "Global already loaded");
    EXPECT_EQ(GlobalDataGet(), holder);
    // The complete set fills every one of the fifty slots.
    for (int slot = 0; slot < kGlobalSlotCount; ++slot)
        EXPECT_FALSE(holder->Tables().IsEmpty(slot)) << slot;
    EXPECT_NE(holder->GetNeutralCityInfo(), nullptr);

    // Texts, stored in the OEM code page, are held in the ANSI one.
    const CTextTable* texts = holder->GetTexts();
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->Size(), m_sources.at("Globals/TGlobal.dbf").rows.size());
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA0001")), "The Vessari Realm");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA000B")), "\xC9lan of the For\xEAt");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("x000ta000a")),
                 "Beasts, brigands and old powers that answer to no crown.");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA0013")), "");

    ExpectEnumFromSource<LAttackClass>(*holder, m_sources);
    ExpectEnumFromSource<LAttackSource>(*holder, m_sources);
    ExpectEnumFromSource<LAttackReach>(*holder, m_sources);
    ExpectEnumFromSource<LUnitBranch>(*holder, m_sources);
    ExpectEnumFromSource<LUnitCategory>(*holder, m_sources);
    ExpectEnumFromSource<LBuildingCategory>(*holder, m_sources);
    ExpectEnumFromSource<LGroundCategory>(*holder, m_sources);
    ExpectEnumFromSource<LDifficultyLevel>(*holder, m_sources);
    ExpectEnumFromSource<LItemCategory>(*holder, m_sources);
    ExpectEnumFromSource<LLordCategory>(*holder, m_sources);
    ExpectEnumFromSource<LModifierElement>(*holder, m_sources);
    ExpectEnumFromSource<LOrderCategory>(*holder, m_sources);
    ExpectEnumFromSource<LRaceCategory>(*holder, m_sources);
    ExpectEnumFromSource<LSubRaceCategory>(*holder, m_sources);
    ExpectEnumFromSource<LResourceType>(*holder, m_sources);
    ExpectEnumFromSource<LSiteCategory>(*holder, m_sources);
    ExpectEnumFromSource<LSpellCategory>(*holder, m_sources);
    ExpectEnumFromSource<LTerrainCategory>(*holder, m_sources);
    ExpectEnumFromSource<LLeaderAbility>(*holder, m_sources);
    ExpectEnumFromSource<LLeaderCategory>(*holder, m_sources);
    ExpectEnumFromSource<LAiSpellCategory>(*holder, m_sources);
    ExpectEnumFromSource<LModifGroup>(*holder, m_sources);
    ExpectEnumFromSource<LAttitudesCategory>(*holder, m_sources);
    ExpectEnumFromSource<LAiMsgCategory>(*holder, m_sources);
    ExpectEnumFromSource<LNobleActionCat>(*holder, m_sources);
    ExpectEnumFromSource<LImmuneCat>(*holder, m_sources);
    ExpectEnumFromSource<LFortCategory>(*holder, m_sources);
    ExpectEnumFromSource<LEventCondCategory>(*holder, m_sources);
    ExpectEnumFromSource<LEventEffectCategory>(*holder, m_sources);
    ExpectEnumFromSource<LLandmarkCategory>(*holder, m_sources);
    ExpectEnumFromSource<LDeathAnimCategory>(*holder, m_sources);
    // The typed accessors hand out the tables of the same slots.
    EXPECT_EQ(holder->GetAttackClassTable(), holder->GetEnumTable<LAttackClass>());
    EXPECT_EQ(holder->GetGroundCategoryTable(), holder->GetEnumTable<LGroundCategory>());
    EXPECT_EQ(holder->GetDeathAnimCategoryTable(), holder->GetEnumTable<LDeathAnimCategory>());
    EXPECT_EQ(LGroundCategory::L_MOUNTAIN.GetValue(),
              std::atoi(SourceValue("Globals/LGround.dbf", "TEXT", "L_MOUNTAIN", "ID").c_str()));

    for (int slot = kSlotTexts; slot <= kSlotLastEnum; ++slot)
        EXPECT_FALSE(holder->Tables().IsEmpty(slot)) << slot;
    const GlobalVariables* vars = holder->GetGlobalVariables();
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->TalismanCharges(), Var("TALIS_CHRG"));
}

// One table-driven case per file of SampleData/Broken: the call that fails, its result and its
// exact message. A failed load stays failed. The unchanged set is written once; each variant's
// folder is a copy of it with the tables the variant changes written again.
TEST_F(GlobalLoaderOnSample, EveryBrokenVariantFailsWithItsMessage) {
    std::vector<std::string> names = ListSampleVariants(SampleDataSourceDir());
    ASSERT_FALSE(names.empty());
    std::string error;
    ASSERT_TRUE(WriteSampleTables(m_sources, m_dir.Path(), nullptr, error)) << error;
    bool anyChecked = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CSampleVariant variant;
        ASSERT_TRUE(LoadSampleVariant(SampleDataSourceDir(), name, variant, error)) << error;
        if (variant.loader != "globals") continue;
        anyChecked = true;
        Tables changed = m_sources;
        ASSERT_TRUE(variant.Apply(changed, error)) << error;
        kytest::TempDir dir;
        std::filesystem::copy(m_dir.Path(), dir.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        for (const auto& [path, table] : m_sources) {
            auto it = changed.find(path);
            if (it == changed.end()) {
                std::filesystem::remove(dir / path);
            } else if (it->second != table) {
                ASSERT_TRUE(it->second.WriteDbf(dir / path, error)) << error;
            }
        }
        for (const auto& [path, table] : changed) {
            if (!m_sources.count(path)) {
                ASSERT_TRUE(table.WriteDbf(dir / path, error)) << error;
            }
        }

        GlobalDataResetForTests();
        m_env.reset(CDBEnvironmentFactory());
        std::string globals = dir / "Globals";
        GlobalLoadResult result;
        int call = 0;
        for (call = 1; call <= 6; ++call) {
            result = GlobalDataLoad(globals.c_str(), m_env.get());
            if (result.code != 1) break;
        }
        EXPECT_EQ(call, variant.step);
        EXPECT_EQ(result.code, variant.result);
        EXPECT_EQ(std::string(result.message.c_str()), variant.ExpectedMessage(globals));
        EXPECT_EQ(GlobalDataGet(), nullptr);
        GlobalLoadResult after = GlobalDataLoad(globals.c_str(), m_env.get());
        EXPECT_EQ(after.code, -1);
        EXPECT_STREQ(after.message.c_str(), result.message.c_str());
        m_env.reset();
    }
    EXPECT_TRUE(anyChecked);
}

TEST_F(GlobalLoaderOnSample, RefusedCallsRunNoStep) {
    Build();
    struct Case {
        const char* folder;
        bool withEnv;
    };
    const std::string globals = Globals();
    for (const Case& c : {Case{nullptr, true}, Case{globals.c_str(), false}, Case{nullptr, false}}) {
        GlobalLoadResult result = GlobalDataLoad(c.folder, c.withEnv ? m_env.get() : nullptr);
        EXPECT_EQ(result.code, -1);
        EXPECT_STREQ(result.message.c_str(), "Invalid parm");
    }
    // The step counter did not move: the next call runs the first step.
    GlobalLoadResult first = Step();
    EXPECT_EQ(first.code, 1) << first.message.c_str();
    EXPECT_NE(GlobalDataHolder()->GetTexts(), nullptr);
    EXPECT_EQ(GlobalDataHolder()->GetAttackClassTable(), nullptr);

    // Without a holder nothing runs either.
    GlobalDataRelease();
    EXPECT_EQ(GlobalDataHolder(), nullptr);
    EXPECT_EQ(GlobalDataGet(), nullptr);
    GlobalLoadResult none = Step();
    EXPECT_EQ(none.code, -1);
    EXPECT_STREQ(none.message.c_str(), "Invalid global pointer");
    GlobalDataAddRef();
    ASSERT_NE(GlobalDataHolder(), nullptr);
}

// A failing step keeps the tables it built before the failure, in the order the step builds them,
// and leaves every later slot empty.
TEST_F(GlobalLoaderOnSample, TablesBuiltBeforeAFailureStayInTheirSlots) {
    struct Case {
        const char* what;
        const char* variant;                 // a file of SampleData/Broken, or empty
        std::function<void(Tables&)> change; // applied after the variant, when given
        int call;                            // the call that fails
        std::string message;                 // with %GLOBALS% for the Globals folder
        std::set<int> filled;                // the slots that hold a table afterwards
    };
    auto range = [](int first, int last, std::set<int> more = {}) {
        for (int slot = first; slot <= last; ++slot)
            more.insert(slot);
        return more;
    };
    const Case cases[] = {
        {"second enumeration missing", "latts-missing", nullptr, 2,
         "DB: Error opening '%GLOBALS%/LAttS.dbf': file not found", range(0, 1)},
        {"fourth enumeration incomplete", "",
         [](Tables& t) {
             CSampleTable& branches = t.at("Globals/LUnitB.dbf");
             CSampleTable::Row* row = ruletest::FindRow(branches, "TEXT", "L_SIDESHOW");
             ASSERT_NE(row, nullptr);
             branches.rows.erase(branches.rows.begin() + (row - branches.rows.data()));
         },
         2, "DB: Missing 'L_SIDESHOW' from 'LUnitB.dbf'", range(0, 3)},
        // Buildings, units, modifiers, attacks, landmarks and items come before the races.
        {"duplicate race", "races-duplicate-id", nullptr, 3,
         "DB: Error duplicate record. id 'G000RR0001', table '%GLOBALS%/Grace.dbf'",
         range(0, 32, {37, 38, 39, 40, 41})},
        // The tile variations come before the rule variables, the unit generator after them.
        {"rule variables missing", "gvars-missing", nullptr, 5,
         "DB: Error opening '%GLOBALS%/GVars.dbf': file not found", range(0, 47)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tables tables = m_sources;
        std::string error;
        if (*c.variant) {
            CSampleVariant variant;
            ASSERT_TRUE(LoadSampleVariant(SampleDataSourceDir(), c.variant, variant, error)) << error;
            ASSERT_TRUE(variant.Apply(tables, error)) << error;
        }
        if (c.change) c.change(tables);
        kytest::TempDir dir;
        ASSERT_TRUE(WriteSampleTables(tables, dir.Path(), nullptr, error)) << error;
        GlobalDataResetForTests();
        m_env.reset(CDBEnvironmentFactory());
        const std::string globals = dir / "Globals";

        GlobalLoadResult result;
        int call = 0;
        for (call = 1; call <= 6; ++call) {
            result = GlobalDataLoad(globals.c_str(), m_env.get());
            if (result.code != 1) break;
        }
        EXPECT_EQ(call, c.call);
        EXPECT_EQ(result.code, -1);
        std::string expected = c.message;
        if (size_t at = expected.find("%GLOBALS%"); at != std::string::npos) expected.replace(at, 9, globals);
        EXPECT_EQ(std::string(result.message.c_str()), expected);

        const CGlobalData* holder = GlobalDataHolder();
        ASSERT_NE(holder, nullptr);
        EXPECT_FALSE(holder->IsLoaded());
        EXPECT_EQ(GlobalDataGet(), nullptr);
        for (int slot = 0; slot < kGlobalSlotCount; ++slot)
            EXPECT_EQ(holder->Tables().IsEmpty(slot), !c.filled.count(slot)) << "slot " << slot;
        m_env.reset();
    }
}

namespace {

void ThrowEngineError(CGlobalDataTables&, const char*, IDBenvironment*, CGlobalData&) {
    throw os_length_error("length error");
}
void ThrowStandardError(CGlobalDataTables&, const char*, IDBenvironment*, CGlobalData&) {
    throw std::runtime_error("out of something");
}
void ThrowAnything(CGlobalDataTables&, const char*, IDBenvironment*, CGlobalData&) {
    throw 42;
}
void ThrowEmptyEngineError(CGlobalDataTables&, const char*, IDBenvironment*, CGlobalData&) {
    throw os_exception();
}

} // namespace

// A step that fails with any other exception fails the load with a message instead of letting the
// exception leave the loader.
TEST_F(GlobalLoaderOnSample, OtherExceptionsOfAStepFailTheLoad) {
    Build();
    struct Case {
        GlobalStepFunction step;
        const char* message;
    };
    const Case cases[] = {
        {ThrowEngineError, "length error"},
        {ThrowStandardError, "out of something"},
        {ThrowAnything, "DB: Unknown error"},
        {ThrowEmptyEngineError, "DB: Unknown error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GlobalDataResetForTests();
        GlobalStepFunction original = GlobalDataReplaceStepForTests(2, c.step);
        ASSERT_NE(original, nullptr);
        GlobalLoadResult results[3] = {Step(), Step(), Step()};
        GlobalDataReplaceStepForTests(2, original);
        EXPECT_EQ(results[0].code, 1);
        EXPECT_EQ(results[1].code, 1);
        EXPECT_EQ(results[2].code, -1);
        EXPECT_STREQ(results[2].message.c_str(), c.message);
        EXPECT_EQ(GlobalDataGet(), nullptr);
    }
    EXPECT_EQ(GlobalDataReplaceStepForTests(6, ThrowAnything), nullptr);
}

// The rule variables, read straight from a changed sample "GVars.dbf".
class RuleVariables : public GlobalLoaderOnSample {
protected:
    // Builds the set with GVars fields set to the given values and reads the variables; the
    // message of the failure, or empty.
    std::string Read(const std::map<std::string, std::string>& values) {
        Build([&](Tables& tables) {
            CSampleTable& vars = tables.at("Globals/GVars.dbf");
            for (const auto& [field, value] : values) {
                int index = vars.FieldIndex(field);
                ASSERT_GE(index, 0) << field;
                vars.rows[0][static_cast<size_t>(index)] = value;
            }
        });
        try {
            m_vars = std::make_unique<GlobalVariables>(Globals().c_str(), m_env.get());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }
    std::string Table() const { return Globals() + "/GVars.dbf"; }

    std::unique_ptr<GlobalVariables> m_vars;
};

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
    LDifficultyLevelTable levels(Globals().c_str(), m_env.get());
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

// The sample unit types and attacks: every row loaded, every unit category, unit branch and attack
// class present, every unit's attacks found, and upgrade chains of soldiers and leaders.
TEST_F(GlobalLoaderOnSample, SampleUnitTypesAndAttacks) {
    Build();
    int calls = 0;
    GlobalLoadResult result = LoadAll(calls);
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    CGlobalData* holder = GlobalDataGet();
    const CUnitTypeTable* units = holder->GetUnits();
    const CAttackTable* attacks = holder->GetAttacks();
    ASSERT_NE(units, nullptr);
    ASSERT_NE(attacks, nullptr);
    EXPECT_EQ(static_cast<size_t>(units->GetCount()), m_sources.at("Globals/GUnits.dbf").rows.size());
    EXPECT_EQ(attacks->Size(), m_sources.at("Globals/GAttacks.dbf").rows.size());

    std::set<int32_t> categories, branches, classes;
    bool soldierChain = false, leaderChain = false;
    units->ForEach([&](const CNorvastID& id, INorObject* record) {
        IUsUnit* unit = static_cast<IUsUnit*>(record);
        const IUsSoldier* soldier = QueryIUsSoldier(unit);
        ASSERT_NE(soldier, nullptr) << id.ToString().c_str();
        categories.insert(unit->GetCategory().GetValue());
        branches.insert(soldier->GetBranch().GetValue());
        EXPECT_NE(soldier->GetAttack(), nullptr) << id.ToString().c_str();
        if (soldier->GetLevel() > 1 && CastToIUsRacialSoldier(unit)) soldierChain = true;
        if (soldier->GetLevel() > 2 && CastToIUsLeader(unit)) leaderChain = true;
    });
    attacks->ForEach([&](const CNorvastID&, INorObject* record) {
        classes.insert(static_cast<IAttack*>(record)->GetAttackClass().GetValue());
    });
    EXPECT_EQ(categories.size(), static_cast<size_t>(LUnitCategory::kBuiltInCount));
    EXPECT_EQ(branches.size(), static_cast<size_t>(LUnitBranch::kBuiltInCount));
    EXPECT_EQ(classes.size(), static_cast<size_t>(LAttackClass::kBuiltInCount));
    EXPECT_TRUE(soldierChain);
    EXPECT_TRUE(leaderChain);
}
