/*
 * Checks StringTree as a map from byte strings to int32_t values, in which the first value
 * inserted under a key wins. Insert reports whether the key was new and Find whether it is
 * present, writing the value only on success. The cases cover keys that are prefixes of others,
 * empty and null keys, high bytes, a comparison with std::map, and a very long key.
 */
#include "KyBase/StringTree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

TEST(StringTree, KeysThatArePrefixesOfEachOtherStayApart) {
    StringTree tree;
    EXPECT_TRUE(tree.Insert("AB", 1));
    EXPECT_TRUE(tree.Insert("A", 2));
    EXPECT_FALSE(tree.Insert("AB", 3)); // present: the first value stays
    int32_t value = 0;
    EXPECT_TRUE(tree.Find("AB", &value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(tree.Find("A", &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(tree.Find("ABC", &value));
    EXPECT_FALSE(tree.Find("B"));
    EXPECT_FALSE(tree.Find(""));
    EXPECT_EQ(value, 2); // untouched by a failed look-up
}

TEST(StringTree, EmptyAndNullKeys) {
    StringTree tree;
    EXPECT_FALSE(tree.Insert(nullptr, 1));
    EXPECT_FALSE(tree.Find(nullptr));
    EXPECT_TRUE(tree.Insert("", 7));
    EXPECT_FALSE(tree.Insert("", 8));
    int32_t value = 0;
    EXPECT_TRUE(tree.Find("", &value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(tree.Find("")); // the value is optional
}

TEST(StringTree, HighBytesAndLetterCaseMakeDistinctKeys) {
    StringTree tree;
    const char* keys[] = {"e", "\xe9", "E", "\x7f", "\x80\x01", "\xff"};
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_TRUE(tree.Insert(keys[i], i));
    for (int32_t i = 0; i < 6; ++i) {
        int32_t value = -1;
        EXPECT_TRUE(tree.Find(keys[i], &value)) << i;
        EXPECT_EQ(value, i);
    }
    // This byte was only passed through on the way to "\x80\x01"; a prefix of a stored key is not
    // itself a key.
    EXPECT_FALSE(tree.Find("\x80"));
}

TEST(StringTree, AgreesWithAMapOverManyKeys) {
    StringTree tree;
    std::map<std::string, int32_t> model;
    std::mt19937 rng(1234);
    for (int32_t i = 0; i < 3000; ++i) {
        // Keys have 0 to 5 characters from a set of five, so many repeat. emplace keeps the first
        // value too, and its result is what Insert must return.
        std::string key(rng() % 6, ' ');
        for (char& c : key)
            c = static_cast<char>("ab\xe1\x05Z"[rng() % 5]);
        const bool fresh = model.emplace(key, i).second;
        EXPECT_EQ(tree.Insert(key.c_str(), i), fresh) << key;
    }
    for (const auto& [key, value] : model) {
        int32_t found = -1;
        ASSERT_TRUE(tree.Find(key.c_str(), &found)) << key;
        EXPECT_EQ(found, value);
    }
    // Longer than the generated keys and containing 'c', which their alphabet lacks.
    EXPECT_FALSE(tree.Find("abcabcabc"));
}

TEST(StringTree, LongKeysAndClear) {
    StringTree tree;
    const std::string longKey(200000, 'k');
    ASSERT_TRUE(tree.Insert(longKey.c_str(), 5));
    EXPECT_TRUE(tree.Find(longKey.c_str()));
    // 199999 characters, one short of the stored key, so the search runs out just before the end.
    EXPECT_FALSE(tree.Find(longKey.substr(1).c_str()));
    StringTree moved(std::move(tree));
    EXPECT_TRUE(moved.Find(longKey.c_str()));
    moved.Clear();
    EXPECT_FALSE(moved.Find(longKey.c_str()));
    EXPECT_TRUE(moved.Insert(longKey.c_str(), 6)); // freed without deep recursion, usable again
}
