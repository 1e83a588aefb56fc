#pragma once
// The default 256-colour palette the start-up fills before any picture brings its own.
#include <cstdint>

// One palette entry in the layout of a system palette entry: red, green, blue and a fourth byte.
struct KyPaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

constexpr int kPaletteEntries = 256;

// Fills all 256 entries: the system colours at both ends, a grey ramp (entry i = level i) from 10 to
// 245, the fourth byte 0 everywhere. Entry 6 deliberately repeats entry 2 (0, 128, 0).
void FillDefaultPalette(KyPaletteEntry* entries);
