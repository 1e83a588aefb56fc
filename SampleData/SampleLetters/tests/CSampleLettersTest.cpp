#include "SampleData/SampleLetters/CSampleLetters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The text as '#' and '.' rows, read back from a drawn 8-bit surface.
std::string LettersPicture(const std::vector<uint8_t>& pixels, int width, int height) {
    std::string text;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += pixels[y * width + x] ? '#' : '.';
        text += '\n';
    }
    return text;
}

TEST(SampleLetters, DrawsGlyphsSideBySideAndClipped) {
    std::vector<uint8_t> pixels(11 * 7, 0);
    CLockedSurface s(pixels.data(), CKyRect(0, 0, 11, 7), 11, 7, 11, nullptr);
    CSampleLetters::Draw(s, 0, 0, "h1", 1);
    EXPECT_EQ(LettersPicture(pixels, 11, 7), "#...#...#..\n"
                                             "#...#..##..\n"
                                             "#...#...#..\n"
                                             "#####...#..\n"
                                             "#...#...#..\n"
                                             "#...#...#..\n"
                                             "#...#..###.\n");
    EXPECT_EQ(CSampleLetters::TextWidth("h1"), 11);
    EXPECT_EQ(CSampleLetters::TextWidth("h1", 2), 22);
    EXPECT_EQ(CSampleLetters::TextWidth(""), 0);

    // Scaled, partly outside the surface, and an unknown character as a box.
    std::vector<uint8_t> big(6 * 4, 0);
    CLockedSurface b(big.data(), CKyRect(0, 0, 6, 4), 6, 4, 6, nullptr);
    CSampleLetters::Draw(b, -6, -10, "~", 1, 2);
    EXPECT_EQ(LettersPicture(big, 6, 4), "..##..\n..##..\n####..\n####..\n");
}

// Every glyph a label of the sample pictures needs exists, and all of them stay inside their grid.
TEST(SampleLetters, GlyphSet) {
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:-+/%()'!?=#"))
        EXPECT_TRUE(CSampleLetters::HasGlyph(c)) << c;
    EXPECT_TRUE(CSampleLetters::HasGlyph('q'));
    EXPECT_FALSE(CSampleLetters::HasGlyph('~'));
    EXPECT_FALSE(CSampleLetters::IsSet('A', 5, 0));
    EXPECT_FALSE(CSampleLetters::IsSet('A', 0, 7));
    EXPECT_TRUE(CSampleLetters::IsSet('A', 0, 1));
    EXPECT_FALSE(CSampleLetters::IsSet(' ', 2, 3));
}

} // namespace
