/*
 * Drives the linked list through random edits beside a std::list, then through fixed cases for
 * iterator validity, empty lists, splicing, moves and a copy that throws halfway. Where a counting
 * allocator is used, the lists live in an inner block, so that they are destroyed before the test
 * expects zero live blocks. The fixed seed makes a failing random run repeatable.
 */
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyContainerHelpers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <list>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using kytest::CountingAllocator;
using kytest::Fragile;

// Copies the list into a vector by walking it forward, so that a whole sequence can be compared in
// one expectation.
template <class T>
std::vector<T> Std(const KyList<T>& l) {
    return std::vector<T>(l.begin(), l.end());
}

TEST(KyList, AgreesWithStdListOverRandomEdits) {
    std::mt19937 rng(11);
    CountingAllocator alloc;
    {
        KyList<int> list(&alloc);
        std::list<int> model;
        for (int step = 0; step < 5000; ++step) {
            // The position runs from 0 to size inclusive, so an insertion can also land at the
            // end. The erase case has to leave out that last value, because erasing end() of a
            // std::list is undefined.
            long at = model.empty() ? 0 : static_cast<long>(rng() % (model.size() + 1));
            switch (rng() % 6) {
            case 0:
                list.push_back(step);
                model.push_back(step);
                break;
            case 1:
                list.push_front(step);
                model.push_front(step);
                break;
            case 2: {
                auto it = list.insert(std::next(list.begin(), at), step);
                EXPECT_EQ(*it, step);
                model.insert(std::next(model.begin(), at), step);
                break;
            }
            case 3:
                if (at < static_cast<long>(model.size())) {
                    auto next = list.erase(std::next(list.begin(), at));
                    auto wantNext = model.erase(std::next(model.begin(), at));
                    ASSERT_EQ(next == list.end(), wantNext == model.end());
                }
                break;
            case 4:
                // Popping an empty KyList is a permitted no-op, but it is undefined for std::list,
                // hence the check on the model's side alone.
                list.pop_back();
                if (!model.empty()) model.pop_back();
                break;
            case 5:
                list.pop_front();
                if (!model.empty()) model.pop_front();
                break;
            }
            ASSERT_EQ(list.size(), model.size());
        }
        EXPECT_EQ(Std(list), std::vector<int>(model.begin(), model.end()));
        std::vector<int> backward(list.rbegin(), list.rend());
        EXPECT_EQ(backward, std::vector<int>(model.rbegin(), model.rend()));
        // One block per element and nothing more: unlike the map, the list takes no header block
        // from the allocator.
        EXPECT_EQ(alloc.liveBlocks, static_cast<long>(list.size()));
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyList, IteratorsSurviveOtherEdits) {
    KyList<b_s> list{"a", "b", "c"};
    // This iterator stays on "b" while nodes are added and removed around it, and later serves as
    // the insertion point for "ab".
    auto b = std::next(list.begin());
    list.push_front("0");
    list.push_back("d");
    list.erase(list.begin());
    list.erase(std::prev(list.end()));
    list.insert(b, "ab");
    EXPECT_EQ(*b, "b");
    EXPECT_EQ(Std(list), (std::vector<b_s>{"a", "ab", "b", "c"}));
    EXPECT_EQ(list.remove("ab"), 1u);
    EXPECT_EQ(list.remove_if([](const b_s& s) { return s == "c"; }), 1u);
    EXPECT_EQ(Std(list), (std::vector<b_s>{"a", "b"}));
}

TEST(KyList, EmptyListEdges) {
    KyList<int> list;
    EXPECT_THROW(list.front(), os_out_of_range);
    EXPECT_THROW(list.back(), os_out_of_range);
    list.pop_back(); // nothing to remove: no effect
    list.pop_front();
    EXPECT_EQ(list.erase(list.end()), list.end());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_TRUE(list.empty());
}

TEST(KyList, SpliceMovesEverythingAcrossAllocators) {
    CountingAllocator one, two;
    {
        KyList<int> a({1, 2}, &one);
        KyList<int> b({3, 4}, &one);
        KyList<int> c({5}, &two);
        a.splice(a.end(), b); // same allocator: the nodes move
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(one.liveBlocks, 4);
        // Nodes cannot change allocator, since each block must go back to the one that made it. So
        // 5 gets a new node from `one` and its old block in `two` is released, which brings that
        // count to 0.
        a.splice(std::next(a.begin()), c); // another allocator: the elements move
        EXPECT_TRUE(c.empty());
        EXPECT_EQ(two.liveBlocks, 0);
        EXPECT_EQ(Std(a), (std::vector<int>{1, 5, 2, 3, 4}));
        a.splice(a.begin(), a); // itself: nothing
        EXPECT_EQ(a.size(), 5u);
        b = a;
        EXPECT_TRUE(a == b);
        // Move assignment takes over the source's allocator as well: c began with `two` and now
        // answers `one`.
        c = std::move(b);
        EXPECT_EQ(c.get_allocator(), &one);
        EXPECT_TRUE(b.empty());
        b.push_back(8); // a moved-from list stays usable
        EXPECT_EQ(b.size(), 1u);
    }
    EXPECT_EQ(one.liveBlocks, 0);
    EXPECT_EQ(two.liveBlocks, 0);
}

TEST(KyList, FailedRangeInsertAddsNothing) {
    CountingAllocator alloc;
    {
        KyList<Fragile> list(&alloc);
        list.emplace_back(1);
        std::vector<Fragile> items{Fragile(2), Fragile(3), Fragile(4)};
        // Set after the vector is filled, because filling it from the braces copies elements too.
        // Two copies succeed and the next one throws, so the insertion fails with part of the
        // range already copied.
        Fragile::countdown = 2;
        EXPECT_THROW(list.insert(list.end(), items.begin(), items.end()), std::runtime_error);
        // The countdown is shared by all instances, so it is switched off again before anything
        // else copies a Fragile.
        Fragile::countdown = -1;
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().value, 1);
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

} // namespace
