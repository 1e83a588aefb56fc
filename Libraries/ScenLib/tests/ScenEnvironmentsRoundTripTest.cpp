// One scenario through every environment: the scenario information and test records with lists,
// counts, blocks and texts come back with the same records and write the same bytes again; saving
// one scenario back to the tables leaves the other's rows alone.
#include "ScenRoundTripFixture.h"
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace scentest;

namespace {

class EnvironmentsRoundTrip : public ScenGlobalsTest {
protected:
    void SetUp() override {
        ScenGlobalsTest::SetUp();
        RegisterTestRecord();
        CreateTestTables(m_dir.Path());
    }
    std::unique_ptr<CNorvastScenarioMap> Scenario(int number) {
        auto map = std::make_unique<CNorvastScenarioMap>(ScenarioId(number));
        EXPECT_TRUE(map->InsertObject(MakeInfo(number, ("Scenario " + std::to_string(number)).c_str())));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(map->InsertObject(
                CTestRecord::Make(ObjectId(CTestRecord::kType, i, number), number * 5 + i)));
        return map;
    }
    kytest::TempDir m_dir;
};

} // namespace

class RecordsRoundTrip : public EnvironmentsRoundTrip,
                         public ::testing::WithParamInterface<ScenEnvironment> {};

TEST_P(RecordsRoundTrip, TheSameRecordsAndBytesComeBack) {
    auto s1 = Scenario(1);
    ExpectRoundTrip(
        *s1, GetParam(), ScenBytesSettle::kAtOnce,
        [](CNorvastScenarioMap& written, CNorvastScenarioMap& read) {
            EXPECT_EQ(ObjectRecords(read), ObjectRecords(written));
        },
        m_dir.Path());
}

INSTANTIATE_TEST_SUITE_P(Environments, RecordsRoundTrip, ::testing::ValuesIn(AllScenEnvironments()),
                         [](const auto& info) { return ScenEnvironmentName(info.param); });

// Two scenarios in one set of tables; one read, changed and saved back leaves the other's rows.
TEST_F(EnvironmentsRoundTrip, SavingOneScenarioLeavesTheOthersRows) {
    auto s1 = Scenario(1);
    auto s2 = Scenario(2);
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*s1, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*s2, m_dir.Path(), &errors)) << errors;
    const std::vector<std::string> infoFields = {"NO_SCEN",    "INFO_ID",    "NAME",
                                                 "BRIEFLONG1", "BRIEFLONG2", "PLAYER_1"};
    const auto s2Info = TableRows(m_dir / "SInfo.dbf", infoFields, "UPPER(NO_SCEN) = \"S002SC0000\"");
    ASSERT_EQ(s2Info.size(), 1u);
    CNorvastScenarioMap fromTables(ScenarioId(1));
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(fromTables), ObjectRecords(*s1));

    // Saved back to the tables with one record fewer: S001 shrinks, S002 stays.
    ASSERT_TRUE(fromTables.EraseObject(ObjectId(CTestRecord::kType, 1)));
    ASSERT_TRUE(SaveMapToTables(fromTables, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap again(ScenarioId(1));
    ASSERT_TRUE(LoadMapFromTables(again, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(again), ObjectRecords(fromTables));
    EXPECT_EQ(TableRows(m_dir / "SObjMap.dbf", {"OBJ_ID"}, "UPPER(NO_SCEN) = \"S001SC0000\"").size(), 3u);
    EXPECT_EQ(TableRows(m_dir / "SInfo.dbf", infoFields, "UPPER(NO_SCEN) = \"S002SC0000\""), s2Info);
    CNorvastScenarioMap other(ScenarioId(2));
    ASSERT_TRUE(LoadMapFromTables(other, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(other), ObjectRecords(*s2));
}
