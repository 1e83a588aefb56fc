/*
 * Builds the schemas of the scenario tables and creates empty dBASE files from them. The first
 * call that needs the list records the classes' columns and joins them to the two tables written
 * out here; later calls read the same list, and the pointers they return lead into it.
 * CreateScenTable turns one schema into dBASE fields, taking type and width from two functions
 * that must agree on each kind.
 */
#include "ScenLib/ScenTableSchema.h"

#include "PlatformBase/KyPath.h"
#include "PlatformDbf/KyDbfTable.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStreamEnvSchema.h"
#include "ScenLib/ScenClassRows.h"
#include "ScenLib/ScenStreamNames.h"

#include <string>
#include <strings.h>
#include <vector>

namespace {

using K = EScenColumnKind;

// CreateScenTable puts this column first, so no schema lists it: the count table has three schema
// columns but four fields in its file.
constexpr const char kSchemaNoScen[] = "NO_SCEN";

// The table environment's own tables, which no class streams: the list lengths and the texts.
constexpr ScenTableColumn kCountColumns[] = {{"ID", K::kId}, {"COUNT", K::kInt}, {"TYPE", K::kString}};
constexpr ScenTableColumn kTextColumns[] = {
    {"ID_OBJECT", K::kId}, {"ID_STRING", K::kString}, {"TEXT", K::kString}, {"SEQ_NUM", K::kInt}};

// The schemas: the environment's two tables, then the tables recorded from the classes.
class CScenTableSchemas {
public:
    CScenTableSchemas() {
        size_t count = 0;
        const ScenClassRow* rows = GetScenClassRows(count);
        b_s error;
        if (!RecordScenClassTables(rows, count, m_recorded, error))
            ThrowScenarioFormatted("Scenario tables: %s", error.c_str());
        m_columns.resize(m_recorded.size());
        m_schemas.push_back(MakeScenTableSchema(scenstream::kCountTable, kCountColumns));
        m_schemas.push_back(MakeScenTableSchema(scenstream::kTextTable, kTextColumns));
        for (size_t i = 0; i < m_recorded.size(); ++i) {
            for (const ScenRecordedColumn& column : m_recorded[i].columns)
                m_columns[i].push_back(ScenTableColumn{column.name.c_str(), column.kind});
            // A schema holds bare pointers, so it is made only when its column array is complete;
            // a later push_back could move the array away from under it.
            m_schemas.push_back(
                ScenTableSchema{m_recorded[i].stream.c_str(), m_columns[i].data(), m_columns[i].size()});
        }
    }

    const std::vector<ScenTableSchema>& Get() const { return m_schemas; }

private:
    // These two members own the names and column arrays that m_schemas points into. They must not
    // change after the constructor, and a copy of the object would still point into the first one.
    std::vector<ScenRecordedTable> m_recorded;
    std::vector<std::vector<ScenTableColumn>> m_columns;
    std::vector<ScenTableSchema> m_schemas;
};

// Recorded once, on first use; a class whose sample cannot be recorded fails every use, naming it.
const std::vector<ScenTableSchema>& Schemas() {
    // If the constructor throws, the static stays unset and the next call runs it again.
    static const CScenTableSchemas schemas;
    return schemas.Get();
}

} // namespace

char ScenColumnType(EScenColumnKind kind) {
    switch (kind) {
    case K::kInt:
        return 'N';
    case K::kFlag:
        return 'L';
    // Identifiers, amounts, strings and binary data are all character columns; their widths tell
    // them apart.
    default:
        return 'C';
    }
}

int ScenColumnWidth(EScenColumnKind kind) {
    switch (kind) {
    case K::kId:
        return 10;
    case K::kAmount:
        return 29;
    case K::kString:
        return 254;
    case K::kBinary:
        return 255;
    case K::kInt:
        return 11;
    case K::kFlag:
        return 1;
    }
    // Reached only by a value outside the enumeration, since each kind has its case above.
    return 1;
}

const ScenTableSchema* GetScenTableSchemas(size_t& count) {
    count = Schemas().size();
    return Schemas().data();
}

const ScenTableSchema* FindScenTableSchema(const char* stream) {
    if (!stream) return nullptr;
    for (const ScenTableSchema& schema : Schemas())
        if (strcasecmp(schema.stream, stream) == 0) return &schema;
    return nullptr;
}

bool CreateScenTable(const char* folder, const ScenTableSchema& schema, bool replace, b_s& error) {
    std::vector<ky::DbfField> fields;
    // The leading column has the shape of an identifier column, C 10.
    fields.push_back(ky::DbfField{kSchemaNoScen, ScenColumnType(EScenColumnKind::kId),
                                  ScenColumnWidth(EScenColumnKind::kId), 0, 0});
    for (size_t i = 0; i < schema.columnCount; ++i) {
        const ScenTableColumn& column = schema.columns[i];
        fields.push_back(
            ky::DbfField{column.name, ScenColumnType(column.kind), ScenColumnWidth(column.kind), 0, 0});
    }
    const std::string path = ky::JoinPath(folder ? folder : "", schema.stream);
    ky::DbfTable table;
    // The 6-bit columns take the width byte's whole range.
    if (!table.Create(path, fields, replace, true)) {
        error = (path + ": " + table.ErrorText() + " (" + table.ErrorDetail() + ")").c_str();
        return false;
    }
    // Closing can fail too, so the table counts as created only after it.
    if (!table.Close()) {
        error = (path + ": " + table.ErrorText()).c_str();
        return false;
    }
    return true;
}

bool CreateScenTables(const char* folder, bool replace, b_s& error) {
    // Tables created before a failure stay in the folder, so a second try without `replace` stops
    // at the first of them.
    for (const ScenTableSchema& schema : Schemas())
        if (!CreateScenTable(folder, schema, replace, error)) return false;
    return true;
}
