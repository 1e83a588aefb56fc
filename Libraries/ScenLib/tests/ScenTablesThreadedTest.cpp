// The server thread saves a game to a file while the interface thread builds the catalog and loads
// another scenario from the tables: each gets its whole result.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CScenarioCatalog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace scentest;

class ScenTablesThreads : public ScenGlobalsTest {};

TEST_F(ScenTablesThreads, FileSaveBesideCatalogAndTableLoad) {
    RegisterTestRecord();
    kytest::TempDir dir;
    CreateTestTables(dir.Path());
    auto fill = [](CNorvastScenarioMap& map, int number) {
        EXPECT_TRUE(map.InsertObject(MakeInfo(number, ("Scenario " + std::to_string(number)).c_str())));
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(
                map.InsertObject(CTestRecord::Make(ObjectId(CTestRecord::kType, i, number), i + number)));
    };
    CNorvastScenarioMap s1(ScenarioId(1));
    CNorvastScenarioMap s2(ScenarioId(2));
    fill(s1, 1);
    fill(s2, 2);
    std::string errors;
    ASSERT_TRUE(SaveMapToTables(s2, dir.Path(), &errors)) << errors;
    const auto s1Records = ObjectRecords(s1);
    const auto s2Records = ObjectRecords(s2);

    bool saved = false;
    std::vector<std::string> fromFile;
    std::thread server([&] {
        std::string error;
        saved = SaveMap(s1, dir / "game.sg", &error);
        CNorvastScenarioMap read(ScenarioId(1));
        if (saved && LoadMap(read, dir / "game.sg", &error)) fromFile = ObjectRecords(read);
    });
    int32_t listed = 0;
    bool loaded = false;
    std::vector<std::string> fromTables;
    std::thread ui([&] {
        CScenarioCatalog catalog(dir.Path().c_str(), dir.Path().c_str(), nullptr);
        listed = catalog.GetCount();
        CNorvastScenarioMap read(ScenarioId(2));
        std::string error;
        loaded = LoadMapFromTables(read, dir.Path(), &error);
        if (loaded) fromTables = ObjectRecords(read);
    });
    server.join();
    ui.join();
    EXPECT_TRUE(saved);
    EXPECT_EQ(fromFile, s1Records);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(fromTables, s2Records);
    // The table scenario, and the game file when the catalog came after the save.
    EXPECT_GE(listed, 1);
    EXPECT_LE(listed, 2);
}
