#pragma once
// Single dBASE tables for the tests of the generic readers (text table, records, fields, currency,
// enumerations): a table written through the table engine with raw field text, so a numeric field
// can hold anything, the enumeration tables with chosen values for the enumerations' own tests, and
// a scoped user of the dBASE environment. Tests that need a Globals folder take the sample set
// from the test world (TestSupport/KyTestWorld) and change it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/KyDbException.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gdtest {

// One row: the raw text of every field, blank-filled to the width.
using Row = std::vector<std::string>;

// Writes a new table at `path`, replacing any file there. Throws std::runtime_error on failure.
void WriteTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                const std::vector<Row>& rows);

// An enumeration-style table: fields "ID" (numeric, 11 wide) and "TEXT" (character, 40 wide).
struct IdText {
    int64_t value;
    std::string text;
};
void WriteIdTextTable(const std::string& path, const std::vector<IdText>& rows);

// The value the enumeration tables of WriteEnumTables give built-in constant `index` of `slot`:
// distinct within a table and never 0, 1, 2 or -1, except the fixed values of the resource types
// (gold 0, red 1, yellow 2, orange 3, white 4).
int32_t EnumValue(int slot, int index);

// Writes all 31 enumeration tables into `folder`: every built-in text with EnumValue, the rows in
// reverse order of the constants.
void WriteEnumTables(const std::string& folder);

// A text table "TXT_ID" (character, 10) and "TEXT" (character, 200).
void WriteTextTable(const std::string& path, const std::vector<std::pair<std::string, std::string>>& rows);

// The identifier written as `text` ("G000UU0001").
using kytest::Id;

// A user of the dBASE environment for the length of a scope.
using Env = std::unique_ptr<CProxyCodeBaseEnv>;
inline Env MakeEnv() {
    return Env(CDBEnvironmentFactory());
}

// Runs `run` and answers the message of the KyDbException it throws, or "" when it throws none.
template <class F>
std::string ErrorOf(F&& run) {
    try {
        run();
    } catch (const KyDbException& e) {
        return e.what();
    }
    return "";
}

} // namespace gdtest
