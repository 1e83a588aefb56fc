// What a scenario's save reads of its tables: its check and its write are one operation over the
// folder, which reads each byte of a table once; a table another program changed between two saves
// is read again as it then is.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "PlatformDbf/KyDbfFile.h"
#include "ScenLib/CNorStreamEnvDB.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace scentest;

namespace {

// A map of scenario `number` with `records` records of `entries` entries each: the entry table
// then spans several blocks of records and more than a table's first read.
std::unique_ptr<CNorvastScenarioMap> EntriesMap(int number, int records, int entries, int shift = 0) {
    auto map = std::make_unique<CNorvastScenarioMap>(ScenarioId(number));
    for (int i = 0; i < records; ++i) {
        CTestRecord* record = CTestRecord::Make(ObjectId(CTestRecord::kType, i, number), number * 7 + i);
        record->entries.clear();
        for (int e = 0; e < entries; ++e)
            record->entries.push_back(number * 1000000 + i * 100 + e + shift);
        EXPECT_TRUE(map->InsertObject(record));
    }
    return map;
}

// The bytes of the folder's tables together.
uint64_t FolderBytes(const std::string& folder) {
    uint64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        bytes += entry.file_size();
    return bytes;
}

// The map's records as the tables give them back.
std::vector<std::string> Loaded(int number, const std::string& folder) {
    CNorvastScenarioMap map(ScenarioId(number));
    std::string errors;
    EXPECT_TRUE(LoadMapFromTables(map, folder, &errors)) << errors;
    return ObjectRecords(map);
}

class ScenTablesSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestRecord();
        CreateTestTables(m_dir.Path());
    }
    kytest::TempDir m_dir;
};

// A save overwriting the rows of the one before reads no byte of a table twice: the write works on
// the files its check opened, and a scan reads on from where a table's first read ended. Each save
// writes what the tables then give back.
TEST_F(ScenTablesSaveTest, ASaveReadsEachTableOnce) {
    const std::string entries = m_dir / "STestE.dbf";
    std::string errors;
    for (int save = 0; save < 3; ++save) {
        SCOPED_TRACE(save);
        // The second save rewrites the same rows, the third changes every entry.
        auto map = EntriesMap(1, 1000, 40, save == 2 ? 1 : 0);
        const uint64_t before = ky::DbfFile::BytesRead();
        ASSERT_TRUE(SaveMapToTables(*map, m_dir.Path(), &errors)) << errors;
        const uint64_t read = ky::DbfFile::BytesRead() - before;
        ASSERT_GT(std::filesystem::file_size(entries), 3u * 320 * 1024);
        if (save > 0) {
            EXPECT_GE(read, std::filesystem::file_size(entries) - 1);
            EXPECT_LE(read, FolderBytes(m_dir.Path()));
        }
        EXPECT_EQ(Loaded(1, m_dir.Path()), ObjectRecords(*map));
    }
}

// Between two saves another program rewrites a table, its rows in another order at the same size,
// with the modification time it had: the next save reads the table as it now is, and overwrites
// its own scenario's rows where they now lie, never the other scenario's.
TEST_F(ScenTablesSaveTest, ATableChangedBetweenTwoSavesIsReadAgain) {
    const std::string entries = m_dir / "STestE.dbf";
    std::string errors;
    auto first = EntriesMap(1, 300, 20), second = EntriesMap(2, 300, 20);
    ASSERT_TRUE(SaveMapToTables(*first, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*second, m_dir.Path(), &errors)) << errors;
    ASSERT_TRUE(SaveMapToTables(*first, m_dir.Path(), &errors)) << errors;

    // The two scenarios' rows, as many of each, change places: the first scenario's rows now lie
    // where the second's lay.
    std::vector<uint8_t> bytes = kytest::ReadBytes(entries);
    const size_t header = size_t(bytes[8]) | size_t(bytes[9]) << 8;
    const size_t count = size_t(bytes[4]) | size_t(bytes[5]) << 8 | size_t(bytes[6]) << 16;
    ASSERT_EQ(count, 2u * 300 * 20);
    ASSERT_EQ((bytes.size() - header - 1) % count, 0u);
    const size_t half = (bytes.size() - header - 1) / 2;
    std::vector<uint8_t> swapped = bytes;
    std::copy_n(bytes.begin() + std::ptrdiff_t(header + half), half,
                swapped.begin() + std::ptrdiff_t(header));
    std::copy_n(bytes.begin() + std::ptrdiff_t(header), half,
                swapped.begin() + std::ptrdiff_t(header + half));
    const auto stamp = std::filesystem::last_write_time(entries);
    kytest::WriteBytes(entries, swapped);
    std::filesystem::last_write_time(entries, stamp);

    auto changed = EntriesMap(1, 300, 20, 5);
    ASSERT_TRUE(SaveMapToTables(*changed, m_dir.Path(), &errors)) << errors;
    EXPECT_EQ(Loaded(1, m_dir.Path()), ObjectRecords(*changed));
    EXPECT_EQ(Loaded(2, m_dir.Path()), ObjectRecords(*second));
}

} // namespace
