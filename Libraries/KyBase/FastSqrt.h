#pragma once
// A square root for distance estimates: one table read and a few integer operations, with 7
// significant mantissa bits in the result (FastSqrt(289) is 16.875, not 17). Inline: the path
// search estimates a distance for every node it makes.
#include <array>
#include <bit>
#include <cstdint>

namespace fastsqrt_detail {

// The top 7 mantissa bits of sqrt(b) for b in [1, 4) are floor(128 * sqrt(b)) - 128. With
// b = n / 128 that is the integer root of 128 * n, computed exactly in integers.
constexpr uint32_t IntegerRoot(uint32_t v) {
    uint32_t r = 0;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t n = 128 + (i % 128); // bucket value times 128
        if (i >= 128) n *= 2;
        table[i] = static_cast<uint8_t>(IntegerRoot(128 * n) - 128);
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

} // namespace fastsqrt_detail

// Entry i: the top 7 mantissa bits of the root of 1 + (i mod 128) / 128, doubled inside the root
// from 128 on (the bucket of a value whose exponent is odd).
const std::array<uint8_t, 256>& FastSqrtTable();

// The approximate root of a non-negative value; 0 for 0. Negative values give an unspecified result.
inline float FastSqrt(float value) {
    if (value == 0.0f) return 0.0f;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t mantissa = bits & 0x7FFFFFu;
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFFu) - 127;
    if (exponent & 1) mantissa |= 0x800000u;
    const uint32_t resultExponent = static_cast<uint32_t>((exponent >> 1) + 127);
    const uint32_t index = mantissa >> 16;
    return std::bit_cast<float>((static_cast<uint32_t>(fastsqrt_detail::kTable[index]) << 16) |
                                (resultExponent << 23));
}
