// The staged loader of the global data on the sample data set, built by the test into a temporary
// game folder: the six steps, the broken variants of SampleData/Broken, the calls refused without
// running a step, and what the whole sample set holds.
#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDataLoader.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/LEnumerations.h"
#include "GlobalData/CUnitTypeTable.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

namespace {

using kytest::TestWorld;

// The sample game folder, loaded through the process's holder.
class GlobalLoaderOnSample : public ::testing::Test {
protected:
    GlobalLoadResult Step() { return GlobalDataLoad(m_world.Globals().c_str(), m_world.Env()); }
    // Loads step by step; the number of the last call and its result.
    GlobalLoadResult LoadAll(int& calls) {
        m_world.Write();
        GlobalDataResetForTests();
        GlobalLoadResult result;
        for (calls = 1; calls <= 10; ++calls) {
            result = Step();
            if (result.code != 1) break;
        }
        return result;
    }
    int32_t Var(const std::string& field) const {
        return std::atoi(m_world.Table("GVars.dbf")
                             .rows[0][static_cast<size_t>(m_world.Table("GVars.dbf").FieldIndex(field))]
                             .c_str());
    }
    const CSampleTable& Source(const std::string& file) const { return m_world.Table(file); }

    TestWorld m_world;
};

// Every row of an enumeration's source is a constant of the loaded table with the row's value,
// and every built-in constant took its value from its row, whatever the row order.
template <class L>
void ExpectEnumFromSource(const CGlobalData& holder, const TestWorld& world) {
    SCOPED_TRACE(L::kFileName);
    const CEnumConstantTable<L>* table = holder.GetEnumTable<L>();
    ASSERT_NE(table, nullptr);
    const CSampleTable& source = world.Table(L::kFileName);
    EXPECT_EQ(table->GetCount(), source.rows.size());
    for (const CSampleTable::Row& row : source.rows) {
        L constant = table->FindByText(row[1].c_str());
        EXPECT_TRUE(constant.IsResolved()) << row[1];
        EXPECT_EQ(constant.GetValue(), std::atoi(row[0].c_str())) << row[1];
    }
}

} // namespace

TEST_F(GlobalLoaderOnSample, SampleSetLoadsInSixSteps) {
    m_world.Write();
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
    EXPECT_EQ(texts->Size(), Source("TGlobal.dbf").rows.size());
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA0001")), "The Vessari Realm");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA000B")), "\xC9lan of the For\xEAt");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("x000ta000a")),
                 "Beasts, brigands and old powers that answer to no crown.");
    EXPECT_STREQ(texts->GetText(CNorvastID::FromString("X000TA0013")), "");

    ExpectEnumFromSource<LAttackClass>(*holder, m_world);
    ExpectEnumFromSource<LAttackSource>(*holder, m_world);
    ExpectEnumFromSource<LAttackReach>(*holder, m_world);
    ExpectEnumFromSource<LUnitBranch>(*holder, m_world);
    ExpectEnumFromSource<LUnitCategory>(*holder, m_world);
    ExpectEnumFromSource<LBuildingCategory>(*holder, m_world);
    ExpectEnumFromSource<LGroundCategory>(*holder, m_world);
    ExpectEnumFromSource<LDifficultyLevel>(*holder, m_world);
    ExpectEnumFromSource<LItemCategory>(*holder, m_world);
    ExpectEnumFromSource<LLordCategory>(*holder, m_world);
    ExpectEnumFromSource<LModifierElement>(*holder, m_world);
    ExpectEnumFromSource<LOrderCategory>(*holder, m_world);
    ExpectEnumFromSource<LRaceCategory>(*holder, m_world);
    ExpectEnumFromSource<LSubRaceCategory>(*holder, m_world);
    ExpectEnumFromSource<LResourceType>(*holder, m_world);
    ExpectEnumFromSource<LSiteCategory>(*holder, m_world);
    ExpectEnumFromSource<LSpellCategory>(*holder, m_world);
    ExpectEnumFromSource<LTerrainCategory>(*holder, m_world);
    ExpectEnumFromSource<LLeaderAbility>(*holder, m_world);
    ExpectEnumFromSource<LLeaderCategory>(*holder, m_world);
    ExpectEnumFromSource<LAiSpellCategory>(*holder, m_world);
    ExpectEnumFromSource<LModifGroup>(*holder, m_world);
    ExpectEnumFromSource<LAttitudesCategory>(*holder, m_world);
    ExpectEnumFromSource<LAiMsgCategory>(*holder, m_world);
    ExpectEnumFromSource<LNobleActionCat>(*holder, m_world);
    ExpectEnumFromSource<LImmuneCat>(*holder, m_world);
    ExpectEnumFromSource<LFortCategory>(*holder, m_world);
    ExpectEnumFromSource<LEventCondCategory>(*holder, m_world);
    ExpectEnumFromSource<LEventEffectCategory>(*holder, m_world);
    ExpectEnumFromSource<LLandmarkCategory>(*holder, m_world);
    ExpectEnumFromSource<LDeathAnimCategory>(*holder, m_world);
    // The typed accessors hand out the tables of the same slots.
    EXPECT_EQ(holder->GetAttackClassTable(), holder->GetEnumTable<LAttackClass>());
    EXPECT_EQ(holder->GetGroundCategoryTable(), holder->GetEnumTable<LGroundCategory>());
    EXPECT_EQ(holder->GetDeathAnimCategoryTable(), holder->GetEnumTable<LDeathAnimCategory>());
    EXPECT_EQ(LGroundCategory::L_MOUNTAIN.GetValue(),
              std::atoi(m_world.Value("LGround.dbf", "TEXT", "L_MOUNTAIN", "ID").c_str()));

    for (int slot = kSlotTexts; slot <= kSlotLastEnum; ++slot)
        EXPECT_FALSE(holder->Tables().IsEmpty(slot)) << slot;
    const GlobalVariables* vars = holder->GetGlobalVariables();
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->TalismanCharges(), Var("TALIS_CHRG"));
}

// One table-driven case per file of SampleData/Broken: the call that fails, its result and its
// exact message. A failed load stays failed. Each variant is the valid set with its changes; only
// the tables that differ from the previous case are written again.
TEST_F(GlobalLoaderOnSample, EveryBrokenVariantFailsWithItsMessage) {
    std::vector<std::string> names = ListSampleVariants(SampleDataSourceDir());
    ASSERT_FALSE(names.empty());
    bool anyChecked = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        m_world.Reset();
        CSampleVariant variant = m_world.ApplyVariant(name);
        if (variant.loader != "globals") continue;
        anyChecked = true;
        int call = 0;
        GlobalLoadResult result = LoadAll(call);
        EXPECT_EQ(call, variant.step);
        EXPECT_EQ(result.code, variant.result);
        EXPECT_EQ(std::string(result.message.c_str()), variant.ExpectedMessage(m_world.Globals()));
        EXPECT_EQ(GlobalDataGet(), nullptr);
        GlobalLoadResult after = Step();
        EXPECT_EQ(after.code, -1);
        EXPECT_STREQ(after.message.c_str(), result.message.c_str());
    }
    EXPECT_TRUE(anyChecked);
}

TEST_F(GlobalLoaderOnSample, RefusedCallsRunNoStep) {
    m_world.Write();
    struct Case {
        const char* folder;
        bool withEnv;
    };
    const std::string globals = m_world.Globals();
    for (const Case& c : {Case{nullptr, true}, Case{globals.c_str(), false}, Case{nullptr, false}}) {
        GlobalLoadResult result = GlobalDataLoad(c.folder, c.withEnv ? m_world.Env() : nullptr);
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
        const char* variant;                    // a file of SampleData/Broken, or empty
        std::function<void(TestWorld&)> change; // applied after the variant, when given
        int call;                               // the call that fails
        std::string message;                    // with %GLOBALS% for the Globals folder
        std::set<int> filled;                   // the slots that hold a table afterwards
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
         [](TestWorld& world) {
             world.Remove("LUnitB.dbf", {{"TEXT", "L_SIDESHOW"}});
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
        m_world.Reset();
        if (*c.variant) m_world.ApplyVariant(c.variant);
        if (c.change) c.change(m_world);
        int call = 0;
        GlobalLoadResult result = LoadAll(call);
        EXPECT_EQ(call, c.call);
        EXPECT_EQ(result.code, -1);
        std::string expected = c.message;
        if (size_t at = expected.find("%GLOBALS%"); at != std::string::npos)
            expected.replace(at, 9, m_world.Globals());
        EXPECT_EQ(std::string(result.message.c_str()), expected);

        const CGlobalData* holder = GlobalDataHolder();
        ASSERT_NE(holder, nullptr);
        EXPECT_FALSE(holder->IsLoaded());
        EXPECT_EQ(GlobalDataGet(), nullptr);
        for (int slot = 0; slot < kGlobalSlotCount; ++slot)
            EXPECT_EQ(holder->Tables().IsEmpty(slot), !c.filled.count(slot)) << "slot " << slot;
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
    m_world.Write();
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

// The sample unit types and attacks: every row loaded, every unit category, unit branch and attack
// class present, every unit's attacks found, and upgrade chains of soldiers and leaders.
TEST_F(GlobalLoaderOnSample, SampleUnitTypesAndAttacks) {
    int calls = 0;
    GlobalLoadResult result = LoadAll(calls);
    ASSERT_EQ(result.code, 0) << result.message.c_str();
    CGlobalData* holder = GlobalDataGet();
    const CUnitTypeTable* units = holder->GetUnits();
    const CAttackTable* attacks = holder->GetAttacks();
    ASSERT_NE(units, nullptr);
    ASSERT_NE(attacks, nullptr);
    EXPECT_EQ(static_cast<size_t>(units->GetCount()), Source("GUnits.dbf").rows.size());
    EXPECT_EQ(attacks->Size(), Source("GAttacks.dbf").rows.size());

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
