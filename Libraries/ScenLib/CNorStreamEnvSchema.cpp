/*
 * Finds the columns of the scenario tables by letting sample objects run their own write routines.
 * RecordScenClassTables makes one sample for each row, streams it through a shared environment and
 * compares the first stream it opened with the table its row names. An open stream gathers the
 * fields between BegRecord and EndRecord, then has the environment merge them into the table of
 * its name. Fields streamed as two kinds are logged in the environment, while calls out of order
 * throw; for a sample, either one ends the recording with false.
 */
#include "ScenLib/CNorStreamEnvSchema.h"

#include "GlobalData/CNorvastID.h"
#include "KyBase/os_exception.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenClassRows.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>
#include <strings.h>

// A record stream of the recording environment: the fields of the current record in order, merged
// into the table at the record's end.
class CNorStreamSchema : public INorvastStream {
public:
    // Key names are copied, so the stream does not depend on the key list after construction. In a
    // new table this first merge puts the keys ahead of every other column.
    CNorStreamSchema(CNorStreamEnvSchema* env, const char* name, const CStreamKeys& keys)
        : m_env(env), m_name(name) {
        for (int32_t i = 0; i < keys.GetCount(); ++i)
            m_keys.push_back(ScenRecordedColumn{keys.GetKey(i)->name.c_str(), EScenColumnKind::kId});
        // A stream opened but never written still has its table, with its keys.
        m_env->MergeRecord(m_env->TableOf(m_name.c_str()), m_keys);
    }

    INorvastStreamEnv* GetEnv() const override { return m_env; }
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    const char* GetErrors() const override { return m_env->GetErrors(); }
    void AddError(const char* text) override { m_env->AddError(text); }
    void BegRecord() override {
        // Records do not nest here, unlike in the network stream: there is one m_record, and a
        // second BegRecord would discard the fields gathered so far.
        if (m_inRecord) ThrowScenarioError("CNorStreamSchema: Already in a record");
        m_inRecord = true;
        // Starting from the keys also drops the fields of the previous record.
        m_record = m_keys;
    }
    void EndRecord() override {
        if (!m_inRecord) ThrowScenarioError("CNorStreamSchema: Not in a record");
        m_inRecord = false;
        // The table is looked up again for each record; a reference kept from the constructor
        // could dangle once another stream adds a table and the vector moves its elements.
        m_env->MergeRecord(m_env->TableOf(m_name.c_str()), m_record);
    }
    // Sends objects into the branch that streams an optional field, such as BANNER in
    // CNorSubRace::Stream, so that its column is recorded.
    bool HasField(const char*) override { return true; }
    // The value pointers of this and the following calls are ignored, so what they point at does
    // not affect the result.
    void StreamString(const char* name, char*, int32_t) override { Add(name, EScenColumnKind::kString); }
    void StreamInt(const char* name, int32_t*) override { Add(name, EScenColumnKind::kInt); }
    // The table environment keeps a byte in an integer column.
    void StreamByte(const char* name, uint8_t*) override { Add(name, EScenColumnKind::kInt); }
    void StreamBool(const char* name, bool*) override { Add(name, EScenColumnKind::kFlag); }
    void StreamBinary(const char* name, void*, int32_t*, int32_t) override {
        Add(name, EScenColumnKind::kBinary);
    }
    void StreamId(const char* name, CNorvastID*) override { Add(name, EScenColumnKind::kId); }
    void StreamCurrency(const char* name, CCurrency*) override { Add(name, EScenColumnKind::kAmount); }
    // A text is a row of the text table.
    void StreamText(const char*, ScenarioText*) override {}

private:
    // Repeats are not looked for here: a field streamed twice in one record is reduced to one
    // column by MergeRecord.
    void Add(const char* name, EScenColumnKind kind) {
        if (!m_inRecord) ThrowScenarioFieldError(name, "CNorStreamSchema: Field outside a record");
        m_record.push_back(ScenRecordedColumn{name ? name : "", kind});
    }

    CNorStreamEnvSchema* m_env;
    std::string m_name;
    std::vector<ScenRecordedColumn> m_keys;
    std::vector<ScenRecordedColumn> m_record;
    bool m_inRecord = false;
};

CNorStreamEnvSchema::CNorStreamEnvSchema() = default;

CNorStreamEnvSchema::~CNorStreamEnvSchema() = default;

const char* CNorStreamEnvSchema::GetErrors() const {
    return m_errors.empty() ? nullptr : m_errors.c_str();
}

void CNorStreamEnvSchema::AddError(const char* text) {
    m_errors += text ? text : "";
    m_errors += "\n";
}

INorvastStreamCount* CNorStreamEnvSchema::GetCountStream() {
    return &m_count;
}

// Name and keys must both match, and the name's case counts, unlike in TableOf. Streams of one
// name with different keys can therefore be open together, and both feed the same table.
INorvastStream* CNorStreamEnvSchema::FindStream(const char* name, const CStreamKeys& keys) {
    const b_s text = keys.ToText();
    for (const OpenStreamEntry& entry : m_open)
        if (entry.name == (name ? name : "") && entry.keys == text) return entry.stream.get();
    return nullptr;
}

void CNorStreamEnvSchema::OpenStream(const char* name, const CStreamKeys& keys) {
    if (FindStream(name, keys)) ThrowScenarioFormatted("CNorStreamEnvSchema: '%s' is open", name ? name : "");
    m_open.push_back(OpenStreamEntry{name ? name : "", keys.ToText(), nullptr});
    // The constructor calls back into the environment to merge the keys, so the table exists as
    // soon as the stream is open.
    m_open.back().stream = std::make_unique<CNorStreamSchema>(this, name ? name : "", keys);
    // Names stay listed after the stream closes, repeats included, until TakeOpened empties the
    // list.
    m_opened.push_back(name ? name : "");
}

// The stream is found by its address alone; the name and keys are not compared.
void CNorStreamEnvSchema::CloseStream(INorvastStream* stream, const char*, const CStreamKeys&) {
    auto it = std::find_if(m_open.begin(), m_open.end(),
                           [stream](const OpenStreamEntry& entry) { return entry.stream.get() == stream; });
    if (it == m_open.end()) ThrowScenarioError("CNorStreamEnvSchema: Stream not open");
    // Kept until the environment goes, as the table environment keeps its streams: a routine may
    // still ask a stream it closed for its environment.
    m_closed.push_back(std::move(it->stream));
    // Only the entry goes. The stream object keeps its address in m_closed, and the same name and
    // keys can be opened again.
    m_open.erase(it);
}

// The swap leaves the list empty, so the next sample's names start at the front.
std::vector<std::string> CNorStreamEnvSchema::TakeOpened() {
    std::vector<std::string> opened;
    opened.swap(m_opened);
    return opened;
}

// Case is ignored and the first spelling is kept. The reference holds only until another new table
// is added.
ScenRecordedTable& CNorStreamEnvSchema::TableOf(const char* stream) {
    for (ScenRecordedTable& table : m_tables)
        if (strcasecmp(table.stream.c_str(), stream) == 0) return table;
    m_tables.push_back(ScenRecordedTable{stream, {}});
    return m_tables.back();
}

// Columns are matched without regard to case. If one record streams A, B and the next A, C, the
// table holds A, B, C. If A then comes with another kind, the first kind stays and the conflict is
// logged, not thrown, so one pass can gather several.
void CNorStreamEnvSchema::MergeRecord(ScenRecordedTable& table,
                                      const std::vector<ScenRecordedColumn>& record) {
    for (const ScenRecordedColumn& column : record) {
        auto it =
            std::find_if(table.columns.begin(), table.columns.end(), [&column](const ScenRecordedColumn& c) {
                return strcasecmp(c.name.c_str(), column.name.c_str()) == 0;
            });
        if (it == table.columns.end())
            table.columns.push_back(column);
        else if (it->kind != column.kind)
            AddError(ScenarioFormat("CNorStreamEnvSchema: Column '%s' of '%s' streamed as two kinds",
                                    column.name.c_str(), table.stream.c_str())
                         .c_str());
    }
}

namespace {

// Streams the sample; false with the exception's text.
bool StreamSchemaSample(INorScenarioObject& sample, CNorStreamEnvSchema& env, b_s& failure) {
    try {
        // The sample streams without an object map, so its Stream routine must cope with null
        // there.
        sample.Stream(nullptr, &env);
        return true;
    } catch (const os_exception& e) {
        failure = e.what() ? e.what() : "";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // A throw may leave a stream open or a record half filled in the environment, so the caller
    // gives up the whole recording after a false.
    return false;
}

} // namespace

// `tables` is assigned only on success and keeps its old content otherwise. With a count of 0 it
// becomes empty and the result is true.
bool RecordScenClassTables(const ScenClassRow* rows, size_t count, std::vector<ScenRecordedTable>& tables,
                           b_s& error) {
    const CNorvastID scenario = CNorvastID::FromParts(kIdCategoryScenario, 1, kIdTypeScenario, 0);
    CNorStreamEnvSchema env;
    std::unique_ptr<INorScenarioObject> first;
    for (size_t i = 0; i < count; ++i) {
        const ScenClassRow& row = rows[i];
        // The last part is the row's index plus 1, so row 0 gets 1 and row 1 gets 2; samples of
        // rows with the same idType still differ.
        std::unique_ptr<INorScenarioObject> sample = row.make(CNorvastID::FromParts(
            kIdCategoryScenario, scenario.GetNumber(), row.idType, static_cast<int>(i) + 1));
        // Must come before streaming: a field is recorded only when its call is reached, so a loop
        // over an empty list would leave no columns.
        sample->FillSchemaSample();
        b_s failure;
        // Any logged error ends the loop, so the log is empty when a sample starts. What it holds
        // afterwards comes from this sample, including a clash with columns of an earlier class.
        if (!StreamSchemaSample(*sample, env, failure) || env.GetErrors()) {
            error =
                ScenarioFormat("%s: %s", row.className, failure.empty() ? env.GetErrors() : failure.c_str());
            return false;
        }
        const std::vector<std::string> opened = env.TakeOpened();
        // Only the first stream is compared, so a class may go on to open others. A sample that
        // opened none passes whatever its row names, while a row without a table must open none.
        if (!opened.empty() && (!row.table || strcasecmp(opened.front().c_str(), row.table) != 0)) {
            error = ScenarioFormat("%s: streams into '%s', its row names '%s'", row.className,
                                   opened.front().c_str(), row.table ? row.table : "none");
            return false;
        }
        if (!first) first = std::move(sample);
    }
    // The map's own table: the list of its objects.
    if (first) {
        // The map takes the same scenario identifier from which the sample's own was built.
        CNorvastScenarioMap map(scenario);
        // release hands the sample over to the counted pointer, so it has one owner at a time. The
        // list is streamed only if the insertion succeeded.
        if (!map.InsertObjectShared(refcount_ptr<INorScenarioObject>(first.release())) ||
            !map.StreamObjects(&env)) {
            // A failed insertion need not have logged anything, hence the empty text in place of
            // null.
            error = ScenarioFormat("CNorvastScenarioMap: %s", env.GetErrors() ? env.GetErrors() : "");
            return false;
        }
    }
    tables = env.GetTables();
    return true;
}
