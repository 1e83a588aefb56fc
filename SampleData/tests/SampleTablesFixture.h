#pragma once
// What the tests of the sample scenario tables share: the rows a scenario must leave in the tables,
// recorded by an environment of their own from what its objects stream (the table layout written
// down independently of the table environment), and the tables as Debian's python3-dbfread reads
// them.
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <map>
#include <string>
#include <vector>

namespace sampletest {

// One table as read: its fields ("NAME C 10") and its rows, each "FIELD=value|..." over every field
// in the table's order. Values as an outside reader shows them: texts without trailing blanks in
// the memory code page (CP1252), numbers in decimal, logicals as T or F, a blank number or logical
// as the empty text, and the 6-bit columns decoded, in hex.
struct TableDump {
    std::vector<std::string> fields;
    std::vector<std::string> rows;
};
using TablesDump = std::map<std::string, TableDump>;

// The rows saving `map` must leave in each table of the schema (by its file name), in the form of
// TableDump, as the objects stream them: every record with "NO_SCEN" and its stream's keys, the
// object-map rows, a text-table row per text and the count rows, "COUNTSTREAM" among them. Missing
// tables have no rows.
std::map<std::string, std::vector<std::string>> ExpectedTableRows(CNorvastScenarioMap& map);

// Every table of the schema in `folder` read by python3-dbfread (cp850 in the file), with the count
// of deleted records it finds in `deleted`. Fails the calling test when the reader fails.
TablesDump ReadTablesWithDbfread(const std::string& folder, int* deleted = nullptr);

// The rows of `rows` whose "NO_SCEN" is `scenario`, sorted.
std::vector<std::string> RowsOf(const std::vector<std::string>& rows, const std::string& scenario);

} // namespace sampletest
