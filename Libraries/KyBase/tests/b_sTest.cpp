/*
 * Exercises b_s, a growable byte string with explicit lengths, and the os_exception types it
 * throws. The tests cover growth of the capacity, sources that lie in the string's own buffer,
 * byte order, and positions at and past the end. Two further tests make growth fail, by length and
 * by memory, and require the old text to survive. The last one pins the texts that what() returns.
 */
#include "KyBase/b_s.h"
#include "KyBase/os_exception.h"
#include "KyHeapLimit.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

TEST(b_s, EmptyStringReadsAsEmptyTextAndCapacityGrowsInStepsOf16) {
    b_s s;
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.capacity(), 0u);
    s = "abc";
    EXPECT_EQ(s.capacity(), 16u);
    s.append("0123456789ab"); // 15 characters + terminator still fit
    EXPECT_EQ(s.capacity(), 16u);
    // Sixteen characters plus the terminator need 17 bytes, so the capacity moves to the next
    // step, 32.
    s += 'x';
    EXPECT_EQ(s.length(), 16);
    EXPECT_EQ(s.capacity(), 32u);
}

TEST(b_s, KeepsBytesIncludingZeroAndHighBytes) {
    const char bytes[] = {'a', '\0', static_cast<char>(0xE9), 'b'};
    b_s s(bytes, 4);
    EXPECT_EQ(s.length(), 4);
    // Comparing with an explicit length goes past the zero byte, where a C string comparison would
    // stop.
    EXPECT_EQ(s.compare(bytes, 4), 0);
    EXPECT_EQ(static_cast<unsigned char>(s[2]), 0xE9);
}

TEST(b_s, SelfAppendAndAssignFromOwnBytes) {
    b_s s("abcdef");
    // The source is part of the buffer being changed, so its bytes must survive any move or
    // growth: "abcdef" plus "cde".
    s.append(s.c_str() + 2, 3);
    EXPECT_EQ(s, "abcdefcde");
    s.assign(s.c_str() + 1, 2);
    EXPECT_EQ(s, "bc");
}

TEST(b_s, CompareOrdersBytesThenLength) {
    EXPECT_LT(b_s("ab"), b_s("abc"));
    EXPECT_LT(b_s("abc"), b_s("abd"));
    EXPECT_LT(b_s("a"), b_s("\xe9")); // unsigned byte order
    EXPECT_EQ(b_s("abc").compare("abc", 3), 0);
}

TEST(b_s, FindSubstrReplace) {
    b_s s("one two one");
    EXPECT_EQ(s.find("one"), 0);
    EXPECT_EQ(s.find("one", 1), 8);
    EXPECT_EQ(s.find("three"), -1);
    EXPECT_EQ(s.find("one", 11), -1); // start at the end
    EXPECT_EQ(s.find("one", 50), -1);
    EXPECT_EQ(s.substr(4, 3), "two");
    EXPECT_EQ(s.substr(8), "one");
    // Position 11 equals the length and is valid, giving an empty string; 12 is the first that
    // throws.
    EXPECT_EQ(s.substr(11), "");
    EXPECT_THROW(s.substr(12), os_out_of_range);
    s.replace(4, 3, "2", 1);
    EXPECT_EQ(s, "one 2 one");
    // Position 9 is the end of the text, so the count of 5 is cut to 0 and the call just appends.
    s.replace(9, 5, "!", 1);
    EXPECT_EQ(s, "one 2 one!");
    EXPECT_THROW(s.replace(11, 0, "x", 1), os_out_of_range);
}

TEST(b_s, GrowingBeyondTheLargestLengthThrowsAndChangesNothing) {
    const size_t tooLong = static_cast<size_t>(b_s::kMaxLength) + 1;
    const char* bytes = "x"; // never read: the length is checked first
    struct Case {
        const char* name;
        void (*grow)(b_s&, const char*, size_t);
    };
    // Each entry aims at a total of exactly kMaxLength + 1. For "abc", append adds n - 3 to 3, and
    // replace removes 1 and adds n - 2.
    const Case cases[] = {
        {"make", [](b_s&, const char* p, size_t n) { b_s made(p, n); }},
        {"assign", [](b_s& s, const char* p, size_t n) { s.assign(p, n); }},
        {"append", [](b_s& s, const char* p, size_t n) { s.append(p, n - s.size()); }},
        {"resize", [](b_s& s, const char*, size_t n) { s.resize(n); }},
        {"reserve", [](b_s& s, const char*, size_t n) { s.reserve(n); }},
        {"replace", [](b_s& s, const char* p, size_t n) { s.replace(1, 1, p, n - s.size() + 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b_s s("abc");
        EXPECT_THROW(c.grow(s, bytes, tooLong), os_length_error);
        EXPECT_EQ(s, "abc");
    }
}

TEST(b_s, ARefusedBlockThrowsAndKeepsTheString) {
    b_s s("abc");
    // Built before the limit applies, since this text itself needs more than 64 bytes.
    const std::string longText(100, 'z');
    {
        kytest::ScopedHeapLimit limit(64);
        EXPECT_THROW(s.append(longText.c_str()), std::bad_alloc);
        EXPECT_THROW(s = longText.c_str(), std::bad_alloc);
        EXPECT_THROW(s.replace(0, 0, longText.c_str(), longText.size()), std::bad_alloc);
    }
    EXPECT_EQ(s, "abc");
    // The limit ended with its scope, so the same append now succeeds: 3 + 100 characters.
    s.append(longText.c_str());
    EXPECT_EQ(s.length(), 103);
}

TEST(os_exception, WhatTexts) {
    os_exception plain;
    EXPECT_EQ(plain.what(), nullptr);
    try {
        ThrowLengthError();
    } catch (const os_exception& e) {
        EXPECT_STREQ(e.what(), "length error");
        EXPECT_NE(dynamic_cast<const os_length_error*>(&e), nullptr);
    }
    try {
        ThrowOutOfRange();
    } catch (const os_logic_error& e) {
        EXPECT_STREQ(e.what(), "out of range error");
    }
    try {
        ThrowKeyNotFound();
    } catch (const os_invalid_argument& e) {
        EXPECT_STREQ(e.what(), "key not found");
    }
}
