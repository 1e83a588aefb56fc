#pragma once
// The sample data's 5 x 7 letter set: capital letters, digits, the space and a few signs, each a
// grid of 5 columns and 7 rows, drawn one pixel (or a square of `scale` pixels) per set cell with one
// column of space between letters. Small letters are drawn as capitals; a character without a glyph
// is drawn as an empty box.
#include "Display2/CLockedSurface.h"

#include <cstdint>
#include <string_view>

class CSampleLetters {
public:
    static constexpr int32_t kWidth = 5;
    static constexpr int32_t kHeight = 7;
    static constexpr int32_t kAdvance = kWidth + 1;

    // Whether the cell (column, row) of the character's glyph is set.
    static bool IsSet(char c, int32_t column, int32_t row);
    // Whether the character has a glyph of its own.
    static bool HasGlyph(char c);
    // The width in pixels of a text at a scale (no space after the last letter).
    static int32_t TextWidth(std::string_view text, int32_t scale = 1);
    // Draws the text with its top-left corner at (x, y) in one pixel value, clipped to the surface.
    static void Draw(CLockedSurface& surface, int32_t x, int32_t y, std::string_view text, uint32_t pixel,
                     int32_t scale = 1);
};
