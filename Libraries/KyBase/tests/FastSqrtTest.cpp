/*
 * Checks a table-driven float square root: first the 256 table entries, then exact results, then
 * the error over a wide range of values.
 */
#include "KyBase/FastSqrt.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

TEST(FastSqrt, TableHoldsTheTopSevenMantissaBitsOfEachBucketRoot) {
    const auto& table = FastSqrtTable();
    const uint8_t first[8] = {0, 0, 0, 1, 1, 2, 2, 3};
    const uint8_t at120[8] = {50, 50, 50, 51, 51, 51, 52, 52};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i], first[i]) << i;
        EXPECT_EQ(table[120 + i], at120[i]) << 120 + i;
    }
    EXPECT_EQ(table[128], 53); // sqrt(2)
    EXPECT_EQ(table[255], 127);
    // Every entry against the single-precision root of its bucket.
    for (int i = 0; i < 256; ++i) {
        // The lower half of the table covers 1 to 2 in steps of 1/128 and the upper half covers 2
        // to 4. Index 128 stands for 2.0, whose root 1.41421 has the fraction 0.41421 * 128 =
        // 53.02, stored as 53.
        float bucket = 1.0f + static_cast<float>(i % 128) / 128.0f;
        if (i >= 128) bucket *= 2.0f;
        // The shift drops the low 16 of the 23 mantissa bits, and the mask below removes the
        // exponent.
        const uint32_t bits = std::bit_cast<uint32_t>(std::sqrt(bucket));
        EXPECT_EQ(table[i], (bits >> 16) & 0x7F) << i;
    }
}

TEST(FastSqrt, KnownValues) {
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},   {-0.0f, 0.0f},       {1.0f, 1.0f},       {4.0f, 2.0f},      {0.25f, 0.5f},
        {16.0f, 4.0f},  {9.0f, 3.0f},        {2.0f, 1.4140625f}, {289.0f, 16.875f}, // 7 bits: 17 is not
                                                                                    // reached
        {1e6f, 996.0f}, {0.5f, 0.70703125f},
    };
    for (const auto& [value, root] : cases)
        EXPECT_EQ(FastSqrt(value), root) << value;
}

TEST(FastSqrt, StaysWithinItsPrecisionBelowTheTrueRoot) {
    // Truncating to 7 mantissa bits twice loses less than 2^-6 of the value, never more.
    for (float v = 1e-6f; v < 1e9f; v *= 1.37f) {
        const float root = std::sqrt(v);
        const float fast = FastSqrt(v);
        EXPECT_LE(fast, root) << v;
        EXPECT_GT(fast, root * (1.0f - 1.0f / 64.0f)) << v;
    }
}
