// The sample scenarios in the scenario tables of the game folder (Scens) and in a message: an
// outside dBASE reader finds every row the objects stream, with the schema's types and widths; the
// round trips between tables, file and message keep every object record (the quest log, which the
// tables do not carry, aside); and the catalog lists the tables' scenarios beside the sample file.
// The broken variants of the tables and of the message run in LoadMessageTableTest.
#include "GlobalData/CGlobalData.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "SampleTablesFixture.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/CScenarioCatalog.h"
#include "ScenLib/ScenTableSchema.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace sampletest;

namespace {

using kytest::TestWorld;

const char kS001[] = "S001SC0000";
const char kS002[] = "S002SC0000";

// The rows of every table of a folder as the dBASE layer reads them (texts in UTF-8), each joined
// into one text, by table.
std::map<std::string, std::vector<std::string>> TablesSnapshot(const std::string& gameDir) {
    std::map<std::string, CSampleTable> tables;
    std::string error;
    EXPECT_TRUE(ReadGameTables(gameDir, kSampleScensFolder, tables, error)) << error;
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& [path, table] : tables) {
        std::vector<std::string>& joined = rows[path];
        for (const CSampleTable::Row& row : table.rows) {
            std::string text;
            for (size_t i = 0; i < row.size(); ++i)
                text += table.fields[i].name + "=" + row[i] + "|";
            joined.push_back(text);
        }
    }
    return rows;
}

std::vector<std::string> SnapshotRowsOf(const std::vector<std::string>& rows, const std::string& scenario,
                                        bool sorted) {
    std::vector<std::string> selected;
    for (const std::string& row : rows)
        if (row.compare(0, 8 + scenario.size() + 1, "NO_SCEN=" + scenario + "|") == 0)
            selected.push_back(row);
    if (sorted) std::sort(selected.begin(), selected.end());
    return selected;
}

// How many tables the schema has: the folder holds each of them.
size_t SchemaTableCount() {
    size_t count = 0;
    GetScenTableSchemas(count);
    return count;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

class SampleTablesTest : public kytest::WorldSuite {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(kytest::WorldSuite::SetUp());
        m_scens = s_world->WriteSampleScenarioTables();
        ASSERT_FALSE(m_scens.empty());
    }

    std::string m_scens;
    kytest::TempDir m_dir;
};

} // namespace

// Every table of Scens as python3-dbfread reads it: the schema's fields with their types and
// widths; for each scenario, by "NO_SCEN", exactly the rows its objects stream (identifiers as
// their ten characters, amounts as their text, texts in the OEM code page, 6-bit columns decoding
// to the bytes streamed, the text and count rows); nothing deleted left behind.
TEST_F(SampleTablesTest, AnOutsideReaderSeesEveryRowAsStreamed) {
    KY_REQUIRE_PYTHON("dbfread");
    int deleted = -1;
    const TablesDump dump = ReadTablesWithDbfread(m_scens, &deleted);
    EXPECT_EQ(deleted, 0);

    std::unique_ptr<CNorvastScenarioMap> first = s_world->SampleScenario();
    std::unique_ptr<CNorvastScenarioMap> second = s_world->SecondScenario();
    ASSERT_TRUE(first && second);
    auto expected1 = ExpectedTableRows(*first);
    auto expected2 = ExpectedTableRows(*second);

    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    for (size_t i = 0; i < count; ++i) {
        const ScenTableSchema& schema = schemas[i];
        SCOPED_TRACE(schema.stream);
        auto it = dump.find(schema.stream);
        ASSERT_NE(it, dump.end());
        const TableDump& table = it->second;
        std::vector<std::string> fields = {"NO_SCEN C 10"};
        for (size_t c = 0; c < schema.columnCount; ++c) {
            const ScenTableColumn& column = schema.columns[c];
            fields.push_back(std::string(column.name) + " " + ScenColumnType(column.kind) + " " +
                             std::to_string(ScenColumnWidth(column.kind)));
        }
        EXPECT_EQ(table.fields, fields);
        EXPECT_EQ(RowsOf(table.rows, kS001), Sorted(expected1[schema.stream]));
        EXPECT_EQ(RowsOf(table.rows, kS002), Sorted(expected2[schema.stream]));
        EXPECT_EQ(table.rows.size(), expected1[schema.stream].size() + expected2[schema.stream].size());
    }

    // The sample holds rows of every kind it has: the recorded layout is not empty where it counts.
    // The map's tables follow from its objects: a row per object, per block, per mountain piece and
    // per row of each player's fog; the count rows are the objects', texts' and count table's own,
    // the map's side, each player's spells, buildings and fog, the plan's two, the mountains' and
    // the diplomacy's.
    const CNorvastMap* map = GetNorvastMap(first.get());
    const CNorMountains* mountains = GetMountains(first.get());
    ASSERT_TRUE(map && mountains);
    const size_t playerCount = 3;
    // The map objects by identifier type: a unit keeps a count of its modifiers and a name text; a
    // stack, a fortification and a bag a count of their inventory; a fortification a name and a
    // description text; a ruin and a site a count of their visitors, a title and a description, the
    // tomb a name per entry, a location a name; the spell effects, the talisman charges, each stack
    // template (of its modifiers) and the destroyed stacks a count each, the casts two; a template a
    // name; an event a name, each of its popups and objective changes a text, its unfog effect a
    // count.
    std::map<int, size_t> ofType;
    for (const CScenarioObjectTable::Node* node = first->GetTable().First(); node;
         node = first->GetTable().Next(node))
        ++ofType[node->id.GetType()];
    const CNorvastPlan* plan = GetNorvastPlan(first.get());
    ASSERT_NE(plan, nullptr);
    // Two entries in the old tomb, one in the fallen raiders'.
    const size_t tombEntries = 3;
    // Five popups, two objective changes and two unfog effects among the events' effects.
    const size_t eventTexts = 5 + 2;
    const size_t unfogEffects = 2;
    const size_t objectCounts = ofType[kIdTypeUnit] + ofType[kIdTypeStack] + ofType[kIdTypeFortification] +
                                ofType[kIdTypeBag] + ofType[kIdTypeRuin] + ofType[kIdTypeSpellEffects] +
                                ofType[kIdTypeTalismanCharges] + ofType[kIdTypeStackTemplate] +
                                ofType[kIdTypeStackDestroyed] + ofType[kIdTypeSite] +
                                2 * ofType[kIdTypeSpellCast] + unfogEffects;
    const size_t objectTexts = ofType[kIdTypeUnit] + 2 * ofType[kIdTypeFortification] +
                               2 * ofType[kIdTypeRuin] + 2 * ofType[kIdTypeSite] + tombEntries +
                               ofType[kIdTypeLocation] + ofType[kIdTypeStackTemplate] + ofType[kIdTypeEvent] +
                               eventTexts;
    const std::map<std::string, size_t> s001Rows = {
        {"SObjMap.dbf", static_cast<size_t>(first->GetObjectCount())},
        {"SInfo.dbf", 1},
        {"SPlayer.dbf", playerCount},
        {"SSpell.dbf", 5},
        {"SBuild.dbf", 6},
        {"SSubRace.dbf", 4},
        {"SRel.dbf", 3},
        {"SMapEl.dbf", plan->GetEntries(CNorvastPlan::kAreaIndex).size() +
                           plan->GetEntries(CNorvastPlan::kPointIndex).size()},
        {"SMapBlck.dbf", static_cast<size_t>(map->GetBlockCount())},
        {"SFog.dbf", playerCount * static_cast<size_t>(map->GetSide())},
        {"SMounts.dbf", mountains->GetPieces().size()},
        {"SStkTemp.dbf", 2},
        {"SStkTemM.dbf", 3},
        {"SStkDstr.dbf", 1},
        // A site of each kind and a second, empty merchant; the first merchant visited by both
        // playable players, the camp and the tower by one each; three goods, three mercenaries left
        // of four, two spells left of three.
        {"SSite.dbf", 5},
        {"SSiteV.dbf", 4},
        {"SMerch.dbf", 3},
        {"SMercs.dbf", 3},
        {"SMage.dbf", 2},
        // Three spell casts and one wand cast.
        {"SCSpell.dbf", 3},
        {"SCWand.dbf", 1},
        // Sixteen events with thirty-six conditions and forty-nine effects; an unfog effect of two
        // players and one of one.
        {"SEvent.dbf", 16},
        {"SEvCond.dbf", 36},
        {"SEvEffec.dbf", 49},
        {"SEvUnfog.dbf", 3},
        {"TScen.dbf", 10 + objectTexts},
        {"SCount.dbf", 3 + 1 + 3 * playerCount + 2 + 1 + 1 + objectCounts}};
    for (const auto& [table, rows] : s001Rows)
        EXPECT_EQ(expected1[table].size(), rows) << table;
    EXPECT_GT(mountains->GetPieces().size(), 0u);
    // Each player's fog is one of the map's side.
    for (size_t p = 1; p <= playerCount; ++p) {
        const CNorvastID player(("S001PL000" + std::to_string(p)).c_str());
        const CNorvastMapFog* fog = GetPlayerFog(first.get(), player);
        ASSERT_NE(fog, nullptr) << p;
        EXPECT_EQ(fog->GetSide(), map->GetSide()) << p;
    }
    const auto& players = dump.at("SPlayer.dbf").rows;
    const auto human = std::find_if(players.begin(), players.end(), [](const std::string& row) {
        return row.find("PLAYER_ID=S001PL0001|") != std::string::npos;
    });
    ASSERT_NE(human, players.end());
    EXPECT_NE(human->find("|LORD_ID=G000LR0002|RACE_ID=G000RR0001|"), std::string::npos) << *human;
    EXPECT_NE(human->find("|BANK=G0450:R0000:Y0040:E0000:W0015|IS_HUMAN=T|"), std::string::npos) << *human;
    EXPECT_NE(human->find("|SPY_1=S001PL0002|SPY_2=G000000000|"), std::string::npos) << *human;
    const auto& texts = dump.at("TScen.dbf").rows;
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "NO_SCEN=S001SC0000|ID_OBJECT=S001PL0001|ID_STRING=DESC_TXT|TEXT=Marshal of the free "
                        "towns of Val\xE9re|SEQ_NUM=0"),
              texts.end());
}

// S001 loaded from the tables and saved back: its rows the same as a set, every table's row count
// unchanged and the rows of S002 untouched, in their order, as the dBASE layer reads them; every
// table as python3-dbfread reads it holds both scenarios' rows as before, as sets. What the tables gave saves
// to a file that holds the file save's records, but for the quest log's entries, which tables do not carry.
TEST_F(SampleTablesTest, TablesRoundTripKeepsTheRowsAndTheFileRecords) {
    const auto before = TablesSnapshot(s_world->GameDir());
    ASSERT_EQ(before.size(), SchemaTableCount());
    TablesDump outsideBefore;
    if (kytest::HavePython("dbfread")) outsideBefore = ReadTablesWithDbfread(m_scens);

    CNorvastScenarioMap fromTables(CSampleScenarioBuilder::SampleScenarioId());
    std::string error;
    ASSERT_TRUE(LoadScenarioTables(fromTables, m_scens, error)) << error;
    EXPECT_TRUE(fromTables.RebuildIdCounters());
    ASSERT_TRUE(WriteScenarioTables(fromTables, m_scens, error)) << error;
    const auto after = TablesSnapshot(s_world->GameDir());
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [table, rows] : before) {
        SCOPED_TRACE(table);
        const std::vector<std::string>& now = after.at(table);
        EXPECT_EQ(now.size(), rows.size());
        EXPECT_EQ(SnapshotRowsOf(now, kS001, true), SnapshotRowsOf(rows, kS001, true));
        EXPECT_EQ(SnapshotRowsOf(now, kS002, false), SnapshotRowsOf(rows, kS002, false));
    }
    // An outside reader sees every table's rows of both scenarios as before, as sets.
    if (!outsideBefore.empty()) {
        const TablesDump outsideAfter = ReadTablesWithDbfread(m_scens);
        ASSERT_EQ(outsideAfter.size(), outsideBefore.size());
        for (const auto& [table, dump] : outsideBefore) {
            SCOPED_TRACE(table);
            ASSERT_EQ(outsideAfter.count(table), 1u);
            EXPECT_EQ(outsideAfter.at(table).fields, dump.fields);
            for (const char* scenario : {kS001, kS002})
                EXPECT_EQ(RowsOf(outsideAfter.at(table).rows, scenario), RowsOf(dump.rows, scenario))
                    << scenario;
        }
    }

    // The file save of the sample, and the tables' scenario saved to a file and read back.
    std::unique_ptr<CNorvastScenarioMap> fromFile = s_world->LoadSampleScenario();
    ASSERT_NE(fromFile, nullptr);
    const std::string path = m_dir / "fromTables.sg";
    ASSERT_TRUE(WriteScenarioFile(fromTables, path, error)) << error;
    CNorvastScenarioMap reread(CSampleScenarioBuilder::SampleScenarioId());
    ASSERT_TRUE(LoadScenarioFile(reread, path, error)) << error;
    EXPECT_TRUE(reread.RebuildIdCounters());

    const CNorQuestLog* fullLog = GetQuestLog(fromFile.get());
    const CNorQuestLog* tableLog = GetQuestLog(&reread);
    ASSERT_TRUE(fullLog && tableLog);
    EXPECT_EQ(fullLog->GetEntries().size(), 3u);
    EXPECT_TRUE(tableLog->GetEntries().empty());
    // Nor do they carry the turn summary.
    const CTurnSummary* fullSummary = GetTurnSummary(fromFile.get());
    const CTurnSummary* tableSummary = GetTurnSummary(&reread);
    ASSERT_TRUE(fullSummary && tableSummary);
    // One entry of each of the seven types.
    std::set<int> types;
    for (const CTurnSummaryEntry& entry : fullSummary->GetEntries())
        types.insert(static_cast<int>(entry.type));
    EXPECT_EQ(fullSummary->GetEntries().size(), 7u);
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(tableSummary->GetEntries().empty());
    // The file save's records with an empty quest log and an empty turn summary.
    CSampleScenarioContent withoutEntries = CSampleScenarioBuilder::SampleContent();
    withoutEntries.questLog.clear();
    std::unique_ptr<CNorvastScenarioMap> expected = CSampleScenarioBuilder(withoutEntries).Build(error);
    ASSERT_NE(expected, nullptr) << error;
    ASSERT_TRUE(expected->InsertObject(new CNorQuestLog(GetQuestLogId(expected->GetId()))));
    const CNorvastID summaryId = GetTurnSummaryId(expected->GetId());
    ASSERT_TRUE(expected->EraseObject(summaryId));
    ASSERT_TRUE(expected->InsertObject(new CTurnSummary(summaryId)));
    EXPECT_EQ(ObjectRecordSet(reread), ObjectRecordSet(*expected));
    EXPECT_NE(ObjectRecordSet(reread), ObjectRecordSet(*fromFile));

    // The second scenario comes back whole from the tables.
    CNorvastScenarioMap s002(CSampleScenarioBuilder::SecondScenarioId());
    ASSERT_TRUE(LoadScenarioTables(s002, m_scens, error)) << error;
    EXPECT_TRUE(s002.RebuildIdCounters());
    std::unique_ptr<CNorvastScenarioMap> built = s_world->SecondScenario();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(s002.GetObjectCount(), built->GetObjectCount());
    EXPECT_EQ(ObjectRecordSet(s002), ObjectRecordSet(*built));
}

// A message carries the records of the file save, as a set: the sample read from its file, streamed
// into a message and read back.
TEST_F(SampleTablesTest, AMessageCarriesTheFileSavesRecords) {
    std::unique_ptr<CNorvastScenarioMap> fromFile = s_world->LoadSampleScenario();
    ASSERT_NE(fromFile, nullptr);
    std::vector<uint8_t> message;
    std::string error;
    ASSERT_TRUE(WriteScenarioMessage(*fromFile, message, error)) << error;
    CNorvastScenarioMap fromMessage(CSampleScenarioBuilder::SampleScenarioId());
    ASSERT_TRUE(LoadScenarioMessage(fromMessage, message.data(), message.size(), error)) << error;
    EXPECT_TRUE(fromMessage.RebuildIdCounters());
    EXPECT_EQ(fromMessage.GetObjectCount(), fromFile->GetObjectCount());
    EXPECT_EQ(ObjectRecordSet(fromMessage), ObjectRecordSet(*fromFile));

    // Exactly the objects' bytes: one byte less fails in the last field, and nothing stays.
    CNorvastScenarioMap cut(CSampleScenarioBuilder::SampleScenarioId());
    EXPECT_FALSE(LoadScenarioMessage(cut, message.data(), message.size() - 1, error));
    EXPECT_EQ(cut.GetObjectCount(), 0);
}

// The catalog of the game folder: both scenarios of the tables and the sample file, each with its
// summary.
TEST_F(SampleTablesTest, TheCatalogListsTheTablesAndTheSampleFile) {
    ASSERT_FALSE(s_world->WriteSampleScenario().empty());
    const std::string exports = s_world->GameDir() + "/" + kSampleExportsFolder;
    const CScenarioCatalog catalog(m_scens.c_str(), exports.c_str(), nullptr);
    ASSERT_EQ(catalog.GetCount(), 3);
    std::vector<std::string> entries;
    for (int32_t i = 0; i < catalog.GetCount(); ++i) {
        const CScenarioCatalogEntry& e = *catalog.GetEntry(i);
        std::string races;
        for (const LRaceCategory& race : e.races)
            races += " " + std::to_string(race.GetValue());
        entries.push_back(std::string(e.path.empty() ? "tables" : e.path.c_str()) + " " +
                          e.scenarioId.ToString().c_str() + " " + e.name.c_str() + " " +
                          std::to_string(e.mapSize) + races);
    }
    const auto race = [](const LRaceCategory& r) { return " " + std::to_string(r.GetValue()); };
    const std::string s001Races =
        race(LRaceCategory::L_HUMAN) + race(LRaceCategory::L_HERETIC) + race(LRaceCategory::L_NEUTRAL);
    EXPECT_EQ(Sorted(entries),
              Sorted({SampleScenarioPath(s_world->GameDir()) + " S001SC0000 The Kelse Fords 48" + s001Races,
                      "tables S001SC0000 The Kelse Fords 48" + s001Races,
                      "tables S002SC0000 The Ashen March 72" + race(LRaceCategory::L_DWARF) +
                          race(LRaceCategory::L_UNDEAD)}));
    EXPECT_EQ(catalog.GetHighestNumber(), 2);
}
