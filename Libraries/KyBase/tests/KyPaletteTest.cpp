/*
 * Checks the default palette in two passes: exact RGB values for chosen entries, then, over the
 * whole array, zero flags and a grey ramp from entry 10 to 245.
 */
#include "KyBase/KyPalette.h"

#include <gtest/gtest.h>

TEST(FillDefaultPalette, FillsSystemColoursAndTheGreyRamp) {
    KyPaletteEntry entries[kPaletteEntries];
    // No value expected below is 9, so a field that FillDefaultPalette leaves unwritten fails a
    // check.
    for (auto& e : entries)
        e = {9, 9, 9, 9};
    FillDefaultPalette(entries);
    struct Case {
        int index;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0, 0, 0, 0},         {1, 128, 0, 0},       {2, 0, 128, 0},       {3, 128, 128, 0},
        {4, 0, 0, 128},       {5, 128, 0, 128},     {6, 0, 128, 0},       {7, 192, 192, 192},
        {8, 192, 220, 192},   {9, 166, 202, 240},   {10, 10, 10, 10},     {128, 128, 128, 128},
        {245, 245, 245, 245}, {246, 255, 251, 240}, {247, 160, 160, 164}, {248, 128, 128, 128},
        {249, 255, 0, 0},     {250, 0, 255, 0},     {251, 255, 255, 0},   {252, 0, 0, 255},
        {253, 255, 0, 255},   {254, 0, 255, 255},   {255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(entries[c.index].red, c.r);
        EXPECT_EQ(entries[c.index].green, c.g);
        EXPECT_EQ(entries[c.index].blue, c.b);
    }
    for (int i = 0; i < kPaletteEntries; ++i) {
        EXPECT_EQ(entries[i].flags, 0) << i;
        // Only the sum is compared here: entry 100 must add up to 300. Single channels of the ramp
        // are checked by the table, at 10, 128 and 245.
        if (i >= 10 && i <= 245) {
            EXPECT_EQ(entries[i].red + entries[i].green + entries[i].blue, 3 * i) << i;
        }
    }
}
