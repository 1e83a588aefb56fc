// One scenario through every environment: the scenario information and test records with lists,
// counts, blocks and texts come back with the same records from the tables, from a message, and
// from a file written from what the tables gave; saving one scenario back leaves the other's rows
// alone.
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

TEST_F(EnvironmentsRoundTrip, SameRecordsFromTablesMessagesAndFiles) {
    auto s1 = Scenario(1);
    auto s2 = Scenario(2);
    const auto records = ObjectRecords(*s1);
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(*s1, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*s2, m_dir.Path(), &errors)) << errors;
    const std::vector<std::string> infoFields = {"NO_SCEN",    "INFO_ID",    "NAME",
                                                 "BRIEFLONG1", "BRIEFLONG2", "PLAYER_1"};
    const auto s2Info = TableRows(m_dir / "SInfo.dbf", infoFields, "UPPER(NO_SCEN) = \"S002SC0000\"");
    ASSERT_EQ(s2Info.size(), 1u);

    CNorvastScenarioMap fromTables(ScenarioId(1));
    ASSERT_TRUE(LoadMapFromTables(fromTables, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(fromTables), records);

    const std::unique_ptr<CNorvastScenarioMap> fromMessage = ThroughMessage(fromTables);
    ASSERT_TRUE(fromMessage);
    EXPECT_EQ(ObjectRecords(*fromMessage), records);

    const std::string file = m_dir / "s1.sg";
    ASSERT_TRUE(SaveMap(fromTables, file, &errors)) << errors;
    CNorvastScenarioMap fromFile(ScenarioId(1));
    ASSERT_TRUE(LoadMap(fromFile, file, &errors)) << errors;
    EXPECT_EQ(ObjectRecords(fromFile), records);

    // Saved back to the tables with one record fewer: S001 shrinks, S002 stays.
    ASSERT_TRUE(fromFile.EraseObject(ObjectId(CTestRecord::kType, 1)));
    ASSERT_TRUE(SaveMapToTables(fromFile, m_dir.Path(), &errors)) << errors;
    CNorvastScenarioMap again(ScenarioId(1));
    ASSERT_TRUE(LoadMapFromTables(again, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(again), ObjectRecords(fromFile));
    EXPECT_EQ(TableRows(m_dir / "SObjMap.dbf", {"OBJ_ID"}, "UPPER(NO_SCEN) = \"S001SC0000\"").size(), 3u);
    EXPECT_EQ(TableRows(m_dir / "SInfo.dbf", infoFields, "UPPER(NO_SCEN) = \"S002SC0000\""), s2Info);
    CNorvastScenarioMap other(ScenarioId(2));
    ASSERT_TRUE(LoadMapFromTables(other, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(ObjectRecords(other), ObjectRecords(*s2));
}
