// The scenario catalog: entries from the scenario files' summary blocks and from the tables'
// scenario information, what is left out (a damaged header, a race count the block cannot hold,
// every table scenario when one fails), the validator, the orders and the look-ups.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CScenarioCatalog.h"
#include "PlatformDbf/KyDbfTable.h"
#include "ScenLib/SaveSummary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using namespace scentest;

namespace {

class ScenarioCatalogTest : public ScenGlobalsTest {
protected:
    // A scenario file of scenario `number` holding its information, with the summary block made
    // from it (its first player of `firstRace`) and then changed by `edit`.
    void WriteFile(const char* name, int number, const char* title,
                   const std::function<void(SaveSummary&)>& edit = nullptr) {
        CNorvastScenarioMap map(ScenarioId(number));
        CScenarioInfo* info = MakeInfo(number, title);
        ASSERT_TRUE(map.InsertObject(info));
        SaveSummary block;
        SaveSummaryPlayer player;
        player.name = "First";
        player.race = LRaceCategory::L_UNDEAD.GetValue();
        FillSaveSummary(block, *info, KyVector<SaveSummaryPlayer>{player}, 0);
        if (edit) edit(block);
        std::string errors;
        ASSERT_TRUE(SaveMap(map, m_files / name, &errors, &block)) << errors;
    }
    // Scenarios of the given numbers in the tables, each with its information only.
    void WriteTables(const std::vector<int>& numbers) {
        CreateTestTables(m_tables.Path());
        for (int number : numbers) {
            CNorvastScenarioMap map(ScenarioId(number));
            ASSERT_TRUE(map.InsertObject(MakeInfo(number, ("Table " + std::to_string(number)).c_str())));
            std::string errors;
            ASSERT_TRUE(SaveMapToTables(map, m_tables.Path(), &errors)) << errors;
        }
    }
    std::vector<std::string> Names(const CScenarioCatalog& catalog) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < catalog.GetCount(); ++i)
            names.push_back(catalog.GetEntry(i)->name.c_str());
        return names;
    }

    kytest::TempDir m_files;
    kytest::TempDir m_tables;
};

// Keeps what its test keeps and remembers what it saw.
class RecordingValidator : public ICatalogValidate {
public:
    explicit RecordingValidator(std::function<bool(const CScenarioCatalogEntry&)> keep)
        : m_keep(std::move(keep)) {}
    bool Validate(const CScenarioCatalogEntry& entry) override {
        seen.push_back(entry.name.c_str());
        return m_keep(entry);
    }
    std::vector<std::string> seen;

private:
    std::function<bool(const CScenarioCatalogEntry&)> m_keep;
};

} // namespace

TEST_F(ScenarioCatalogTest, NoFoldersNoEntries) {
    for (const char* folder : {static_cast<const char*>(nullptr), "", "/nonexistent/folder"}) {
        CScenarioCatalog catalog(folder, folder, nullptr);
        EXPECT_TRUE(catalog.IsBuilt());
        EXPECT_EQ(catalog.GetCount(), 0);
        EXPECT_EQ(catalog.GetHighestNumber(), 0);
        EXPECT_EQ(catalog.GetEntry(0), nullptr);
        EXPECT_EQ(catalog.FindIndexById(ScenarioId()), 0);
    }
}

TEST_F(ScenarioCatalogTest, FilesInAnyLetterCaseSortedByPath) {
    WriteFile("b.sg", 4, "Bravo");
    WriteFile("A.SG", 3, "Alpha");
    WriteFile("d.txt", 5, "Not a scenario file");
    WriteFile("f.Sg", 6, "Foxtrot", [](SaveSummary& b) {
        b.SetInt(SaveSummary::kRaceCount, 0);
        b.SetInt(SaveSummary::kGameDifficulty, 77); // no such difficulty
    });
    WriteFile("e.sg", 7, "Echo", [](SaveSummary& b) { b.SetInt(SaveSummary::kRaceCount, 14); });
    WriteFile("c.sg", 8, "Charlie");
    std::vector<uint8_t> damaged = kytest::ReadBytes(m_files / "c.sg");
    damaged[0] = 'X';
    kytest::WriteBytes(m_files / "c.sg", damaged);
    std::filesystem::create_directory(m_files / "g.sg");

    CScenarioCatalog catalog(nullptr, m_files.Path().c_str(), nullptr);
    ASSERT_EQ(Names(catalog), (std::vector<std::string>{"Alpha", "Bravo", "Foxtrot"}));
    EXPECT_EQ(catalog.GetHighestNumber(), 0); // files do not count
    const CScenarioCatalogEntry& a = *catalog.GetEntry(0);
    EXPECT_EQ(a.path, (m_files / "A.SG").c_str());
    EXPECT_EQ(a.scenarioId, ScenarioId(3));
    EXPECT_EQ(a.description, "About Alpha");
    EXPECT_EQ(a.creator, "Tester");
    EXPECT_EQ(a.sourceFlag, 1);
    EXPECT_EQ(a.mapSize, 72);
    EXPECT_EQ(a.difficulty, LDifficultyLevel::L_VERY_HARD);
    EXPECT_TRUE(a.difficulty.IsResolved());
    EXPECT_EQ(a.currentTurn, TurnValue(9));
    EXPECT_EQ(a.campaign, CNorvastID());
    ASSERT_EQ(a.races.size(), 3u);
    EXPECT_EQ(a.races[0], LRaceCategory::L_UNDEAD);
    EXPECT_EQ(a.races[2], LRaceCategory::L_NEUTRAL);
    EXPECT_EQ(a.race, LRaceCategory::L_UNDEAD);
    EXPECT_EQ(a.suggestedLevel, 4);
    const CScenarioCatalogEntry& f = *catalog.GetEntry(2);
    EXPECT_TRUE(f.races.empty());
    EXPECT_EQ(f.difficulty.GetValue(), -1);

    EXPECT_EQ(catalog.FindIndexByPath((m_files / "b.sg").c_str()), 1);
    EXPECT_EQ(catalog.FindIndexByPath((m_files / "B.SG").c_str()), 0); // exact paths only
    EXPECT_EQ(catalog.FindIndexById(ScenarioId(6)), 2);
    EXPECT_EQ(catalog.FindIndexById(ScenarioId(99)), 0);
    EXPECT_EQ(catalog.GetEntry(-1), nullptr);
    EXPECT_EQ(catalog.GetEntry(3), nullptr);
}

TEST_F(ScenarioCatalogTest, TablesWithTheValidatorAndTheHighestNumber) {
    WriteTables({3, 7});
    RecordingValidator refuse7([](const CScenarioCatalogEntry& e) { return e.scenarioId != ScenarioId(7); });
    CScenarioCatalog catalog(m_tables.Path().c_str(), nullptr, &refuse7);
    EXPECT_EQ(refuse7.seen, (std::vector<std::string>{"Table 3", "Table 7"}));
    ASSERT_EQ(Names(catalog), (std::vector<std::string>{"Table 3"}));
    EXPECT_EQ(catalog.GetHighestNumber(), 7);
    const CScenarioCatalogEntry& e = *catalog.GetEntry(0);
    EXPECT_EQ(e.path, "");
    EXPECT_EQ(e.scenarioId, ScenarioId(3));
    EXPECT_EQ(e.description, "About Table 3");
    EXPECT_EQ(e.sourceFlag, 1);
    EXPECT_EQ(e.difficulty, LDifficultyLevel::L_HARD); // the scenario's own difficulty
    EXPECT_EQ(e.currentTurn, TurnValue(9));
    ASSERT_EQ(e.races.size(), 3u);
    EXPECT_EQ(e.race, LRaceCategory::L_UNDEAD);
    EXPECT_EQ(e.suggestedLevel, 4);

    // Both folders, the caller's order.
    WriteFile("x.sg", 9, "Table 5");
    CScenarioCatalog both(
        m_tables.Path().c_str(), m_files.Path().c_str(), nullptr,
        [](const CScenarioCatalogEntry& a, const CScenarioCatalogEntry& b) { return b.name < a.name; });
    EXPECT_EQ(Names(both), (std::vector<std::string>{"Table 7", "Table 5", "Table 3"}));
    EXPECT_EQ(both.FindIndexByPath((m_files / "x.sg").c_str()), 1);
}

// One scenario of the tables that does not stream leaves every scenario of the tables out; the
// files are still listed.
TEST_F(ScenarioCatalogTest, OneBrokenTableScenarioHidesTheTables) {
    WriteTables({3, 7});
    WriteFile("a.sg", 2, "File");
    ky::DbfTable info;
    ASSERT_TRUE(info.Open(m_tables / "SInfo.dbf", "UPPER(NO_SCEN) = \"S007SC0000\""));
    ASSERT_TRUE(info.SetInteger("MAP_SIZE", 50));
    ASSERT_TRUE(info.Close());
    CScenarioCatalog catalog(m_tables.Path().c_str(), m_files.Path().c_str(), nullptr);
    EXPECT_EQ(Names(catalog), (std::vector<std::string>{"File"}));
    EXPECT_EQ(catalog.GetHighestNumber(), 0);
}
