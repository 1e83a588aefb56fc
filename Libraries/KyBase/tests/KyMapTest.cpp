/*
 * Runs the ordered map, multimap and set beside their standard counterparts, giving both the same
 * operations and comparing answers, order and size. The models use UnsignedLess, since the
 * containers order integer keys as unsigned by default. At intervals CheckTree verifies the
 * red-black structure underneath, which matching contents alone would not prove. Tests that count
 * allocations keep the containers in an inner block, so that their destructors have run before the
 * counts are expected to be zero. Seeds are fixed, so a failing random run can be repeated.
 */
#include "KyBase/KyMap.h"
#include "KyBase/KySet.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyContainerHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using kytest::CheckTree;
using kytest::CountingAllocator;

// Orders int keys by their bit pattern, as the containers under test do: 0 comes first, INT_MAX
// (0x7FFFFFFF) is followed directly by INT_MIN (0x80000000), and -1 (0xFFFFFFFF) is last. With the
// default signed order a std::map or std::set would disagree with them as soon as a negative key
// went in.
struct UnsignedLess {
    bool operator()(int a, int b) const { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); }
};

// Keys from a small range (many repeats) plus the extremes, negative numbers included.
int RandomKey(std::mt19937& rng) {
    static const int kEdges[] = {INT_MIN, INT_MAX, -1, 0};
    std::uniform_int_distribution<int> pick(0, 19);
    // One draw in twenty gives an extreme. The rest fall among 121 values, so thousands of steps
    // hit present keys often enough to exercise refusals and erasures.
    if (pick(rng) == 0) return kEdges[rng() % 4];
    return std::uniform_int_distribution<int>(-60, 60)(rng);
}

// Compares contents in both directions. The backward walk steps down from end() by hand, so it
// tests the predecessor step, including the one from end() to the largest entry. A failed ASSERT
// here leaves only this helper; the calling test carries on.
template <class Ky, class Model>
void ExpectSameOrder(const Ky& ky, const Model& model) {
    ASSERT_EQ(ky.size(), model.size());
    std::vector<typename Model::value_type> forward(ky.begin(), ky.end());
    ASSERT_TRUE(std::equal(forward.begin(), forward.end(), model.begin(), model.end()));
    std::vector<typename Model::value_type> backward;
    for (auto it = ky.end(); it != ky.begin();)
        backward.push_back(*--it);
    ASSERT_TRUE(std::equal(backward.begin(), backward.end(), model.rbegin(), model.rend()));
}

TEST(KyMap, AgreesWithStdMapOverRandomOperations) {
    std::mt19937 rng(1234);
    CountingAllocator alloc;
    {
        KyMap<int, int> map(&alloc);
        std::map<int, int, UnsignedLess> model;
        int serial = 0;
        for (int step = 0; step < 20000; ++step) {
            int key = RandomKey(rng);
            switch (rng() % 7) {
            case 0:
            case 1: {
                // The serial is raised in this call and reused in the next, so both containers get
                // the same value. Because it differs for each attempt, the comparison of values
                // below would reveal a repeated key that had overwritten the old entry.
                auto got = map.insert({key, ++serial});
                auto want = model.insert({key, serial});
                ASSERT_EQ(got.second, want.second);
                ASSERT_EQ(got.first->first, key);
                ASSERT_EQ(got.first->second,
                          want.first->second); // a refused insertion yields the existing one
                break;
            }
            case 2:
                ASSERT_EQ(map.erase(key), model.erase(key));
                break;
            case 3: {
                auto it = map.find(key);
                auto want = model.find(key);
                ASSERT_EQ(it == map.end(), want == model.end());
                if (want != model.end()) {
                    // Both iterators are consumed by the erasure, so the test goes on with the
                    // returned ones, which must stand on the same successor or both be at the end.
                    auto next = map.erase(it);
                    auto wantNext = model.erase(want);
                    ASSERT_EQ(next == map.end(), wantNext == model.end());
                    if (wantNext != model.end()) {
                        ASSERT_EQ(next->first, wantNext->first);
                    }
                }
                break;
            }
            case 4: {
                auto lb = map.lower_bound(key);
                auto wantLb = model.lower_bound(key);
                ASSERT_EQ(lb == map.end(), wantLb == model.end());
                if (wantLb != model.end()) {
                    ASSERT_EQ(lb->first, wantLb->first);
                }
                auto ub = map.upper_bound(key);
                auto wantUb = model.upper_bound(key);
                ASSERT_EQ(ub == map.end(), wantUb == model.end());
                if (wantUb != model.end()) {
                    ASSERT_EQ(ub->first, wantUb->first);
                }
                break;
            }
            case 5:
                // A missing key is first created with the value 0 and then raised to 1, so this
                // case inserts as well as updates.
                map[key] += 1;
                model[key] += 1;
                break;
            case 6:
                ASSERT_EQ(map.contains(key), model.count(key) == 1);
                break;
            }
            if (step % 500 == 0) {
                ASSERT_EQ(CheckTree(map.TreeCore()), "");
                ExpectSameOrder(map, model);
            }
        }
        ASSERT_EQ(CheckTree(map.TreeCore()), "");
        ExpectSameOrder(map, model);
        // Every node and the header block come from the map's own allocator.
        EXPECT_EQ(alloc.liveBlocks, static_cast<long>(map.size()) + 1);
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
    EXPECT_EQ(alloc.liveBytes, 0);
    EXPECT_EQ(alloc.sizeMismatches, 0);
}

// Shows the default order on fixed keys: integers and enums compare as unsigned values of their
// own width, other types by their operator<.
TEST(KyMap, IntegerKeysCompareUnsigned) {
    KyMap<int, char> ints;
    for (int k : {-1, 5, INT_MIN, 0, INT_MAX, -100})
        ints[k] = 'x';
    std::vector<int> order;
    for (auto& e : ints)
        order.push_back(e.first);
    // As unsigned values, -100 is 0xFFFFFF9C and -1 is 0xFFFFFFFF, so both follow INT_MIN at
    // 0x80000000.
    EXPECT_EQ(order, (std::vector<int>{0, 5, INT_MAX, INT_MIN, -100, -1}));

    KySet<int64_t> wide{-1, 1, INT64_MIN};
    // The same rule at 64 bits: INT64_MIN is 2^63 and -1 is 2^64 - 1, so the positive 1 comes
    // first.
    EXPECT_EQ(std::vector<int64_t>(wide.begin(), wide.end()), (std::vector<int64_t>{1, INT64_MIN, -1}));

    enum Signed : int { kMinus = -2, kPlus = 3 };
    KySet<Signed> enums{kMinus, kPlus};
    // -2 converts to 0xFFFFFFFE, which puts kPlus in front.
    EXPECT_EQ(*enums.begin(), kPlus);

    // Other keys use their operator<.
    KySet<b_s> names{"b", "a", "\xe9"};
    // The byte 0xE9 must sort behind the letters; compared as a signed char it would be negative
    // and come first.
    EXPECT_EQ(std::vector<b_s>(names.begin(), names.end()), (std::vector<b_s>{"a", "b", "\xe9"}));
}

TEST(KyMap, AtAndFindOfMissingKey) {
    KyMap<b_s, int> map;
    map["one"] = 1;
    EXPECT_EQ(map.at("one"), 1);
    // Caught by hand because the message text is checked too, which EXPECT_THROW does not do.
    try {
        map.at("two");
        FAIL() << "at() of a missing key must throw";
    } catch (const os_invalid_argument& e) {
        EXPECT_STREQ(e.what(), "key not found");
    }
    const auto& constMap = map;
    EXPECT_THROW(constMap.at("two"), os_invalid_argument);
    EXPECT_EQ(map.find("two"), map.end());
    EXPECT_EQ(map.size(), 1u); // neither look-up added anything
}

TEST(KyMap, RefusedInsertionKeepsValueAndBuildsNothing) {
    CountingAllocator alloc;
    {
        KyMap<int, b_s> map(&alloc);
        EXPECT_TRUE(map.try_emplace(7, "first").second);
        // Baseline with the one entry in place. Neither refused insertion below may leave a block
        // behind, including the node that emplace builds before it finds the key taken.
        long blocks = alloc.liveBlocks;
        auto r = map.try_emplace(7, "second");
        EXPECT_FALSE(r.second);
        EXPECT_EQ(r.first->second, "first");
        auto e = map.emplace(7, "third"); // built first, then dropped
        EXPECT_FALSE(e.second);
        EXPECT_EQ(e.first->second, "first");
        EXPECT_EQ(alloc.liveBlocks, blocks);
        // Unlike the calls above, this one overwrites the value of a key that is already present.
        map.insert_or_assign(7, b_s("fourth"));
        EXPECT_EQ(map.at(7), "fourth");
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyMap, CopyMoveAndReuseAfterMove) {
    CountingAllocator alloc;
    {
        KyMap<int, b_s> a(&alloc);
        // 7 and 50 have no common factor, so i * 7 % 50 visits each key from 0 to 49 once, in
        // scattered order. That gives exactly 50 entries, and key 3 exists for the erasure below.
        for (int i = 0; i < 50; ++i)
            a[i * 7 % 50] = b_s("v");
        KyMap<int, b_s> b = a;
        EXPECT_EQ(b.get_allocator(), &alloc);
        EXPECT_TRUE(a == b);
        EXPECT_EQ(CheckTree(b.TreeCore()), "");
        // The copy owns its nodes: erasing here must not touch `a`, which still has 50 entries
        // when it is moved from.
        b.erase(3);
        EXPECT_FALSE(a == b);

        KyMap<int, b_s> c = std::move(a);
        EXPECT_EQ(c.size(), 50u);
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.begin(), a.end());
        EXPECT_EQ(a.find(1), a.end());
        a[5] = b_s("again"); // a moved-from map stays usable
        EXPECT_EQ(a.size(), 1u);
        EXPECT_EQ(CheckTree(a.TreeCore()), "");

        // The assignments replace what c held: first the 50 entries by the 49 of b, then those by
        // the single entry that was put into `a` after its move.
        c = b;
        EXPECT_EQ(c.size(), 49u);
        c = std::move(a);
        EXPECT_EQ(c.size(), 1u);
        c = c; // self-assignment keeps everything
        EXPECT_EQ(c.at(5), "again");
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyMap, EmptyMapIteration) {
    KyMap<int, int> map;
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.rbegin(), map.rend());
    EXPECT_EQ(map.erase(map.end()), map.end()); // erasing end does nothing
    EXPECT_EQ(map.lower_bound(3), map.end());
    EXPECT_EQ(CheckTree(map.TreeCore()), "");
}

// The tree core's rules at the ends of the tree, seen through the containers.
TEST(KyTreeCore, StepsAroundTheEnds) {
    KyMap<int, int> map;
    for (int k : {5, 1, 9, 3})
        map[k] = k;
    auto last = map.end();
    --last;
    EXPECT_EQ(last->first, 9); // the step back from end is the largest
    auto after = last;
    ++after;
    EXPECT_EQ(after, map.end()); // the step on from the largest is end
    // The header node stands for end(). Stepping back from it has to give its right link, which
    // holds the largest node; decrementing end() relies on this.
    EXPECT_EQ(TreePrev(map.TreeCore().header, map.TreeCore().nil), map.TreeCore().header->right);

    // A single node: the root is also the largest and the smallest.
    KyMap<int, int> one;
    one[1] = 1;
    EXPECT_EQ(std::next(one.begin()), one.end());
    EXPECT_EQ(std::prev(one.end()), one.begin());
}

TEST(KyTreeCore, ErasingTheEndsKeepsHeaderLinks) {
    KyMap<int, int> map;
    for (int k = 1; k <= 20; ++k)
        map[k] = k;
    map.erase(map.begin()); // leftmost
    EXPECT_EQ(map.begin()->first, 2);
    map.erase(std::prev(map.end())); // rightmost
    EXPECT_EQ(std::prev(map.end())->first, 19);
    EXPECT_EQ(CheckTree(map.TreeCore()), "");
    // Takes the largest entry while the size is even and the smallest while it is odd, so the 18
    // remaining entries go from alternate ends. Each erasure therefore removes the node that one
    // of the header's links points to, and that link has to be moved to a neighbour.
    while (!map.empty()) {
        map.erase(map.size() % 2 ? map.begin() : std::prev(map.end()));
        ASSERT_EQ(CheckTree(map.TreeCore()), ""); // header left and right are the smallest and largest
    }
    const KyTree& t = map.TreeCore();
    EXPECT_EQ(t.header->parent, t.nil); // root nil
    // In an empty tree the left and right links lead back to the header itself. As the header is
    // also the end position, begin() equals end() without a special case.
    EXPECT_EQ(t.header->left, t.header);
    EXPECT_EQ(t.header->right, t.header);
    EXPECT_EQ(map.begin(), map.end());
}

// Sorted input would turn an unbalanced search tree into a chain 1000 nodes deep, so the height
// bound holds only if insertion rebalances in both directions.
TEST(KyTreeCore, SortedAndReverseInsertionsStayBalanced) {
    struct Case {
        const char* name;
        int first, step;
    };
    for (const Case& c : {Case{"ascending", 1, 1}, Case{"descending", 1000, -1}}) {
        SCOPED_TRACE(c.name);
        KySet<int> set;
        for (int i = 0, k = c.first; i < 1000; ++i, k += c.step) {
            ASSERT_TRUE(set.insert(k).second);
            // The key just inserted is refused again, whether it is the largest or the smallest.
            const auto again = set.insert(k);
            ASSERT_FALSE(again.second);
            ASSERT_EQ(*again.first, k);
        }
        int height = 0;
        ASSERT_EQ(CheckTree(set.TreeCore(), &height), "");
        EXPECT_LE(height, 2 * 10); // 2 log2(1001) < 20
        // Both runs insert exactly the keys 1 to 1000, the descending one ending at 1000 - 999 =
        // 1, so the same walk fits both. The keys are positive, so unsigned order is the usual
        // one.
        int expect = 1;
        for (int k : set)
            ASSERT_EQ(k, expect++);
    }
}

TEST(KyMultiMap, AgreesWithStdMultimapAndKeepsInsertionOrder) {
    std::mt19937 rng(99);
    CountingAllocator alloc;
    {
        KyMultiMap<int, int> map(&alloc);
        std::multimap<int, int, UnsignedLess> model;
        int serial = 0;
        for (int step = 0; step < 15000; ++step) {
            // Just 17 different keys over 15000 steps, so long runs of equal keys build up. The
            // serial in the value tells equal keys apart and shows whether they stay in insertion
            // order.
            int key = std::uniform_int_distribution<int>(-8, 8)(rng);
            switch (rng() % 5) {
            case 0:
            case 1: {
                auto it = map.insert({key, ++serial});
                model.insert({key, serial}); // std::multimap also puts it behind equal keys
                ASSERT_EQ(it->second, serial);
                break;
            }
            case 2:
                // Erasing by key removes the whole run of equal keys; the count returned is
                // compared as well.
                ASSERT_EQ(map.erase(key), model.erase(key));
                break;
            case 3: {
                // With an empty model the remainder below would divide by zero.
                if (model.empty()) break;
                size_t at = rng() % model.size();
                auto it = std::next(map.begin(), static_cast<long>(at));
                auto want = std::next(model.begin(), static_cast<long>(at));
                auto next = map.erase(it);
                auto wantNext = model.erase(want);
                ASSERT_EQ(next == map.end(), wantNext == model.end());
                if (wantNext != model.end()) {
                    // The value is compared and not the key, because the next entry often has the
                    // same key and only its serial identifies it.
                    ASSERT_EQ(next->second, wantNext->second);
                }
                break;
            }
            case 4: {
                ASSERT_EQ(map.count(key), model.count(key));
                auto f = map.find(key);
                auto wantF = model.find(key); // the first of the equal keys
                ASSERT_EQ(f == map.end(), wantF == model.end());
                if (wantF != model.end()) {
                    ASSERT_EQ(f->second, wantF->second);
                }
                break;
            }
            }
            if (step % 500 == 0) {
                ASSERT_EQ(CheckTree(map.TreeCore()), "");
                ExpectSameOrder(map, model);
            }
        }
        ExpectSameOrder(map, model);
        KyMultiMap<int, int> copy = map; // a copy keeps the order of equal keys
        ExpectSameOrder(copy, model);
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyMultiMap, AscendingKeysWithRepeatsKeepTheirInsertionOrder) {
    KyMultiMap<int, int> map;
    std::multimap<int, int, UnsignedLess> model;
    int serial = 0;
    // Apart from the final 3, each key is at least as large as those before it, so it belongs at
    // the right end, behind its equals. The 3 then has to find its place between 2 and the first
    // 5.
    for (int key : {1, 1, 2, 5, 5, 5, 9, -1, -1, 3}) { // -1 is the largest key as unsigned
        map.insert({key, ++serial});
        model.insert({key, serial});
    }
    ASSERT_EQ(CheckTree(map.TreeCore()), "");
    ExpectSameOrder(map, model);
}

TEST(KyMultiMap, ThreeEqualKeysAndErasingTheMiddleOne) {
    KyMultiMap<int, char> map;
    map.insert({2, 'x'});
    map.insert({1, 'a'});
    // This iterator is held across two more insertions and must still point to 'b' when it is used
    // to erase that one entry and not its equals.
    auto second = map.insert({1, 'b'});
    map.insert({0, 'y'});
    map.insert({1, 'c'});
    // The tree now reads 0y, 1a, 1b, 1c, 2x. The range starts at 1a and stops before 2x, so the
    // neighbouring keys test both of its ends.
    auto range = map.equal_range(1);
    std::vector<char> got;
    for (auto it = range.first; it != range.second; ++it)
        got.push_back(it->second);
    EXPECT_EQ(got, (std::vector<char>{'a', 'b', 'c'}));
    map.erase(second);
    got.clear();
    for (auto it = map.lower_bound(1); it != map.upper_bound(1); ++it)
        got.push_back(it->second);
    EXPECT_EQ(got, (std::vector<char>{'a', 'c'}));
}

TEST(KySet, AgreesWithStdSet) {
    std::mt19937 rng(7);
    KySet<int> set;
    std::set<int, UnsignedLess> model;
    for (int step = 0; step < 10000; ++step) {
        int key = RandomKey(rng);
        switch (rng() % 3) {
        case 0: {
            auto got = set.insert(key);
            ASSERT_EQ(got.second, model.insert(key).second);
            ASSERT_EQ(*got.first, key);
            break;
        }
        case 1:
            ASSERT_EQ(set.erase(key), model.erase(key));
            break;
        // The probe key may be absent, so this also covers a bound that falls between keys or past
        // the largest.
        case 2: {
            auto lb = set.lower_bound(key);
            auto want = model.lower_bound(key);
            ASSERT_EQ(lb == set.end(), want == model.end());
            if (want != model.end()) {
                ASSERT_EQ(*lb, *want);
            }
            break;
        }
        }
    }
    ASSERT_EQ(CheckTree(set.TreeCore()), "");
    ExpectSameOrder(set, model);
}

TEST(KySet, AssignSortedBuildsASoundTreeThatLaterChangesKeepSound) {
    // Sizes around the full levels: a complete tree, one node past it, one short of it.
    for (int size : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 31, 100, 1000, 1023, 1024}) {
        SCOPED_TRACE(size);
        CountingAllocator alloc;
        {
            std::vector<int> keys;
            for (int i = 0; i < size; ++i)
                keys.push_back(3 * i - size); // negative and positive, in the set's unsigned order below
            // AssignSorted wants strictly ascending keys in the set's own order. For size 5 the
            // loop makes -5, -2, 1, 4, 7, which sorts as unsigned to 1, 4, 7, -5, -2. Steps of 3
            // rule out repeats.
            std::sort(keys.begin(), keys.end(), UnsignedLess());
            KySet<int> set(&alloc);
            ASSERT_TRUE(set.AssignSorted(keys.begin(), keys.end()));
            int height = 0;
            ASSERT_EQ(CheckTree(set.TreeCore(), &height), "");
            // The bit width is the smallest height a binary tree of that size can have: 3 for 7
            // nodes, 4 for 8, 10 for 1000. This is stricter than the red-black limit, so the built
            // tree must be as flat as possible.
            EXPECT_LE(height, size == 0 ? 0 : std::bit_width(static_cast<unsigned>(size)));
            std::set<int, UnsignedLess> model(keys.begin(), keys.end());
            ExpectSameOrder(set, model);
            // The built tree takes insertions and erasures like any other.
            std::mt19937 rng(static_cast<unsigned>(size));
            for (int step = 0; step < 200; ++step) {
                // The built keys lie between -size and 2 * size - 3 with gaps of 3, so this range
                // yields keys that are present, keys in the gaps and keys beyond either end.
                const int key = std::uniform_int_distribution<int>(-size - 5, 2 * size + 5)(rng);
                if (rng() % 2)
                    ASSERT_EQ(set.insert(key).second, model.insert(key).second);
                else
                    ASSERT_EQ(set.erase(key), model.erase(key));
                // Checked after each change and not at intervals, because a wrong colouring from
                // the build may show only when a later insertion or erasure rebalances around it.
                ASSERT_EQ(CheckTree(set.TreeCore()), "");
            }
            ExpectSameOrder(set, model);
        }
        EXPECT_EQ(alloc.liveBlocks, 0);
    }
}

TEST(KySet, AssignSortedRefusesWhatItCannotBuildAndChangesNothing) {
    struct Case {
        const char* name;
        std::vector<int> before;
        std::vector<int> keys;
    };
    // The refusals cover both conditions: the set must be empty, and each key must be strictly
    // greater than the one before it. {-1, 0} looks ascending but is not, since -1 is the largest
    // unsigned value.
    const Case cases[] = {
        {"a repeated key", {}, {1, 2, 2, 3}},
        {"keys out of order", {}, {1, 3, 2}},
        {"unsigned order: -1 is the largest", {}, {-1, 0}},
        {"a set that is not empty", {5}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingAllocator alloc;
        {
            KySet<int> set(&alloc);
            set.insert(c.before.begin(), c.before.end());
            // Taken after the set is filled, so the comparison below shows that a refusal neither
            // keeps new nodes nor releases the old ones.
            const long blocks = alloc.liveBlocks;
            EXPECT_FALSE(set.AssignSorted(c.keys.begin(), c.keys.end()));
            EXPECT_EQ(alloc.liveBlocks, blocks);
            EXPECT_EQ(std::vector<int>(set.begin(), set.end()), c.before);
            ASSERT_EQ(CheckTree(set.TreeCore()), "");
        }
        EXPECT_EQ(alloc.liveBlocks, 0);
    }
}

TEST(KySet, AssignSortedThatFailsToCopyAKeyLeavesTheSetEmpty) {
    CountingAllocator alloc;
    {
        const std::vector<kytest::Fragile> keys = {1, 2, 3, 4, 5};
        // Fragile has no operator<, so the set needs this order. It takes references, so comparing
        // makes no copies and does not use up the countdown.
        struct FragileLess {
            bool operator()(const kytest::Fragile& a, const kytest::Fragile& b) const {
                return a.value < b.value;
            }
        };
        KySet<kytest::Fragile, FragileLess> set(&alloc);
        // Counts the instances alive before the attempt, those in the key vector included. Getting
        // the same number afterwards proves that the copies made before the throw were destroyed.
        const int live = kytest::Fragile::live;
        // Three copies succeed and the fourth throws, so the failure comes when part of the tree's
        // keys already exist.
        kytest::Fragile::countdown = 3;
        EXPECT_THROW(set.AssignSorted(keys.begin(), keys.end()), std::exception);
        // Must be switched off before the second attempt below, which copies the same keys and is
        // expected to succeed.
        kytest::Fragile::countdown = -1;
        EXPECT_TRUE(set.empty());
        EXPECT_EQ(kytest::Fragile::live, live);
        ASSERT_EQ(CheckTree(set.TreeCore()), "");
        // Still usable: the same keys now go in.
        EXPECT_TRUE(set.AssignSorted(keys.begin(), keys.end()));
        EXPECT_EQ(set.size(), 5u);
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

} // namespace
