#pragma once
// Fixtures over the sample data set: the sample set, changed by the test, written into a temporary
// game folder. The fixture for the rule-record tables adds a holder of the test's own with the
// texts and the 31 enumerations of that folder, so that one table's loader can run alone. Whole
// loads go through GlobalDataLoad.
#include "GlobalData/CGlobalData.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextTable.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "KyDbf/CDBEnvironmentFactory.h"
#include "SampleData/SampleDataBuilder.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ruletest {

using Tables = std::map<std::string, CSampleTable>;

// The row of `table` whose `keyField` holds `key`, or null.
inline CSampleTable::Row* FindRow(CSampleTable& table, const std::string& keyField, const std::string& key) {
    int k = table.FieldIndex(keyField);
    for (CSampleTable::Row& row : table.rows)
        if (k >= 0 && row[static_cast<size_t>(k)] == key) return &row;
    return nullptr;
}

// Sets `field` of that row to `value` as it stands (a numeric field may then hold letters).
inline void SetField(CSampleTable& table, const std::string& keyField, const std::string& key,
                     const std::string& field, const std::string& value) {
    CSampleTable::Row* row = FindRow(table, keyField, key);
    int f = table.FieldIndex(field);
    ASSERT_NE(row, nullptr) << key;
    ASSERT_GE(f, 0) << field;
    (*row)[static_cast<size_t>(f)] = value;
}

inline std::string Field(const CSampleTable& table, const CSampleTable::Row& row, const std::string& field) {
    int f = table.FieldIndex(field);
    return f >= 0 ? row[static_cast<size_t>(f)] : std::string();
}

// The identifier written as `text` ("G000RR0001").
inline CNorvastID Id(const char* text) {
    return CNorvastID::FromString(text);
}

// The sample sources, a temporary game folder and a user of the dBASE environment; every test
// starts and ends with no global data loaded.
class SampleGameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GlobalDataResetForTests();
        std::string error;
        ASSERT_TRUE(LoadSampleTables(SampleDataSourceDir(), m_sources, error)) << error;
    }
    void TearDown() override {
        m_env.reset();
        GlobalDataResetForTests();
    }

    std::string Globals() const { return m_dir / "Globals"; }

    Tables m_sources;
    kytest::TempDir m_dir;
    std::unique_ptr<CProxyCodeBaseEnv> m_env;
};

class RuleRecordsFixture : public SampleGameFixture {
protected:
    void TearDown() override {
        m_holder.reset();
        SampleGameFixture::TearDown();
    }

    CSampleTable& Source(const std::string& file) { return m_sources.at("Globals/" + file); }

    // Writes the (changed) sources and makes a fresh holder with the texts and enumerations.
    void Build() {
        m_holder.reset();
        m_env.reset();
        std::string error;
        ASSERT_TRUE(WriteSampleTables(m_sources, m_dir.Path(), nullptr, error)) << error;
        m_env.reset(CDBEnvironmentFactory());
        m_holder = std::make_unique<CGlobalData>();
        b_s message;
        std::unique_ptr<CTextTable> texts =
            LoadTextTable("TGlobal.dbf", Globals().c_str(), m_env.get(), message);
        ASSERT_NE(texts, nullptr) << message.c_str();
        m_holder->Tables().Set(kSlotTexts, std::move(texts));
        for (int slot = kSlotFirstEnum; slot <= kSlotLastEnum; ++slot)
            m_holder->Tables().Set(slot, CreateEnumerationTable(slot, Globals().c_str(), m_env.get()));
    }

    // Runs `load` (which fills a slot of the test's holder, for instance) and answers the message of
    // its KyDbException, or "" when it succeeds.
    std::string Error(const std::function<void()>& load) {
        try {
            load();
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }

    // The whole load of the written folder through the process's holder; the result of the last call.
    GlobalLoadResult LoadAll() {
        // The process's holder builds its own enumeration tables; the test's holder goes first.
        m_holder.reset();
        GlobalLoadResult result;
        for (int call = 1; call <= 6; ++call) {
            result = GlobalDataLoad(Globals().c_str(), m_env.get());
            if (result.code != 1) break;
        }
        return result;
    }

    // A table's name as the loaders report it.
    std::string TableName(const std::string& file) const { return Globals() + "/" + file; }

    std::unique_ptr<CGlobalData> m_holder;
};

} // namespace ruletest
