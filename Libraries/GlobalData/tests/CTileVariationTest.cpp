#include "GlobalData/CTileVariation.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/LEnumerations.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using kytest::TestWorld;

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

// "GTileDbi.dbf" of the valid set, which holds every required combination, changed by a test and
// loaded with the set's terrain and ground enumerations.
class TileVariationTable : public ::testing::Test {
protected:
    void SetUp() override { m_world.Build(); }

    // The key of a row: terrain code, ground code, variation index.
    static TestWorld::Fields Key(const char* terrain, const char* ground, int index) {
        return {{"TERRAIN", terrain}, {"GROUND", ground}, {"NDX", std::to_string(index)}};
    }
    void Add(const char* terrain, const char* ground, const char* index, const char* quantity) {
        m_world.Add(kFile, {{"TERRAIN", terrain}, {"GROUND", ground}, {"NDX", index}, {"QTY", quantity}});
    }
    void Erase(const char* terrain, const char* ground, int index) {
        m_world.Remove(kFile, Key(terrain, ground, index));
    }
    int32_t Quantity(const char* terrain, const char* ground, int index) const {
        return std::atoi(m_world.Value(kFile, Key(terrain, ground, index), "QTY").c_str());
    }

    // Writes the table and loads it; the message of the failure, or empty.
    std::string Load() {
        m_table.reset();
        m_world.Write();
        try {
            m_table = std::make_unique<CTileVariation>(m_world.Globals().c_str(), m_world.Env());
        } catch (const KyDbException& e) {
            return e.what();
        }
        return "";
    }
    std::string Path() const { return m_world.TableName(kFile); }

    static constexpr const char* kFile = "GTileDbi.dbf";
    TestWorld m_world;
    std::unique_ptr<CTileVariation> m_table;
};

TEST_F(TileVariationTable, ReadsQuantitiesAndLaterRowsWin) {
    Add("hu", "p", "5", "9"); // codes in either case; replaces the earlier quantity
    Add("WT", "W", "3", "4"); // water variants read as the neutral terrain
    Add("DW", "W", "0", "1"); // a combination nobody requires
    ASSERT_EQ(Load(), "");
    const CTileVariation& t = *m_table;
    EXPECT_EQ(t.GetQuantity(5, LTerrainCategory::L_HU, LGroundCategory::L_PLAIN), 9);
    EXPECT_EQ(t.GetQuantity(4, LTerrainCategory::L_HU, LGroundCategory::L_PLAIN), Quantity("HU", "P", 4));
    EXPECT_EQ(t.GetQuantity(3, LTerrainCategory::L_NE, LGroundCategory::L_WATER), 4);
    EXPECT_EQ(t.GetQuantity(0, LTerrainCategory::L_DW, LGroundCategory::L_WATER), 1);
    // Never stored.
    EXPECT_EQ(t.GetQuantity(1, LTerrainCategory::L_DW, LGroundCategory::L_WATER), 0);
    EXPECT_EQ(t.GetQuantity(82, LTerrainCategory::L_NE, LGroundCategory::L_PLAIN), 0);
    EXPECT_EQ(t.GetQuantity(1, LTerrainCategory::L_HU, LGroundCategory::L_FOREST), 0);
    EXPECT_EQ(t.Size(), m_world.Table(kFile).rows.size() - 2);
}

TEST_F(TileVariationTable, CompletenessChecksStopAtTheFirstMissingCombination) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    };
    const Case cases[] = {
        {"complete", [] {}, ""},
        {"no human forest", [&] { Erase("HU", "F", 0); }, "TileVariation: Missing tiles for Human, Forest"},
        {"dwarf plains come before human forest",
         [&] {
             Erase("HU", "F", 0);
             Erase("DW", "P", 81);
         },
         "TileVariation: Missing tiles for Dwarf, Plains"},
        {"neutral water below one", [&] { Add("NE", "W", "81", "0"); },
         "TileVariation: Missing tiles for Neutral, Water"},
        {"neutral mountains of size 5", [&] { Erase("NE", "M", 5); },
         "TileVariation: Missing tiles for Neutral, Mountains"},
        {"undead mountains", [&] { Erase("UN", "M", 0); },
         "TileVariation: Missing tiles for Undead, Mountains"},
        {"heretic plains", [&] { Erase("HE", "P", 40); }, "TileVariation: Missing tiles for Heretic, Plains"},
        {"a later row of quantity 0 replaces a good one", [&] { Add("NE", "P", "0", "0"); },
         "TileVariation: Missing tiles for Neutral, Plains"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Reset();
        c.change();
        EXPECT_EQ(Load(), c.message);
    }
}

// Rows whose fields cannot be read fail the load with a clear message rather than being stored
// under a key no look-up can reach.
TEST_F(TileVariationTable, UnreadableRowsFailTheLoad) {
    {
        Add("NE", "P", "3", "x");
        std::string message = Load();
        EXPECT_EQ(message.rfind("DB: Error reading field 'QTY' in table '" + Path() + "' \n ", 0), 0u)
            << message;
    }
    {
        // A terrain field wide enough for a code of four letters.
        m_world.Reset();
        CSampleTable& table = m_world.Table(kFile);
        table.fields[static_cast<size_t>(table.FieldIndex("TERRAIN"))].width = 4;
        Add("NEUT", "P", "3", "1");
        EXPECT_EQ(Load(), "DB: Invalid value 'NEUT' in field 'TERRAIN'.\n    Table is '" + Path() +
                              "'\n    Query is '.T.'");
    }
    {
        m_world.Reset();
        m_world.DropField(kFile, "GROUND");
        std::string message = Load();
        EXPECT_EQ(message.rfind("DB: Error reading field 'GROUND' in table '" + Path() + "' \n ", 0), 0u)
            << message;
    }
}

} // namespace
