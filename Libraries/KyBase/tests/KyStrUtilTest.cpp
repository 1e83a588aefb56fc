/*
 * Checks the string helpers and RawBuffer, mostly with tables of inputs and expected results. The
 * string helpers edit their argument in place or, like NextToken, move a position that the caller
 * passes back in, so the tests check both the result and what is left behind. The RawBuffer tests
 * follow one buffer through growing, shrinking and freeing, and then use a heap limit to make
 * allocations fail and check the size and pointer that remain.
 */
#include "KyBase/KyStrUtil.h"
#include "KyBase/RawBuffer.h"
#include "KyHeapLimit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

TEST(KyStrUtil, IntToStringWritesSignedDecimal) {
    // INT32_MIN is the edge case: its magnitude, 2147483648, does not fit in an int32_t, so a
    // plain negation before writing the digits would overflow.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {1234567, "1234567"},
        {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(IntToString(value), text) << value;
}

TEST(KyStrUtil, ReplaceTagReplacesOnlyTheFirstOccurrence) {
    struct Case {
        const char* text;
        const char* tag;
        const char* value;
        bool replaced;
        const char* result;
    };
    const Case cases[] = {
        {"%N% and %N%", "%N%", "x", true, "x and %N%"},
        {"%N% and %N%", "%M%", "x", false, "%N% and %N%"},
        {"Hello %NAME%!", "%NAME%", "Tarn", true, "Hello Tarn!"},
        {"%NAME%", "%NAME%", "", true, ""},
        {"%name%", "%NAME%", "x", false, "%name%"}, // case-sensitive
        {"ab%Q", "%QTY%", "1", false, "ab%Q"},      // tag cut off at the end
        {"", "%N%", "x", false, ""},
        {"abc", "", "x", false, "abc"},           // an empty tag never occurs
        {"%A%%A%", "%A%", "%A%", true, "%A%%A%"}, // the value may contain the tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        b_s s(c.text);
        // The text is compared even when false is expected, because a tag that is not found must
        // leave the string as it was.
        EXPECT_EQ(ReplaceTag(s, c.tag, c.value), c.replaced);
        EXPECT_EQ(s, c.result);
    }
}

TEST(KyStrUtil, RepeatedReplaceTagFillsEveryOccurrence) {
    b_s s("%N%, %N% and %N%");
    int calls = 0;
    // The loop ends only because the value "ab" does not contain the tag. With a value such as
    // "%N%" each call would find the tag again and return true forever.
    while (ReplaceTag(s, "%N%", "ab"))
        ++calls;
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(s, "ab, ab and ab");
}

TEST(KyStrUtil, ReplaceTagIntWritesTheSignedNumber) {
    b_s s("Gold: %QTY% (%QTY%)");
    // Each call uses up the first tag left, so the two tags take -1 and 250 in order and the third
    // call finds nothing to replace.
    EXPECT_TRUE(ReplaceTagInt(s, "%QTY%", -1));
    EXPECT_TRUE(ReplaceTagInt(s, "%QTY%", 250));
    EXPECT_FALSE(ReplaceTagInt(s, "%QTY%", 3));
    EXPECT_EQ(s, "Gold: -1 (250)");
}

TEST(KyStrUtil, NextTokenWalksTheText) {
    const b_s text("  ab, cd");
    int32_t pos = 0;
    EXPECT_EQ(NextToken(text, ",", pos), "ab");
    // The two leading blanks are skipped, "ab" takes offsets 2 and 3, and the position moves past
    // the comma at 4. The next token ends with the text, so the position stops at the length, 8.
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(NextToken(text, ",", pos), "cd");
    EXPECT_EQ(pos, 8);
    EXPECT_EQ(NextToken(text, ",", pos), "");
    EXPECT_EQ(pos, 8);
}

TEST(KyStrUtil, NextTokenCases) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<const char*> tokens; // successive tokens until the position reaches the end
    };
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"one two;three", ";", {"one two", "three"}}, // white space inside a token stays
        {"x y", ", ", {"x", "y"}},
        {"\t\n a b ,c", ",", {"a b ", "c"}}, // only leading white space is skipped
        {"abc", "", {"abc"}},                // no delimiters: the rest of the text
        {"abc", nullptr, {"abc"}},
        {"a,", ",", {"a"}},
        {"", ",", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const b_s text(c.text);
        int32_t pos = 0;
        std::vector<b_s> got;
        // Reaching the length is the end signal, not an empty token: "a,,b" gives an empty token
        // in the middle. For "a," the position is already 2, the length, after the first token, so
        // no empty token follows the last comma.
        while (pos < text.length())
            got.push_back(NextToken(text, c.delimiters, pos));
        ASSERT_EQ(got.size(), c.tokens.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], c.tokens[i]);
        EXPECT_EQ(NextToken(text, c.delimiters, pos), "");
    }
}

TEST(KyStrUtil, NextTokenKeepsZeroBytesAndClampsThePosition) {
    const char bytes[] = {'a', '\0', 'b', ',', 'c'};
    // The length is passed because the array has a zero byte inside and no terminator at its end.
    const b_s text(bytes, 5);
    int32_t pos = 0;
    b_s first = NextToken(text, ",", pos);
    EXPECT_EQ(first.length(), 3); // the zero byte is no delimiter
    EXPECT_EQ(pos, 4);
    // A position beyond the text is brought back to the length, 5, and gives an empty token. A
    // negative one starts from the beginning, so -4 gives the same three bytes as 0.
    pos = 99;
    EXPECT_EQ(NextToken(text, ",", pos), "");
    EXPECT_EQ(pos, 5);
    pos = -4;
    EXPECT_EQ(NextToken(text, ",", pos).length(), 3);
}

TEST(KyStrUtil, TrimRemovesCharactersOfTheSetAtOneEnd) {
    struct Case {
        const char* text;
        const char* set;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"  ab  ", " ", "ab  ", "  ab"},
        {"xyabyx", "xy", "abyx", "xyab"},
        {"aaaa", "a", "", ""},
        {"ab", "", "ab", "ab"},
        {"ab", nullptr, "ab", "ab"},
        {"", " ", "", ""},
        {" \t a \t ", " \t", "a \t ", " \t a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each end gets its own copy, so a trim that also touched the other end would show. The
        // set is a group of characters, not a prefix: "xyabyx" loses x and y in whatever order
        // they stand.
        b_s left(c.text), right(c.text);
        StrTrimLeft(left, c.set);
        StrTrimRight(right, c.set);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }
}

TEST(KyStrUtil, StrUpperUsesTheCLibraryRules) {
    b_s s("abc xyz 09_\xe9!");
    StrUpper(s);
    EXPECT_EQ(s, "ABC XYZ 09_\xe9!"); // bytes above 127 stay
    // This has to be an array and not a pointer to a literal, since the characters are overwritten
    // in place.
    char buffer[] = "sound_01.wav";
    StrUpper(buffer);
    EXPECT_STREQ(buffer, "SOUND_01.WAV");
    b_s empty;
    StrUpper(empty);
    EXPECT_EQ(empty, "");
    // The cast picks the char* overload; the call passes if it returns without touching the null
    // pointer.
    StrUpper(static_cast<char*>(nullptr));
}

TEST(KyStrUtil, StrCopyNAlwaysTerminates) {
    struct Case {
        const char* source;
        size_t size;
        std::vector<char> expected; // all `size` bytes
    };
    const Case cases[] = {
        {"abcdef", 4, {'a', 'b', 'c', 0}}, {"ab", 5, {'a', 'b', 0, 0, 0}},
        {"abc", 4, {'a', 'b', 'c', 0}},    {"abc", 1, {0}},
        {nullptr, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "(null)");
        // One extra byte filled with '#' stands behind the destination, so a write past the size
        // is noticed. The '#' filling also proves that the tail is zeroed: "ab" with size 5 must
        // give three zero bytes.
        std::vector<char> dest(c.size + 1, '#');
        StrCopyN(dest.data(), c.source, c.size);
        EXPECT_EQ(std::vector<char>(dest.begin(), dest.begin() + static_cast<long>(c.size)), c.expected);
        EXPECT_EQ(dest[c.size], '#'); // nothing beyond the size
    }
    // With size 0 there is no room even for the terminator, so nothing may be written.
    char untouched = '#';
    StrCopyN(&untouched, "abc", 0);
    EXPECT_EQ(untouched, '#');
}

TEST(KyStrUtil, NewlineString) {
    EXPECT_STREQ(NewlineString(), "\n");
}

TEST(RawBuffer, HoldsAtLeastOneByteAndResizes) {
    // The constructor raises a size of 0 to 1, while Resize(0) further down leaves no block at
    // all.
    RawBuffer zero(0);
    EXPECT_EQ(zero.Size(), 1);
    ASSERT_NE(zero.Data(), nullptr);

    RawBuffer b(4);
    ASSERT_EQ(b.Size(), 4);
    std::memcpy(b.Data(), "wxyz", 4);
    ASSERT_TRUE(b.Resize(4096, true));
    EXPECT_EQ(b.Size(), 4096);
    EXPECT_EQ(std::memcmp(b.Data(), "wxyz", 4), 0); // kept
    // Writes the last byte of the grown block, to use the whole size that Resize reported.
    b.Data()[4095] = 1;
    ASSERT_TRUE(b.Resize(2, true));
    EXPECT_EQ(std::memcmp(b.Data(), "wx", 2), 0);
    ASSERT_TRUE(b.Resize(100, false));
    EXPECT_EQ(b.Size(), 100);
    ASSERT_NE(b.Data(), nullptr);

    b.Free();
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Data(), nullptr);
    ASSERT_TRUE(b.Resize(8, true)); // from nothing
    EXPECT_EQ(b.Size(), 8);
    ASSERT_TRUE(b.Resize(0, true)); // nothing left: no block
    EXPECT_EQ(b.Size(), 0);
    EXPECT_EQ(b.Data(), nullptr);
}

TEST(RawBuffer, ARefusedBlockIsReportedAndLeavesTheBufferConsistent) {
    {
        // The limit covers this block only: 200 bytes are refused, and 50 then succeed on the same
        // buffer, so a failed constructor leaves it usable.
        kytest::ScopedHeapLimit limit(100);
        RawBuffer refused(200);
        EXPECT_EQ(refused.Size(), 0); // no block: no size either
        EXPECT_EQ(refused.Data(), nullptr);
        EXPECT_TRUE(refused.Resize(50, true)); // within the limit
        EXPECT_EQ(refused.Size(), 50);
    }

    struct Case {
        const char* name;
        bool keep;
        int32_t size;   // after the refused Resize
        bool sameBlock; // the old block is still there, contents and all
    };
    const Case cases[] = {
        {"keeping the contents: the old block stays", true, 10, true},
        {"without keeping: the old block is gone", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawBuffer b(10);
        std::memcpy(b.Data(), "0123456789", 10);
        uint8_t* before = b.Data();
        {
            // Set only after the 10 bytes are allocated, so that the Resize is what fails and not
            // the constructor.
            kytest::ScopedHeapLimit limit(100);
            EXPECT_FALSE(b.Resize(200, c.keep));
        }
        EXPECT_EQ(b.Size(), c.size);
        if (c.sameBlock) {
            // An unchanged address shows that the block was not replaced, and the ASSERT stops the
            // test before memcmp could read through a wrong pointer.
            ASSERT_EQ(b.Data(), before);
            EXPECT_EQ(std::memcmp(b.Data(), "0123456789", 10), 0);
        } else {
            EXPECT_EQ(b.Data(), nullptr);
        }
        ASSERT_TRUE(b.Resize(200, true)); // usable again once the heap gives the block
        EXPECT_EQ(b.Size(), 200);
        ASSERT_NE(b.Data(), nullptr);
    }
}
