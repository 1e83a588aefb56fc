/*
 * Checks KyVector against std::vector and against its own rules for errors, aliasing and
 * ownership. Random edits are applied to both vectors in step and the contents compared at the
 * end. Other tests pass a vector its own elements, ask for impossible sizes and make element
 * copies throw. Where an allocator or element type keeps counts, the vectors live in an inner
 * block, so the counts are read after their destructors have run.
 */
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyContainerHelpers.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

namespace {

using kytest::CountingAllocator;
using kytest::Fragile;

template <class T>
std::vector<T> Std(const KyVector<T>& v) {
    return std::vector<T>(v.begin(), v.end());
}

TEST(KyVector, AgreesWithStdVectorOverRandomEdits) {
    std::mt19937 rng(5);
    CountingAllocator alloc;
    {
        KyVector<b_s> v(&alloc);
        std::vector<b_s> model;
        for (int step = 0; step < 4000; ++step) {
            b_s item(std::to_string(step).c_str());
            // The position may equal the size, which is valid for inserting but not for erasing
            // one element, hence the check in case 3. Both vectors get the same position and item.
            size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
            switch (rng() % 6) {
            case 0:
            case 1:
                v.push_back(item);
                model.push_back(item);
                break;
            case 2:
                v.insert(v.begin() + at, item);
                model.insert(model.begin() + static_cast<long>(at), item);
                break;
            case 3:
                if (at < model.size()) {
                    v.erase(v.begin() + at);
                    model.erase(model.begin() + static_cast<long>(at));
                }
                break;
            case 4: {
                size_t n = rng() % 4;
                v.insert(v.begin() + at, n, item);
                model.insert(model.begin() + static_cast<long>(at), n, item);
                break;
            }
            case 5: {
                // The end may fall past the last element, and such a step is skipped. When it
                // equals the start, an empty range is erased and nothing may change.
                size_t to = at + rng() % 5;
                if (to <= model.size()) {
                    v.erase(v.begin() + at, v.begin() + to);
                    model.erase(model.begin() + static_cast<long>(at), model.begin() + static_cast<long>(to));
                }
                break;
            }
            }
            ASSERT_EQ(v.size(), model.size());
        }
        EXPECT_EQ(Std(v), model);
        EXPECT_LE(v.size(), v.capacity());
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
    EXPECT_EQ(alloc.sizeMismatches, 0);
}

TEST(KyVector, ElementsOfItselfAsArguments) {
    // Each of these reads an element of the vector while the vector grows or shifts.
    KyVector<b_s> v;
    v.push_back("a");
    // Leaves no spare capacity, so the next push_back has to reallocate while its argument still
    // refers to the old block.
    v.shrink_to_fit();
    ASSERT_EQ(v.capacity(), v.size());
    v.push_back(v[0]); // reallocates while copying from the old block
    v.insert(v.begin(), v.back());
    v.emplace(v.begin() + 1, v[2]);
    v.insert(v.end(), v.begin(), v.end()); // a range from itself
    // The size goes 1, 2, 3, 4 through the single additions and then doubles to 8 when the vector
    // is inserted into itself.
    EXPECT_EQ(Std(v), (std::vector<b_s>(8, "a")));
    v[0] = "z";
    // Two copies of "z" land at 3 and 4 and make the size 10; resize then fills 10 and 11. The
    // assign keeps just the pair at 3 and 4, reading from the elements it replaces.
    v.insert(v.begin() + 3, 2, v[0]);
    v.resize(12, v[0]);
    EXPECT_EQ(v[3], "z");
    EXPECT_EQ(v[11], "z");
    v.assign(v.begin() + 3, v.begin() + 5);
    EXPECT_EQ(Std(v), (std::vector<b_s>{"z", "z"}));
}

TEST(KyVector, RangeAndLengthErrors) {
    KyVector<int> v{1, 2, 3};
    EXPECT_EQ(v.at(2), 3);
    try {
        v.at(3);
        FAIL() << "at() past the end must throw";
    } catch (const os_out_of_range& e) {
        EXPECT_STREQ(e.what(), "out of range error");
    }
    EXPECT_THROW(v.erase(v.end()), os_out_of_range);
    EXPECT_THROW(v.insert(v.begin() - 1, 5), os_out_of_range);
    try {
        v.reserve(KyVector<int>::max_size() + 1);
        FAIL() << "reserve beyond the maximum must throw";
    } catch (const os_length_error& e) {
        EXPECT_STREQ(e.what(), "length error");
    }
    EXPECT_THROW(v.resize(KyVector<int>::max_size() + 1), os_length_error);
    // The count alone equals the maximum; it is the three elements already held that push the
    // total over it.
    EXPECT_THROW(v.insert(v.end(), KyVector<int>::max_size(), 0), os_length_error);
    EXPECT_EQ(Std(v), (std::vector<int>{1, 2, 3})); // nothing changed by the refused requests
}

TEST(KyVector, ThrowingCopiesLeakNothingAndKeepTheElements) {
    CountingAllocator alloc;
    {
        KyVector<Fragile> v(&alloc);
        for (int i = 0; i < 4; ++i)
            v.emplace_back(i);
        v.shrink_to_fit();
        Fragile extra(9);
        Fragile::countdown = 2; // the new element and one old element are copied, then a copy fails
        EXPECT_THROW(v.push_back(extra), std::runtime_error);
        Fragile::countdown = -1;
        ASSERT_EQ(v.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i].value, i);

        // Now the very first copy fails, inside the constructor. The caller gets no vector to
        // destroy, so any block taken must be given back before the exception leaves.
        Fragile::countdown = 0;
        EXPECT_THROW((KyVector<Fragile>(3, extra, &alloc)), std::runtime_error);
        Fragile::countdown = -1;
    }
    EXPECT_EQ(Fragile::live, 0);
    EXPECT_EQ(alloc.liveBlocks, 0);
}

TEST(KyVector, CopyUsesTheSourceAllocatorAndMoveTakesTheBlock) {
    CountingAllocator alloc;
    {
        KyVector<int> a({1, 2, 3}, &alloc);
        KyVector<int> b = a;
        EXPECT_EQ(b.get_allocator(), &alloc);
        const int* block = a.data();
        KyVector<int> c = std::move(a);
        EXPECT_EQ(c.data(), block);
        EXPECT_TRUE(a.empty());
        a.push_back(4); // a moved-from vector stays usable
        // The copy b was made before the move, so it still holds 1, 2, 3 to compare c with.
        EXPECT_TRUE(b == c);
        c = a;
        EXPECT_EQ(Std(c), (std::vector<int>{4}));
    }
    EXPECT_EQ(alloc.liveBlocks, 0);
}

} // namespace
