#pragma once
// A square root for distance estimates: one table read and a few integer operations, with 7
// significant mantissa bits in the result (FastSqrt(289) is 16.875, not 17).
#include <array>
#include <cstdint>

// Entry i: the top 7 mantissa bits of the root of 1 + (i mod 128) / 128, doubled inside the root
// from 128 on (the bucket of a value whose exponent is odd).
const std::array<uint8_t, 256>& FastSqrtTable();

// The approximate root of a non-negative value; 0 for 0. Negative values give an unspecified result.
float FastSqrt(float value);
