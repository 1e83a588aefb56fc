/*
 * Moves scenario maps through DBF tables and through in-memory messages, and turns the results
 * into sorted text that tests can compare. A test first creates the tables in a folder, then saves
 * a map there and loads it into another map with the same id. Maps are compared by streaming each
 * object into bytes of its own, while stored rows are read back as text through the DBF layer or
 * counted by a Python reader. The save and load helpers return success and hand over the error
 * text when asked, so a test can also expect a failure.
 */
#include "ScenTablesFixture.h"

#include "KyDbf/CDBEnvironmentFactory.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenTableSchema.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace scentest {

namespace {

// NO_SCEN is not listed among the columns; SchemaColumns puts it in front when it builds the field
// names for reading rows.
constexpr ScenTableColumn kTestRecordColumns[] = {
    {"REC_ID", EScenColumnKind::kId},  {"NAME", EScenColumnKind::kString}, {"VALUE", EScenColumnKind::kInt},
    {"LEVEL", EScenColumnKind::kInt},  {"FLAG", EScenColumnKind::kFlag},   {"BLOB", EScenColumnKind::kBinary},
    {"BANK", EScenColumnKind::kAmount}};
constexpr ScenTableColumn kTestEntryColumns[] = {{"REC_ID", EScenColumnKind::kId},
                                                 {"ENTRY", EScenColumnKind::kInt}};

// Writes two lowercase digits per byte with a leading zero, so the bytes 0a ff give "0aff" and
// different bytes cannot give the same text. The buffer holds the two digits and the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace

const ScenTableSchema kTestRecordSchema = MakeScenTableSchema("STest.dbf", kTestRecordColumns);
const ScenTableSchema kTestEntrySchema = MakeScenTableSchema("STestE.dbf", kTestEntryColumns);

// The test tables go into the same folder as the scenario's own, so one save can write both. The
// first failure ends the function.
void CreateTestTables(const std::string& folder) {
    b_s error;
    ASSERT_TRUE(CreateScenTables(folder.c_str(), false, error)) << error.c_str();
    ASSERT_TRUE(CreateScenTable(folder.c_str(), kTestRecordSchema, false, error)) << error.c_str();
    ASSERT_TRUE(CreateScenTable(folder.c_str(), kTestEntrySchema, false, error)) << error.c_str();
}

// The error text is overwritten on success too, so a string reused between calls keeps no old
// message. A null pointer skips it.
bool SaveMapToTables(CNorvastScenarioMap& map, const std::string& folder, std::string* errors) {
    b_s text;
    const bool ok = SaveScenarioToTables(map, folder.c_str(), text);
    if (errors) *errors = text.c_str();
    return ok;
}

bool LoadMapFromTables(CNorvastScenarioMap& map, const std::string& folder, std::string* errors) {
    CNorStreamEnvDB env(map.GetId(), true, folder.c_str());
    bool ok = map.StreamObjects(&env);
    // Close stands on the left of && so that it runs even when streaming failed, and its own
    // failure makes the load fail. The errors are read afterwards to include what closing reports.
    ok = env.Close() && ok;
    if (errors) *errors = env.GetErrors() ? env.GetErrors() : "";
    return ok;
}

bool SaveMapToMessage(CNorvastScenarioMap& map, CStreamBits& message, std::string* errors) {
    CNorStreamEnvNet env(&message);
    const bool ok = map.StreamObjects(&env);
    if (errors) *errors = env.GetErrors() ? env.GetErrors() : "";
    return ok;
}

bool LoadMapFromMessage(CNorvastScenarioMap& map, const std::vector<uint8_t>& message, std::string* errors) {
    CStreamBits stream(message.data(), static_cast<int32_t>(message.size()), false);
    CNorStreamEnvNet env(&stream);
    const bool ok = map.StreamObjects(&env);
    if (errors) *errors = env.GetErrors() ? env.GetErrors() : "";
    return ok;
}

// Returns null after recording a test failure, so callers must check the result. The bytes are
// copied out and loaded through a new stream, which does not depend on where the writing stream
// stopped.
std::unique_ptr<CNorvastScenarioMap> ThroughMessage(CNorvastScenarioMap& map) {
    CStreamBits message;
    std::string errors;
    if (!SaveMapToMessage(map, message, &errors)) {
        ADD_FAILURE() << "saving to a message: " << errors;
        return nullptr;
    }
    auto read = std::make_unique<CNorvastScenarioMap>(map.GetId());
    if (!LoadMapFromMessage(
            *read, std::vector<uint8_t>(message.GetData(), message.GetData() + message.GetSize()), &errors)) {
        ADD_FAILURE() << "loading from a message: " << errors;
        return nullptr;
    }
    return read;
}

std::vector<std::string> TableRows(const std::string& path, const std::vector<std::string>& fields,
                                   const char* filter) {
    // Declared before the table, so it is destroyed after the table that it opened.
    std::unique_ptr<IDBenvironment> env(CDBEnvironmentFactory(""));
    CDBTable table = env->OpenTable(path.c_str(), filter);
    EXPECT_TRUE(table.IsOpen()) << path << ": " << env->ErrorText();
    std::vector<std::string> rows;
    for (; !table.Eof(); table.Next()) {
        std::string row;
        for (const std::string& field : fields) {
            b_s value;
            EXPECT_TRUE(table.ReadString(field.c_str(), value)) << path << " " << field;
            const char* text = value.c_str();
            // Drops the blanks in front of a value, such as those of a number set to the right: "
            // 7" in ENTRY becomes "ENTRY=7". Blanks at the end stay.
            while (*text == ' ')
                ++text;
            // Only the first field finds the row empty, because even a blank value adds its name
            // and "=". Two fields give "REC_ID=X|ENTRY=7".
            row += (row.empty() ? "" : "|") + field + "=" + text;
        }
        rows.push_back(row);
    }
    return rows;
}

// Many values follow from the number, so infos with different numbers differ in several fields.
// Number 2 gives turn 6, two cities, suggested level 3 and map seed 60002.
CScenarioInfo* MakeInfo(int number, const char* name) {
    CScenarioInfoData d;
    d.name = name;
    d.description = "About ";
    d.description += name;
    d.briefing = "Hold the fords";
    // The text is 304 characters long, and its distinct end reveals a reader that loses the tail.
    d.longBriefing = (std::string(300, 'b') + "_end").c_str();
    d.winText = "Won";
    d.loseText = "Lost";
    d.currentTurn = TurnValue(number * 3);
    // This flag and the next are always opposite, so swapping them on the way through a stream is
    // noticed.
    d.flagO = number % 2 == 0;
    d.sourceM = number % 2 == 1;
    d.creator = "Tester";
    d.mapSize = 72;
    d.cityCount = number;
    d.scenarioDifficulty = LDifficultyLevel::L_HARD;
    d.gameDifficulty = LDifficultyLevel::L_VERY_HARD;
    d.races = {LRaceCategory::L_UNDEAD, LRaceCategory::L_HUMAN, LRaceCategory::L_NEUTRAL};
    d.campaign = CNorvastID();
    d.maxSpell = 4;
    d.maxUnit = 3;
    d.maxLeader = 20;
    d.maxCity = 2;
    d.suggestedLevel = number + 1;
    // Seeds from 60001 on lie above 32767, so a signed 16-bit step on the way would change them.
    d.mapSeed = 60000 + number;
    const CNorvastID scenario = CNorvastID::FromParts(kIdCategoryScenario, number, kIdTypeScenario, 0);
    return new CScenarioInfo(CScenarioInfo::MakeId(scenario), d);
}

std::vector<std::string> ObjectRecords(CNorvastScenarioMap& map) {
    std::vector<std::string> records;
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        // Each object gets a fresh stream, so its bytes hold that object alone and do not depend
        // on its neighbours in the map.
        CStreamBits bytes;
        CNorStreamEnvNet env(&bytes);
        try {
            node->object->Stream(&map, &env);
        } catch (const os_exception& e) {
            // An object that throws fails the test but does not stop the loop; its record keeps
            // whatever bytes were written before.
            ADD_FAILURE() << e.what();
        }
        char id[CNorvastID::kTextSize];
        records.push_back(std::string(node->id.ToString(id)) + ":" +
                          Hex(bytes.GetData(), static_cast<size_t>(bytes.GetSize())));
    }
    // Sorting removes the influence of the map's order and is what the binary searches in
    // RecordDifferences rely on.
    std::sort(records.begin(), records.end());
    return records;
}

// Looks for records in both directions, so an object whose bytes changed appears twice, once as
// "read: " and once as "built: ". An empty result means that the compared records match.
std::vector<std::string> RecordDifferences(CNorvastScenarioMap& actual, CNorvastScenarioMap& expected,
                                           bool questLog) {
    const std::vector<std::string> a = ObjectRecords(actual);
    const std::vector<std::string> b = ObjectRecords(expected);
    std::vector<std::string> only;
    auto compared = [questLog](const std::string& record) {
        // Tests the two letters after the first four characters of the id: "S001SC0000" has "SC"
        // there and is compared, while an id with "QL" there is left out unless questLog is set.
        return questLog || record.compare(4, 2, "QL") != 0;
    };
    for (const std::string& record : a)
        if (compared(record) && !std::binary_search(b.begin(), b.end(), record))
            only.push_back("read: " + record);
    for (const std::string& record : b)
        if (compared(record) && !std::binary_search(a.begin(), a.end(), record))
            only.push_back("built: " + record);
    return only;
}

// A table without a schema yields NO_SCEN alone.
std::vector<std::string> SchemaColumns(const char* table) {
    const ScenTableSchema* schema = FindScenTableSchema(table);
    std::vector<std::string> columns{"NO_SCEN"};
    if (schema)
        for (size_t i = 0; i < schema->columnCount; ++i)
            columns.push_back(schema->columns[i].name);
    return columns;
}

std::vector<std::string> SortedSchemaRows(const std::string& folder, const char* table) {
    std::vector<std::string> rows = TableRows(folder + "/" + table, SchemaColumns(table));
    // Lets tests compare rows without depending on the order in which they were stored.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Checks the files with dbfread, a reader independent of the DBF code that wrote them. Only rows
// of scenario S001SC0000 are counted, and each table must give one line of path, blank and count,
// in the order of the list.
void ExpectOutsideReaderRows(const std::string& folder, const std::vector<ScenTableRows>& tables) {
    std::string paths;
    std::string expected;
    for (const ScenTableRows& table : tables) {
        const std::string path = folder + "/" + table.table;
        paths += " " + path;
        expected += path + " " + std::to_string(table.rows) + "\n";
    }
    int status = 0;
    const std::string out = kytest::RunPython(folder, R"(
import sys, dbfread
for name in sys.argv[1:]:
    t = dbfread.DBF(name, encoding='cp850', load=True)
    print(name, sum(1 for r in t.records if r['NO_SCEN'] == 'S001SC0000'))
)",
                                              paths, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, expected);
}

} // namespace scentest
