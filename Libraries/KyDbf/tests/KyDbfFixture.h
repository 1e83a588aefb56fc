#pragma once
// Builders for the dBASE layer's tests: tables written through the engine with raw field text (so
// a numeric field can hold anything), read back raw after the layer has closed them, and a scoped
// environment user.
#include "KyDbf/CDBEnvironmentFactory.h"
#include "PlatformDbf/KyDbfTable.h"

#include <memory>
#include <string>
#include <vector>

namespace kydbftest {

// One row: the raw text of every field (blank-filled to the width) and its deleted mark.
struct Row {
    std::vector<std::string> values;
    bool deleted = false;
};

// Writes a new table at `path` (replacing any file there). Throws std::runtime_error on failure.
void WriteTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                const std::vector<Row>& rows);
// Writes the table beside `path` and renames it over the old file, so a file already open keeps
// reading the old contents.
void ReplaceTable(const std::string& path, const std::vector<ky::DbfField>& fields,
                  const std::vector<Row>& rows);

// The raw characters of one field in every live record, read directly through the engine.
std::vector<std::string> RawColumn(const std::string& path, const std::string& field);
// Records in the file, deleted ones included.
uint32_t RecordCount(const std::string& path);

// The layer's own reading of a column through a handle: from where the handle stands to the end.
std::vector<std::string> Column(CDBTable& table, const char* field);

// A user of the environment for the length of a scope.
using Env = std::unique_ptr<CProxyCodeBaseEnv>;
inline Env MakeEnv() {
    return Env(CDBEnvironmentFactory());
}

} // namespace kydbftest
