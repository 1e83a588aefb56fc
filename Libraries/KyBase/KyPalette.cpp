/*
 * Writes a full default palette into the caller's array, from two fixed tables of ten colours and
 * a computed grey for each index between them.
 */
#include "KyBase/KyPalette.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kLow[10] = {{0, 0, 0},     {128, 0, 0}, {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                          {128, 0, 128}, {0, 128, 0}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
constexpr Rgb kHigh[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                           {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};

} // namespace

void FillDefaultPalette(KyPaletteEntry* entries) {
    if (!entries) return;
    for (int i = 0; i < kPaletteEntries; ++i) {
        Rgb c;
        // The bounds follow the table sizes: index 246 reads kHigh[0] and index 255 reads
        // kHigh[9].
        if (i < 10)
            c = kLow[i];
        else if (i >= 246)
            c = kHigh[i - 246];
        else
            c = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
        entries[i] = KyPaletteEntry{c.r, c.g, c.b, 0};
    }
}
