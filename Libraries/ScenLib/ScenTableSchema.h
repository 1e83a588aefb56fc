#pragma once
// The scenario tables' schema: for each stream name (a table's file name) its columns, each of a
// kind that fixes its dBASE type and width. Every table begins with "NO_SCEN"; then come the key
// columns and the fields its objects stream. The columns of the classes' tables are recorded from
// the classes' own stream routines (CNorStreamEnvSchema.h), so each column's name stands only where
// it is streamed; the count table and the text table "TScen.dbf" (text fields are not columns) are
// the table environment's own. The sample builder, the tests and the editor make empty table sets
// from it.
#include "KyBase/b_s.h"
#include "ScenLib/ScenColumnKind.h"

#include <cstddef>
#include <cstdint>

struct ScenTableColumn {
    const char* name;
    EScenColumnKind kind;
};

struct ScenTableSchema {
    const char* stream;
    // The columns after "NO_SCEN".
    const ScenTableColumn* columns;
    size_t columnCount;
};

template <size_t N>
constexpr ScenTableSchema MakeScenTableSchema(const char* stream, const ScenTableColumn (&columns)[N]) {
    return ScenTableSchema{stream, columns, N};
}

// The dBASE type letter and the width of a kind.
char ScenColumnType(EScenColumnKind kind);
int ScenColumnWidth(EScenColumnKind kind);

// The tables of the scenario model, in no particular order; the count and text tables among them.
// Recorded on first use: a class whose sample cannot be recorded makes it throw a CNorScenException
// naming the class.
const ScenTableSchema* GetScenTableSchemas(size_t& count);
// The schema of a stream name (compared ignoring letter case), or null.
const ScenTableSchema* FindScenTableSchema(const char* stream);

// Writes the empty table of `schema` into `folder` (its file name is the stream name). An existing
// table is an error unless `replace` is set. False, with the reason in `error`, on failure.
bool CreateScenTable(const char* folder, const ScenTableSchema& schema, bool replace, b_s& error);
// Writes every table of the list into `folder`; stops at the first failure.
bool CreateScenTables(const char* folder, bool replace, b_s& error);
