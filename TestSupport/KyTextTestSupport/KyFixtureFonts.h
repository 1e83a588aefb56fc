#pragma once
// Fixed-width fixture fonts. Every character from ' ' to '~' has a glyph of the font's advance
// width and its line height; ' ' has no ink, the others have a stroke along the baseline row and a
// stem in column 1 down to it. Characters 0 to 31 and 127 to 255 have no glyph.
#include "Interface/CTextFontWriter.h"

#include <cstdint>

namespace kytest {

struct FixtureFontSpec {
    const char* name;
    int32_t advance; // pixels a character
    int32_t ascent;
    int32_t descent;
};

// "Normal": 6 pixels a character, ascent 8, descent 2 (line height 10).
inline constexpr FixtureFontSpec kFixtureNormal{"Normal", 6, 8, 2};
// "Big": 10 pixels a character, ascent 12, descent 4 (line height 16).
inline constexpr FixtureFontSpec kFixtureBig{"Big", 10, 12, 4};

// The font of a spec, ready to write.
CTextFontWriter MakeFixtureFont(const FixtureFontSpec& spec);

// Writes both fixture fonts to files and registers them through LoadTextFont, once per process.
// True when both are registered.
bool RegisterFixtureFonts();

} // namespace kytest
