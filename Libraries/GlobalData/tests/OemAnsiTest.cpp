/*
 * Checks the byte-for-byte conversion between CP850 and CP1252, first for single characters and
 * then for whole texts and byte ranges. Expected pairs are either written out by hand or worked
 * out from the two upper-half tables. Together the tests require the two character mappings to be
 * exact inverses over all 256 byte values, with bytes below 0x80 unchanged.
 */
#include "GlobalData/OemAnsi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Every letter of CP1252: the Latin letters above 0x7F and the letter-like signs ª, µ, º, ƒ and ˆ.
std::vector<unsigned char> Cp1252Letters() {
    std::vector<unsigned char> letters = {0x83, 0x88, 0x8A, 0x8C, 0x8E, 0x9A,
                                          0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA};
    // 0xD7 and 0xF7 are the multiplication and division signs, the two non-letters in this range.
    for (int c = 0xC0; c <= 0xFF; ++c)
        if (c != 0xD7 && c != 0xF7) letters.push_back(static_cast<unsigned char>(c));
    for (int c = 'A'; c <= 'Z'; ++c) {
        letters.push_back(static_cast<unsigned char>(c));
        letters.push_back(static_cast<unsigned char>(c - 'A' + 'a'));
    }
    return letters;
}

// Gives a position of 0 to 127 in the upper half, so callers add 0x80 to get the byte; -1 means
// the page lacks the character.
int IndexOf(const CodePageUpperHalf& page, char16_t c) {
    for (int i = 0; i < 128; ++i)
        if (page.chars[i] == c) return i;
    return -1;
}

} // namespace

TEST(OemAnsi, DefaultPairIsCp850AndCp1252) {
    EXPECT_STREQ(OemCodePage().name, "CP850");
    EXPECT_STREQ(AnsiCodePage().name, "CP1252");
}

TEST(OemAnsi, EveryCp1252LetterSurvivesTheRoundTrip) {
    // CP850 lacks some of these letters, such as 0x8A, so they survive only if bytes without a
    // counterpart are paired one to one.
    for (unsigned char c : Cp1252Letters())
        EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(c)), c) << std::hex << int(c);
}

TEST(OemAnsi, SharedCharactersMapToEachOther) {
    struct Case {
        unsigned char oem, ansi;
        const char* what;
    };
    const Case cases[] = {
        {0x82, 0xE9, "e acute"},  {0x80, 0xC7, "C cedilla"}, {0x81, 0xFC, "u diaeresis"},
        {0x9C, 0xA3, "pound"},    {0x9F, 0x83, "f hook"},    {0xE1, 0xDF, "sharp s"},
        {0xFF, 0xA0, "no-break"}, {0xA5, 0xD1, "N tilde"},   {0xD0, 0xF0, "eth"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OemToAnsiChar(c.oem), c.ansi) << c.what;
        EXPECT_EQ(AnsiToOemChar(c.ansi), c.oem) << c.what;
    }
    for (int c = 0; c < 0x80; ++c) {
        EXPECT_EQ(OemToAnsiChar(static_cast<unsigned char>(c)), c);
        EXPECT_EQ(AnsiToOemChar(static_cast<unsigned char>(c)), c);
    }
}

// The bytes whose character the other code page lacks are paired one to one in ascending order.
TEST(OemAnsi, BytesWithoutCounterpartArePairedInOrder) {
    const CodePageUpperHalf& oem = OemCodePage();
    const CodePageUpperHalf& ansi = AnsiCodePage();
    std::vector<int> oemLeft, ansiLeft;
    for (int i = 0; i < 128; ++i) {
        // For example, CP850 byte 0x82 (i = 2) holds e acute, found in CP1252 at j = 0x69, so 0xE9
        // is expected.
        int j = IndexOf(ansi, oem.chars[i]);
        if (j < 0)
            oemLeft.push_back(0x80 + i);
        else
            EXPECT_EQ(OemToAnsiChar(static_cast<unsigned char>(0x80 + i)), 0x80 + j);
        if (IndexOf(oem, ansi.chars[i]) < 0) ansiLeft.push_back(0x80 + i);
    }
    ASSERT_EQ(oemLeft.size(), 31u);
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(ansiLeft.size(), oemLeft.size());
    for (size_t k = 0; k < oemLeft.size(); ++k) {
        EXPECT_EQ(OemToAnsiChar(static_cast<unsigned char>(oemLeft[k])), ansiLeft[k]);
        EXPECT_EQ(AnsiToOemChar(static_cast<unsigned char>(ansiLeft[k])), oemLeft[k]);
    }
    // First and last pairs: the light shade and the euro sign, the black square and Y diaeresis.
    EXPECT_EQ(OemToAnsiChar(0xB0), 0x80);
    EXPECT_EQ(OemToAnsiChar(0xFE), 0x9F);
}

TEST(OemAnsi, NoByteIsLostInEitherDirection) {
    std::set<int> ansiSeen, oemSeen;
    for (int c = 0; c < 256; ++c) {
        auto b = static_cast<unsigned char>(c);
        EXPECT_EQ(OemToAnsiChar(AnsiToOemChar(b)), b);
        EXPECT_EQ(AnsiToOemChar(OemToAnsiChar(b)), b);
        ansiSeen.insert(OemToAnsiChar(b));
        oemSeen.insert(AnsiToOemChar(b));
    }
    // 256 inputs with 256 different results mean that no two bytes share a target.
    EXPECT_EQ(ansiSeen.size(), 256u);
    EXPECT_EQ(oemSeen.size(), 256u);
}

TEST(OemAnsi, TextConversions) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the 5
    // would become part of it.
    char text[] = "Caf\x82 \x9c"
                  "5";
    OemToAnsi(text);
    EXPECT_STREQ(text, "Caf\xe9 \xa3"
                       "5");
    AnsiToOem(text);
    EXPECT_STREQ(text, "Caf\x82 \x9c"
                       "5");

    char out[16];
    AnsiToOem("\xc9t\xe9", out);
    EXPECT_STREQ(out, "\x90t\x82");
    // Source and target may be the same buffer.
    OemToAnsi(out, out);
    EXPECT_STREQ(out, "\xc9t\xe9");

    char bytes[4] = {'\x82', '\0', '\x82', 'x'}; // zeros inside a byte range are converted past
    OemToAnsi(bytes, sizeof bytes);
    EXPECT_EQ(std::string(bytes, 4), std::string("\xe9\0\xe9x", 4));

    OemToAnsi(nullptr); // a null text is left alone
    AnsiToOem(static_cast<char*>(nullptr), size_t{0});
}
