/*
 * Checks quick_string, whose template argument is the buffer size including the terminator, so
 * quick_string<5> holds four characters. Text that does not fit throws os_length_error and leaves
 * the old content, except through assign_cut, which shortens it.
 */
#include "KyBase/os_exception.h"
#include "KyBase/quick_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(quick_string, HoldsUpToCapacityAndRefusesMore) {
    quick_string<5> s;
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.capacity(), 4u);
    s = "abcd";
    EXPECT_EQ(s.length(), 4);
    try {
        s = "abcde";
        FAIL() << "a fifth character does not fit";
    } catch (const os_length_error& e) {
        EXPECT_STREQ(e.what(), "length error");
    }
    EXPECT_EQ(s, "abcd"); // unchanged by the refused request
    EXPECT_THROW(s += 'x', os_length_error);
    EXPECT_THROW(s.resize(5), os_length_error);
    EXPECT_EQ(s, "abcd");
    s.resize(2);
    // Fills the string exactly to its capacity of 4, which is still accepted.
    s += "yz";
    EXPECT_EQ(s, "abyz");
    s.assign_cut("0123456789");
    EXPECT_EQ(s, "0123");
    s = nullptr;
    EXPECT_TRUE(s.empty());
    // Three characters need a fourth byte for the terminator, so construction is refused too.
    EXPECT_THROW((quick_string<3>("abc")), os_length_error);
}

TEST(quick_string, KeepsBytesAndComparesUnsigned) {
    quick_string<37> a("\xe9t\xe9");
    quick_string<37> b("zz");
    EXPECT_LT(b, a); // 0xE9 sorts after 'z' as strcmp does
    EXPECT_LT(quick_string<8>("ab"), quick_string<8>("abc"));
    // Strings of different capacities compare by content alone.
    EXPECT_TRUE(a == quick_string<4>("\xe9t\xe9"));
    quick_string<37> self("abcdef");
    self.assign(self.c_str() + 2, 3); // overlapping source
    EXPECT_EQ(self, "cde");
}

} // namespace
