#pragma once
// The schema-recording environment: a write into no table that notes, per stream name, the columns
// the table environment would fill. It behaves as the table environment to the objects (the same
// type, so the same branches run), takes every value and records each field's name and kind as the
// object streams itself, so a column's name stands only in the one stream routine that fills it.
// The key list a stream is opened with gives its first columns (identifiers, as every key of the
// scenario model is). Texts go to the text table and list lengths to the count table, as in the
// table environment, so neither makes a column.
//
// Records of several objects (or several classes) in one table merge: a column met for the first
// time goes at the end, so the columns stand in the order in which the records first stream them. A
// column met again with another kind is an error of the environment.
#include "KyBase/b_s.h"
#include "ScenLib/CStreamKeys.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenColumnKind.h"

#include <memory>
#include <string>
#include <vector>

class CNorStreamSchema;
struct ScenClassRow;

struct ScenRecordedColumn {
    std::string name;
    EScenColumnKind kind;
};

struct ScenRecordedTable {
    std::string stream;
    std::vector<ScenRecordedColumn> columns;
};

class CNorStreamEnvSchema : public INorvastStreamEnv {
public:
    CNorStreamEnvSchema();
    ~CNorStreamEnvSchema() override;
    CNorStreamEnvSchema(const CNorStreamEnvSchema&) = delete;
    CNorStreamEnvSchema& operator=(const CNorStreamEnvSchema&) = delete;

    int GetEnvType() const override { return kStreamEnvDatabase; }
    bool IsWriting() const override { return true; }
    bool IsReading() const override { return false; }
    bool IsRecordingSchema() const override { return true; }
    const char* GetErrors() const override;
    void AddError(const char* text) override;
    // Takes every count.
    INorvastStreamCount* GetCountStream() override;
    INorvastStream* FindStream(const char* name, const CStreamKeys& keys) override;
    void OpenStream(const char* name, const CStreamKeys& keys) override;
    void CloseStream(INorvastStream* stream, const char* name, const CStreamKeys& keys) override;
    void BegObject(const CNorvastID&) override {}
    void EndObject(const CNorvastID&) override {}

    // The tables in the order they were first opened.
    const std::vector<ScenRecordedTable>& GetTables() const { return m_tables; }
    // The names of the streams opened since the last call, in order; what one object streamed into.
    std::vector<std::string> TakeOpened();

private:
    friend class CNorStreamSchema;
    class CountStream : public INorvastStreamCount {
    public:
        void StreamCount(int32_t, const CNorvastID&, int32_t*) override {}
        bool HasCount(const CNorvastID&) override { return true; }
    };
    struct OpenStreamEntry {
        std::string name;
        b_s keys;
        std::unique_ptr<CNorStreamSchema> stream;
    };

    ScenRecordedTable& TableOf(const char* stream);
    // Merges the columns of one record into `table` (see the file comment).
    void MergeRecord(ScenRecordedTable& table, const std::vector<ScenRecordedColumn>& record);

    std::vector<ScenRecordedTable> m_tables;
    std::vector<OpenStreamEntry> m_open;
    std::vector<std::unique_ptr<CNorStreamSchema>> m_closed;
    std::vector<std::string> m_opened;
    CountStream m_count;
    b_s m_errors;
};

// Records the tables of the classes of `rows` (ScenClassRows.h), in row order: a sample of each
// class (INorScenarioObject::FillSchemaSample) streams through one recording environment, and a map
// holding the first sample saves its object list. False, with the class's name and what failed in
// `error`, when a sample fails to stream, records a column with two kinds, or streams first into
// another table than its row names.
bool RecordScenClassTables(const ScenClassRow* rows, size_t count, std::vector<ScenRecordedTable>& tables,
                           b_s& error);
