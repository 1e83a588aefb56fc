#include "KyBase/KyHashMap.h"
#include "KyBase/StrHash.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyContainerHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using kytest::CountingAllocator;

// The order rule written out independently: buckets ascending, newest first inside a bucket, the
// bucket count growing to 2n+1 whenever an insertion makes the count exceed n * 0.75.
template <class K>
class OrderModel {
public:
    explicit OrderModel(size_t buckets) : m_buckets(buckets) {}
    bool Insert(const K& key, uint32_t hash) {
        for (auto& e : m_entries)
            if (e.key == key) return false;
        if (m_entries.size() + 1 > static_cast<size_t>(static_cast<double>(m_buckets) * 0.75))
            m_buckets = 2 * m_buckets + 1;
        m_entries.push_back({key, hash & 0x7FFFFFFFu, m_stamp++});
        return true;
    }
    bool Erase(const K& key) {
        auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
        if (it == m_entries.end()) return false;
        m_entries.erase(it);
        return true;
    }
    std::vector<K> Order() const {
        std::vector<Entry> sorted = m_entries;
        std::sort(sorted.begin(), sorted.end(), [this](const Entry& a, const Entry& b) {
            size_t ba = a.hash % m_buckets, bb = b.hash % m_buckets;
            return ba != bb ? ba < bb : a.stamp > b.stamp;
        });
        std::vector<K> keys;
        for (auto& e : sorted)
            keys.push_back(e.key);
        return keys;
    }
    size_t Buckets() const { return m_buckets; }

private:
    struct Entry {
        K key;
        uint32_t hash;
        uint64_t stamp;
    };
    size_t m_buckets;
    std::vector<Entry> m_entries;
    uint64_t m_stamp = 0;
};

template <class Map>
std::vector<typename Map::key_type> KeysInOrder(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (auto& e : map)
        keys.push_back(e.first);
    return keys;
}

TEST(KyHashMap, IterationOrderFollowsTheRuleThroughRebuilds) {
    struct Case {
        size_t start;
        int inserts;
        std::vector<std::pair<size_t, size_t>> growth; // (entries after the insertion, new bucket count)
    };
    const Case cases[] = {
        {203, 1300, {{153, 407}, {306, 815}, {612, 1631}, {1224, 3263}}},
        {1069, 900, {{802, 2139}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::mt19937 rng(static_cast<unsigned>(c.start));
        CountingAllocator alloc;
        {
            KyHashMap<int, int> map(c.start, &alloc);
            OrderModel<int> model(c.start);
            for (int i = 0; i < c.inserts; ++i) {
                // Large and negative keys too: the bucket uses the key with bit 31 cleared.
                int key = static_cast<int>(rng());
                bool added = map.insert({key, i}).second;
                ASSERT_EQ(added, model.Insert(key, static_cast<uint32_t>(key)));
                ASSERT_EQ(map.bucket_count(), model.Buckets());
                if (i % 7 == 3) { // some erasures between insertions
                    int victim = map.begin()->first;
                    ASSERT_EQ(map.erase(victim), 1u);
                    model.Erase(victim);
                }
                if (i % 97 == 0) {
                    ASSERT_EQ(KeysInOrder(map), model.Order());
                }
            }
            ASSERT_EQ(KeysInOrder(map), model.Order());
        }
        EXPECT_EQ(alloc.liveBlocks, 0);
        EXPECT_EQ(alloc.sizeMismatches, 0);

        // Insertions only: growth happens exactly when the count passes the threshold.
        KyHashMap<int, int> plain(c.start);
        std::vector<std::pair<size_t, size_t>> growth;
        for (int i = 0; i < c.inserts; ++i) {
            size_t before = plain.bucket_count();
            plain[i * 7919 + 1] = i;
            if (plain.bucket_count() != before) growth.push_back({plain.size(), plain.bucket_count()});
        }
        EXPECT_EQ(growth, c.growth);
    }
}

TEST(KyHashMap, EntriesFromDifferentOldBucketsStayNewestFirst) {
    // 3 buckets (threshold 2): 7 lands in bucket 1, then 0 in bucket 0. The third insertion rebuilds
    // to 7 buckets, where 7, 0 and 14 share bucket 0. Visiting the old buckets in order and pushing
    // each entry to the front would give 7 before 0; the rule wants the newest first.
    KyHashMap<int, char> map(3);
    map[7] = 'a';
    map[0] = 'b';
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{0, 7}));
    map[14] = 'c';
    EXPECT_EQ(map.bucket_count(), 7u);
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{14, 0, 7}));
    map[1] = 'd';
    EXPECT_EQ(KeysInOrder(map), (std::vector<int>{14, 0, 7, 1}));
}

TEST(KyHashMap, NameKeysHashWithStrHash) {
    KyHashMap<b_s, int> map;
    OrderModel<b_s> model(203);
    for (int i = 0; i < 400; ++i) {
        b_s name(("TABLE" + std::to_string(i * 31 % 997) + ".DBF").c_str());
        bool added = map.try_emplace(name, i).second;
        ASSERT_EQ(added, model.Insert(name, StrHash(name.data(), name.length())));
        ASSERT_EQ(map.bucket(name), (StrHash(name.data(), name.length()) & 0x7FFFFFFFu) % map.bucket_count());
    }
    EXPECT_EQ(map.bucket_count(), 815u);
    EXPECT_EQ(KeysInOrder(map), model.Order());
    EXPECT_EQ(map.at("TABLE0.DBF"), 0);
    EXPECT_EQ(map.find("table0.dbf"), map.end()); // case matters
    EXPECT_THROW(map.at("missing"), os_invalid_argument);
}

TEST(KyHashMap, CStringKeysCompareByText) {
    KyHashMap<const char*, int> map;
    char a[] = "name";
    char b[] = "name";
    EXPECT_TRUE(map.insert({a, 1}).second);
    auto again = map.insert({b, 2});
    EXPECT_FALSE(again.second); // another buffer with the same text is the same key
    EXPECT_EQ(again.first->second, 1);
    EXPECT_EQ(map.count("name"), 1u);
}

TEST(KyHashMap, EraseByIteratorAnswersTheNextEntry) {
    KyHashMap<int, int> map(5);
    for (int i = 0; i < 40; ++i)
        map[i * 3] = i;
    std::vector<int> all = KeysInOrder(map);
    std::vector<int> kept;
    bool drop = true;
    for (auto it = map.begin(); it != map.end(); drop = !drop) {
        if (drop) {
            it = map.erase(it);
        } else {
            kept.push_back(it->first);
            ++it;
        }
    }
    std::vector<int> expect;
    for (size_t i = 1; i < all.size(); i += 2)
        expect.push_back(all[i]);
    EXPECT_EQ(kept, expect);
    EXPECT_EQ(KeysInOrder(map), expect);
    EXPECT_EQ(map.erase(map.end()), map.end());
    EXPECT_EQ(map.erase(-5), 0u);
}

TEST(KyHashMap, ClearKeepsBucketsAndCopiesKeepOrder) {
    CountingAllocator alloc;
    {
        KyHashMap<int, b_s> map(203, &alloc);
        OrderModel<int> model(203);
        for (int i = 0; i < 200; ++i) { // all in bucket 0 of 203, spread out by the growth
            map[i * 203] = b_s("x");
            model.Insert(i * 203, static_cast<uint32_t>(i * 203));
        }
        EXPECT_EQ(map.bucket_count(), 407u);
        KyHashMap<int, b_s> copy = map;
        EXPECT_EQ(copy.bucket_count(), 407u);
        EXPECT_EQ(KeysInOrder(copy), model.Order());
        // The copy carries the insertion order on: new entries and later rebuilds still agree.
        for (int i = 0; i < 150; ++i) {
            copy[-i - 1] = b_s("new");
            model.Insert(-i - 1, static_cast<uint32_t>(-i - 1));
        }
        EXPECT_EQ(copy.bucket_count(), 815u);
        EXPECT_EQ(KeysInOrder(copy), model.Order());

        KyHashMap<int, b_s> moved = std::move(map);
        EXPECT_TRUE(map.empty());
        EXPECT_EQ(map.begin(), map.end());
        map[1] = b_s("again"); // a moved-from map stays usable
        EXPECT_EQ(map.size(), 1u);

        moved.clear();
        EXPECT_TRUE(moved.empty());
        EXPECT_EQ(moved.bucket_count(), 407u);
        EXPECT_EQ(moved.begin(), moved.end());
        moved[3] = b_s("y");
        EXPECT_EQ(moved.size(), 1u);
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyHashMap, ZeroBucketsIsTakenAsOne) {
    KyHashMap<int, int> map(0);
    EXPECT_EQ(map.bucket_count(), 1u);
    map[5] = 1; // 1 bucket has threshold 0: the first insertion grows to 3
    EXPECT_EQ(map.bucket_count(), 3u);
    EXPECT_EQ(map.at(5), 1);
}

} // namespace
