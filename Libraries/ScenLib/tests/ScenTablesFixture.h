#pragma once
// What the tests of the scenario tables and messages share: the test record's tables beside the
// schema's, saving and loading maps through the table and network environments, rows read back
// through the dBASE layer, and the set of object records a map streams.
#include "KyBase/CKyStream.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/ScenTableSchema.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace scentest {

// The tables of CTestRecord: "STest.dbf" (its fields, the blob in the 6-bit form) and "STestE.dbf"
// (its entries under the key "REC_ID").
extern const ScenTableSchema kTestRecordSchema;
extern const ScenTableSchema kTestEntrySchema;

// A table and the rows of scenario "S001SC0000" it should hold.
struct ScenTableRows {
    const char* table;
    size_t rows;
};

// An outside dBASE reader (python3-dbfread) counts the rows of "S001SC0000" in each table of
// `folder`: each count must be the expected one.
void ExpectOutsideReaderRows(const std::string& folder, const std::vector<ScenTableRows>& tables);

// Every table of the schema and the test record's two, empty, in `folder`.
void CreateTestTables(const std::string& folder);

// Saves the map to the tables of `folder` and closes the environment; false with its errors.
bool SaveMapToTables(CNorvastScenarioMap& map, const std::string& folder, std::string* errors = nullptr);
// Loads the map's scenario from the tables of `folder`.
bool LoadMapFromTables(CNorvastScenarioMap& map, const std::string& folder, std::string* errors = nullptr);

// Streams the map's objects into a message; false with the environment's errors.
bool SaveMapToMessage(CNorvastScenarioMap& map, CStreamBits& message, std::string* errors = nullptr);
// Reads objects from a message into the map.
bool LoadMapFromMessage(CNorvastScenarioMap& map, const std::vector<uint8_t>& message,
                        std::string* errors = nullptr);
// The map's objects streamed into a message and read back into a fresh map of its scenario; null,
// with a failure naming the errors, when either way fails.
std::unique_ptr<CNorvastScenarioMap> ThroughMessage(CNorvastScenarioMap& map);

// The rows of a table that match `filter` (".T." for all), each as "FIELD=value|..." over the
// given fields without their leading and trailing blanks, in table order; read through the dBASE
// layer without any code page conversion.
std::vector<std::string> TableRows(const std::string& path, const std::vector<std::string>& fields,
                                   const char* filter = ".T.");

// A scenario information of scenario `number` with every field set; its races and difficulties
// come from the loaded Globals.
CScenarioInfo* MakeInfo(int number, const char* name);

// What each object of the map writes through the network environment, keyed by its identifier's
// text: the set of the map's records, whatever order the map holds them in.
std::vector<std::string> ObjectRecords(CNorvastScenarioMap& map);

// The records only one side holds, each marked with its side ("read: " for `actual`, "built: " for
// `expected`): empty when both hold the same. The quest log keeps its entries out of the tables, so
// it is compared only when asked.
std::vector<std::string> RecordDifferences(CNorvastScenarioMap& actual, CNorvastScenarioMap& expected,
                                           bool questLog = true);

// "NO_SCEN" and the columns of the table's schema.
std::vector<std::string> SchemaColumns(const char* table);
// Every row of the table in `folder` over its schema's columns, sorted.
std::vector<std::string> SortedSchemaRows(const std::string& folder, const char* table);

} // namespace scentest
