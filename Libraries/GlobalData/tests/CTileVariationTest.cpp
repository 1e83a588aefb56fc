#include "GlobalData/CTileVariation.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "TableWriterHelpers.h"
#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A key given by raw enumeration values, so the expected order can be computed from the numbers.
struct RawKey {
    int32_t terrain;
    int32_t ground;
    int32_t index;
};

// The engine map's order, worked out independently: buckets in index order, newest entry first in
// a bucket; 203 buckets, 2n+1 after the entries exceed three quarters of them.
std::vector<RawKey> ExpectedOrder(const std::vector<RawKey>& inserted) {
    size_t buckets = 203;
    for (size_t n = 1; n <= inserted.size(); ++n)
        if (n > buckets * 3 / 4) buckets = buckets * 2 + 1;
    std::vector<size_t> order(inserted.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto bucketOf = [&](const RawKey& k) {
        uint32_t hash = static_cast<uint32_t>(k.index) + static_cast<uint32_t>(k.terrain) * 4096u +
                        static_cast<uint32_t>(k.ground) * 256u;
        return (hash & 0x7FFFFFFFu) % buckets;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        size_t ba = bucketOf(inserted[a]), bb = bucketOf(inserted[b]);
        return ba != bb ? ba < bb : a > b;
    });
    std::vector<RawKey> out;
    for (size_t i : order)
        out.push_back(inserted[i]);
    return out;
}

TEST(CTileVariation, IteratesInTheEngineMapOrderThroughARebuild) {
    std::vector<RawKey> keys;
    // Indices 203 apart share a bucket while there are 203 buckets; several grounds and terrains mix
    // the buckets further; more than 152 keys force the rebuild to 407 buckets.
    for (int32_t i = 0; i < 60; ++i)
        keys.push_back({5, 3, i});
    for (int32_t i = 0; i < 60; ++i)
        keys.push_back({5, 3, i + 203});
    for (int32_t i = 0; i < 60; ++i)
        keys.push_back({7, 4, 80 - i});
    CTileVariation table;
    for (size_t n = 0; n < keys.size(); ++n) {
        const RawKey& k = keys[n];
        table.SetQuantity(k.index, LTerrainCategory(nullptr, k.terrain), LGroundCategory(nullptr, k.ground),
                          static_cast<int32_t>(n) + 1);
        if (n + 1 == 152) {
            // Before the rebuild: checked against the 203-bucket order too.
            std::vector<RawKey> first(keys.begin(), keys.begin() + 152);
            std::vector<RawKey> expected = ExpectedOrder(first);
            ASSERT_EQ(table.GetMap().bucket_count(), 203u);
            size_t i = 0;
            for (const auto& [key, quantity] : table) {
                ASSERT_LT(i, expected.size());
                EXPECT_EQ(key.index, expected[i].index) << i;
                EXPECT_EQ(key.terrain.GetValue(), expected[i].terrain) << i;
                ++i;
            }
        }
    }
    EXPECT_EQ(table.GetMap().bucket_count(), 407u);
    std::vector<RawKey> expected = ExpectedOrder(keys);
    size_t i = 0;
    for (const auto& [key, quantity] : table) {
        ASSERT_LT(i, expected.size());
        EXPECT_EQ(key.terrain.GetValue(), expected[i].terrain) << i;
        EXPECT_EQ(key.ground.GetValue(), expected[i].ground) << i;
        EXPECT_EQ(key.index, expected[i].index) << i;
        ++i;
    }
    EXPECT_EQ(i, keys.size());

    // Replacing a quantity keeps the entry's place and answers the later value.
    std::vector<int32_t> before;
    for (const auto& entry : table)
        before.push_back(entry.first.index);
    table.SetQuantity(10, LTerrainCategory(nullptr, 5), LGroundCategory(nullptr, 3), 99);
    std::vector<int32_t> after;
    for (const auto& entry : table)
        after.push_back(entry.first.index);
    EXPECT_EQ(before, after);
    EXPECT_EQ(table.GetQuantity(10, LTerrainCategory(nullptr, 5), LGroundCategory(nullptr, 3)), 99);
    EXPECT_EQ(table.GetQuantity(10, LTerrainCategory(nullptr, 3), LGroundCategory(nullptr, 5)), 0);
}

// "GTileDbi.dbf" rows written by a test, with the terrain and ground enumerations loaded.
class TileVariationTable : public ::testing::Test {
protected:
    using Rows = std::vector<gdtest::Row>;

    void SetUp() override {
        gdtest::WriteEnumTables(m_dir.Path());
        m_terrains = std::make_unique<LTerrainCategoryTable>(m_dir.Path().c_str(), m_env.get());
        m_grounds = std::make_unique<LGroundCategoryTable>(m_dir.Path().c_str(), m_env.get());
    }

    // Every required combination with a quantity of 2, terrain by terrain.
    static Rows CompleteRows() {
        Rows rows;
        for (const char* terrain : {"NE", "DW", "HE", "HU", "UN"}) {
            for (int i = 0; i <= 81; ++i)
                rows.push_back({terrain, "P", std::to_string(i), "2"});
            rows.push_back({terrain, "F", "0", "2"});
            if (std::string(terrain) == "NE")
                for (int i = 0; i <= 81; ++i)
                    rows.push_back({terrain, "W", std::to_string(i), "2"});
            for (int i = 0; i <= 5; ++i)
                rows.push_back({terrain, "M", std::to_string(i), "2"});
        }
        return rows;
    }
    static void Erase(Rows& rows, const std::string& terrain, const std::string& ground,
                      const std::string& index) {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](const gdtest::Row& r) {
                                      return r[0] == terrain && r[1] == ground && r[2] == index;
                                  }),
                   rows.end());
    }

    // Writes the table (TERRAIN 4 wide, so that too long codes can be stored) and loads it; the
    // message of the failure, or empty.
    std::string Load(const Rows& rows, bool withGround = true) {
        std::vector<ky::DbfField> fields = {
            {"TERRAIN", 'C', 4, 0}, {"GROUND", 'C', 3, 0}, {"NDX", 'N', 3, 0}, {"QTY", 'N', 3, 0}};
        Rows written = rows;
        if (!withGround) {
            fields.erase(fields.begin() + 1);
            for (gdtest::Row& r : written)
                r.erase(r.begin() + 1);
        }
        gdtest::WriteTable(m_dir / "GTileDbi.dbf", fields, written);
        // A fresh environment, so the table is read from the file just written.
        m_table.reset();
        m_env.reset();
        m_env = gdtest::MakeEnv();
        try {
            m_table = std::make_unique<CTileVariation>(m_dir.Path().c_str(), m_env.get());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }
    std::string Path() const { return m_dir / "GTileDbi.dbf"; }

    kytest::TempDir m_dir;
    gdtest::Env m_env = gdtest::MakeEnv();
    std::unique_ptr<LTerrainCategoryTable> m_terrains;
    std::unique_ptr<LGroundCategoryTable> m_grounds;
    std::unique_ptr<CTileVariation> m_table;
};

TEST_F(TileVariationTable, ReadsQuantitiesAndLaterRowsWin) {
    Rows rows = CompleteRows();
    rows.push_back({"hu", "p", "5", "9"}); // codes in either case; replaces the earlier quantity
    rows.push_back({"WT", "W", "3", "4"}); // water variants read as the neutral terrain
    rows.push_back({"DW", "W", "0", "1"}); // a combination nobody requires
    ASSERT_EQ(Load(rows), "");
    const CTileVariation& t = *m_table;
    EXPECT_EQ(t.GetQuantity(5, LTerrainCategory::L_HU, LGroundCategory::L_PLAIN), 9);
    EXPECT_EQ(t.GetQuantity(4, LTerrainCategory::L_HU, LGroundCategory::L_PLAIN), 2);
    EXPECT_EQ(t.GetQuantity(3, LTerrainCategory::L_NE, LGroundCategory::L_WATER), 4);
    EXPECT_EQ(t.GetQuantity(0, LTerrainCategory::L_DW, LGroundCategory::L_WATER), 1);
    // Never stored.
    EXPECT_EQ(t.GetQuantity(1, LTerrainCategory::L_DW, LGroundCategory::L_WATER), 0);
    EXPECT_EQ(t.GetQuantity(82, LTerrainCategory::L_NE, LGroundCategory::L_PLAIN), 0);
    EXPECT_EQ(t.GetQuantity(1, LTerrainCategory::L_HU, LGroundCategory::L_FOREST), 0);
    EXPECT_EQ(t.Size(), rows.size() - 2);
}

TEST_F(TileVariationTable, CompletenessChecksStopAtTheFirstMissingCombination) {
    struct Case {
        const char* what;
        std::function<void(Rows&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"complete", [](Rows&) {}, ""},
        {"no human forest", [](Rows& r) { Erase(r, "HU", "F", "0"); },
         "TileVariation: Missing tiles for Human, Forest"},
        {"dwarf plains come before human forest",
         [](Rows& r) {
             Erase(r, "HU", "F", "0");
             Erase(r, "DW", "P", "81");
         },
         "TileVariation: Missing tiles for Dwarf, Plains"},
        {"neutral water below one",
         [](Rows& r) {
             r.push_back({"NE", "W", "81", "0"});
         },
         "TileVariation: Missing tiles for Neutral, Water"},
        {"neutral mountains of size 5", [](Rows& r) { Erase(r, "NE", "M", "5"); },
         "TileVariation: Missing tiles for Neutral, Mountains"},
        {"undead mountains", [](Rows& r) { Erase(r, "UN", "M", "0"); },
         "TileVariation: Missing tiles for Undead, Mountains"},
        {"heretic plains", [](Rows& r) { Erase(r, "HE", "P", "40"); },
         "TileVariation: Missing tiles for Heretic, Plains"},
        {"a later row of quantity 0 replaces a good one",
         [](Rows& r) {
             r.push_back({"NE", "P", "0", "0"});
         },
         "TileVariation: Missing tiles for Neutral, Plains"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows = CompleteRows();
        c.change(rows);
        EXPECT_EQ(Load(rows), c.message);
    }
}

// Rows whose fields cannot be read fail the load with a clear message rather than being stored
// under a key no look-up can reach.
TEST_F(TileVariationTable, UnreadableRowsFailTheLoad) {
    {
        Rows rows = CompleteRows();
        rows.push_back({"NE", "P", "3", "x"});
        std::string message = Load(rows);
        EXPECT_EQ(message.rfind("DB: Error reading field 'QTY' in table '" + Path() + "' \n ", 0), 0u)
            << message;
    }
    {
        Rows rows = CompleteRows();
        rows.push_back({"NEUT", "P", "3", "1"});
        EXPECT_EQ(Load(rows), "DB: Invalid value 'NEUT' in field 'TERRAIN'.\n    Table is '" + Path() +
                                  "'\n    Query is '.T.'");
    }
    {
        std::string message = Load(CompleteRows(), false);
        EXPECT_EQ(message.rfind("DB: Error reading field 'GROUND' in table '" + Path() + "' \n ", 0), 0u)
            << message;
    }
}

} // namespace
