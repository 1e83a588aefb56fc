/*
 * Gives tests two text views of the scenario tables to hold against each other. One comes from the
 * map in memory: its objects stream into a recorder that stands in for the database environment,
 * and the recorded rows are laid out along the table schemas. The other comes from table files on
 * disk, dumped by a Python script through dbfread and parsed line by line. Both write a row as
 * name=value pairs joined by "|", so values must be spelled alike on either side. The recorder
 * must see all objects before it is finished, because the text and count rows depend on the
 * totals.
 */
#include "SampleTablesFixture.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenTableSchema.h"
#include "ScenLib/ScenarioText.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

namespace sampletest {

namespace {

using TablesRow = std::map<std::string, std::string>;

std::string TablesIdText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

// The recorder owns its streams and each stream points back to it, so the stream members that use
// the recorder are defined after both classes.
class TablesRecorder;

// One record stream of the recorder: every record becomes a row of its table with "NO_SCEN" and
// the stream's keys, and each field its value as an outside reader shows it.
class TablesRecordStream : public INorvastStream {
public:
    TablesRecordStream(TablesRecorder* env, std::string table, const CStreamKeys& keys)
        : m_env(env), m_table(std::move(table)), m_keys(keys) {}

    INorvastStreamEnv* GetEnv() const override;
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    const char* GetErrors() const override { return nullptr; }
    // An error fails the running test but does not stop the recording, and GetErrors still answers
    // null afterwards.
    void AddError(const char* text) override { ADD_FAILURE() << "recording: " << text; }
    void BegRecord() override;
    void EndRecord() override;
    bool HasField(const char*) override { return true; }
    // The length is capped at the capacity, so a buffer filled to its end without a terminator is
    // not read past.
    void StreamString(const char* name, char* buffer, int32_t capacity) override {
        m_row[name] = std::string(buffer, strnlen(buffer, static_cast<size_t>(capacity)));
    }
    void StreamInt(const char* name, int32_t* value) override { m_row[name] = std::to_string(*value); }
    // std::to_string takes the byte as a number: 65 gives "65", not "A".
    void StreamByte(const char* name, uint8_t* value) override { m_row[name] = std::to_string(*value); }
    // The same letters the dump script prints for a logical column.
    void StreamBool(const char* name, bool* value) override { m_row[name] = *value ? "T" : "F"; }
    // Two lowercase digits per byte, high half first, as Python's bytes.hex() prints them: 0x3f
    // gives "3f". A length of 0 gives an empty text.
    void StreamBinary(const char* name, void* bytes, int32_t* length, int32_t) override {
        static const char kHex[] = "0123456789abcdef";
        std::string hex;
        for (int32_t i = 0; i < *length; ++i) {
            const uint8_t b = static_cast<const uint8_t*>(bytes)[i];
            hex += kHex[b >> 4];
            hex += kHex[b & 15];
        }
        m_row[name] = hex;
    }
    void StreamId(const char* name, CNorvastID* id) override { m_row[name] = TablesIdText(*id); }
    void StreamCurrency(const char* name, CCurrency* value) override {
        char text[CCurrency::kTextSize];
        m_row[name] = value->ToString(text);
    }
    void StreamText(const char* name, ScenarioText* text) override;

private:
    TablesRecorder* m_env;
    std::string m_table;
    CStreamKeys m_keys;
    TablesRow m_row;
};

// The count rows: owner, count and the type's name.
class TablesCountRecorder : public INorvastStreamCount {
public:
    // Only reads the count. An unknown type fails the test and is recorded with an empty name,
    // since a std::string must not be built from null.
    void StreamCount(int32_t type, const CNorvastID& owner, int32_t* count) override {
        const char* name = CStreamCountTypes::Get().GetName(type);
        EXPECT_NE(name, nullptr) << type;
        counts.push_back(
            {{"ID", TablesIdText(owner)}, {"COUNT", std::to_string(*count)}, {"TYPE", name ? name : ""}});
    }
    bool HasCount(const CNorvastID&) override { return true; }

    std::vector<TablesRow> counts;
};

// A writing environment of the table kind that records the rows instead of writing them.
class TablesRecorder : public INorvastStreamEnv {
public:
    explicit TablesRecorder(const CNorvastID& scenario) : scenario(TablesIdText(scenario)) {}

    int GetEnvType() const override { return kStreamEnvDatabase; }
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    const char* GetErrors() const override { return nullptr; }
    void AddError(const char* text) override { ADD_FAILURE() << "recording: " << text; }
    INorvastStreamCount* GetCountStream() override { return &m_counts; }
    // Null for a stream that was not opened under exactly this name and these keys.
    INorvastStream* FindStream(const char* name, const CStreamKeys& keys) override {
        auto it = m_streams.find(Key(name, keys));
        return it == m_streams.end() ? nullptr : it->second.get();
    }
    // Opening the same name and keys again destroys the earlier stream, so pointers to it end
    // here. Its finished records stay, because they are kept in the recorder's rows.
    void OpenStream(const char* name, const CStreamKeys& keys) override {
        m_streams[Key(name, keys)] = std::make_unique<TablesRecordStream>(this, name, keys);
    }
    // Nothing is left to flush, as EndRecord has already stored each record. The stream stays
    // findable after this.
    void CloseStream(INorvastStream*, const char*, const CStreamKeys&) override {}
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}

    // The rows of the text and count tables, once every object has streamed.
    void Finish() {
        // Works on a copy, so the recorded counts stay as streamed. With 3 object counts and 5
        // texts, the text row makes 4 rows and the last row then says 5, the final size of the
        // table. Without texts there is no text row. A second call would append all these rows
        // again.
        std::vector<TablesRow> counts = m_counts.counts;
        const CStreamCountTypes& types = CStreamCountTypes::Get();
        if (!texts.empty())
            counts.push_back({{"ID", scenario},
                              {"COUNT", std::to_string(texts.size())},
                              {"TYPE", types.GetName(kCountText)}});
        // The count table's own row counts the rows, itself among them.
        counts.push_back({{"ID", scenario},
                          {"COUNT", std::to_string(counts.size() + 1)},
                          {"TYPE", types.GetName(kCountCountStream)}});
        // These rows did not pass through BegRecord, so the scenario is put in here.
        for (TablesRow& row : counts) {
            row["NO_SCEN"] = scenario;
            rows["SCount.dbf"].push_back(row);
        }
        for (TablesRow& row : texts) {
            row["NO_SCEN"] = scenario;
            rows["TScen.dbf"].push_back(row);
        }
    }

    std::string scenario;
    std::map<std::string, std::vector<TablesRow>> rows;
    std::vector<TablesRow> texts;

private:
    static std::string Key(const char* name, const CStreamKeys& keys) {
        return std::string(name) + "|" + keys.ToText().c_str();
    }

    TablesCountRecorder m_counts;
    std::map<std::string, std::unique_ptr<TablesRecordStream>> m_streams;
};

INorvastStreamEnv* TablesRecordStream::GetEnv() const {
    return m_env;
}

// Clearing keeps fields of the previous record from leaking into this one. The keys go in first,
// so a field streamed under a key's name replaces the key's value.
void TablesRecordStream::BegRecord() {
    m_row.clear();
    m_row["NO_SCEN"] = m_env->scenario;
    for (int32_t i = 0; i < m_keys.GetCount(); ++i)
        m_row[m_keys.GetKey(i)->name.c_str()] = m_keys.GetKey(i)->value.c_str();
}

void TablesRecordStream::EndRecord() {
    m_env->rows[m_table].push_back(m_row);
}

// A text does not become a column of the current record. It is set aside as a row of its own,
// which Finish counts and moves to the text table.
void TablesRecordStream::StreamText(const char* name, ScenarioText* text) {
    m_env->texts.push_back({{"ID_OBJECT", TablesIdText(text->GetOwnerId())},
                            {"ID_STRING", name},
                            {"TEXT", text->GetText().c_str()},
                            {"SEQ_NUM", std::to_string(text->GetIndex())}});
}

// argv: folder, comma-separated tables, comma-separated "table:column" pairs of 6-bit columns.
constexpr const char kTablesDumpScript[] = R"(
import sys, dbfread
folder, tables = sys.argv[1], sys.argv[2].split(',')
binary = set(sys.argv[3].split(',')) if len(sys.argv) > 3 else set()
def six(text):
    bits = ''.join(format((ord(c) - 33) & 63, '06b') for c in text)
    return bytes(int(bits[8 * i:8 * i + 8], 2) for i in range(len(text) * 6 // 8)).hex()
def show(table, f, v):
    if v is None:
        return ''
    if f.type == 'L':
        return 'T' if v else 'F'
    if table + ':' + f.name in binary:
        return six(v)
    return str(v)
out = sys.stdout.buffer
for name in tables:
    t = dbfread.DBF(folder + '/' + name, encoding='cp850', char_decode_errors='strict', load=True)
    out.write(('T %s\n' % name).encode())
    for f in t.fields:
        out.write(('F %s %s %d\n' % (f.name, f.type, f.length)).encode())
    for r in t.records:
        out.write(b'R ' + '|'.join(f.name + '=' + show(name, f, r[f.name]) for f in t.fields).encode('cp1252') + b'\n')
    out.write(('D %d\n' % len(t.deleted)).encode())
)";

} // namespace

// Each schema table gets an entry, even one without rows, and rows keep the order in which they
// were streamed.
std::map<std::string, std::vector<std::string>> ExpectedTableRows(CNorvastScenarioMap& map) {
    TablesRecorder recorder(map.GetId());
    EXPECT_TRUE(map.StreamObjects(&recorder));
    recorder.Finish();
    std::map<std::string, std::vector<std::string>> out;
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    for (size_t i = 0; i < count; ++i) {
        const ScenTableSchema& schema = schemas[i];
        std::vector<std::string>& rows = out[schema.stream];
        for (TablesRow& row : recorder.rows[schema.stream]) {
            std::string text = "NO_SCEN=" + row["NO_SCEN"];
            row.erase("NO_SCEN");
            // Columns follow the schema's order, and one that was never streamed shows as empty,
            // "NAME=". Each column used is erased from the row, so what remains afterwards is
            // unknown to the schema.
            for (size_t c = 0; c < schema.columnCount; ++c) {
                text += std::string("|") + schema.columns[c].name + "=" + row[schema.columns[c].name];
                row.erase(schema.columns[c].name);
            }
            // A field the schema lacks could not have been written.
            for (const auto& [field, value] : row)
                ADD_FAILURE() << schema.stream << " has no column " << field << " (" << value << ")";
            rows.push_back(text);
        }
        // Tables handled here are dropped, so the loop below finds only those that no schema
        // names.
        recorder.rows.erase(schema.stream);
    }
    for (const auto& [table, rows] : recorder.rows)
        ADD_FAILURE() << "the schema has no table " << table << " (" << rows.size() << " rows)";
    return out;
}

// The deleted count may be null; otherwise it is reset and receives the sum over all tables.
TablesDump ReadTablesWithDbfread(const std::string& folder, int* deleted) {
    size_t count = 0;
    const ScenTableSchema* schemas = GetScenTableSchemas(count);
    std::string tables, binary;
    for (size_t i = 0; i < count; ++i) {
        tables += (tables.empty() ? "" : ",") + std::string(schemas[i].stream);
        // Lists the binary columns as "table:column", so that the script unpacks their characters,
        // six bits each, into hex: 4 characters give 24 bits, or 3 bytes. Leftover bits that fill
        // no byte are dropped.
        for (size_t c = 0; c < schemas[i].columnCount; ++c)
            if (schemas[i].columns[c].kind == EScenColumnKind::kBinary)
                binary += (binary.empty() ? "" : ",") + std::string(schemas[i].stream) + ":" +
                          schemas[i].columns[c].name;
    }
    kytest::TempDir scratch;
    int status = 0;
    const std::string out =
        kytest::RunPython(scratch.Path(), kTablesDumpScript, folder + " " + tables + " " + binary, status);
    // A failed script does not end the function; whatever it printed is still parsed.
    EXPECT_EQ(status, 0) << out;
    TablesDump dump;
    TableDump* current = nullptr;
    if (deleted) *deleted = 0;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The tag and its blank take two characters. The size test also keeps substr from throwing
        // on an empty or one-character line.
        const std::string rest = line.size() > 2 ? line.substr(2) : "";
        if (line.compare(0, 2, "T ") == 0) {
            // Later F and R lines belong to this table until the next T line. Before the first T
            // line they have no table and end up in the failure branch.
            current = &dump[rest];
        } else if (current && line.compare(0, 2, "F ") == 0) {
            current->fields.push_back(rest);
        } else if (current && line.compare(0, 2, "R ") == 0) {
            current->rows.push_back(rest);
        } else if (line.compare(0, 2, "D ") == 0) {
            // The line is accepted even when the caller did not ask for the count, so it is not
            // reported as unexpected.
            if (deleted) *deleted += std::stoi(rest);
        } else {
            ADD_FAILURE() << "dbfread: " << line;
        }
    }
    return dump;
}

// Picks one scenario's rows and sorts them, so that two sets can be compared whatever their record
// order.
std::vector<std::string> RowsOf(const std::vector<std::string>& rows, const std::string& scenario) {
    std::vector<std::string> selected;
    // The closing "|" keeps an identifier from matching a longer one that starts with it:
    // "NO_SCEN=S1|" does not select a row of S12. Rows must therefore begin with NO_SCEN and have
    // a further column.
    const std::string prefix = "NO_SCEN=" + scenario + "|";
    for (const std::string& row : rows)
        if (row.compare(0, prefix.size(), prefix) == 0) selected.push_back(row);
    std::sort(selected.begin(), selected.end());
    return selected;
}

} // namespace sampletest
