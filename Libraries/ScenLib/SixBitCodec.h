#pragma once
// The printable 6-bit form in which the scenario tables keep blocks of bytes: a character column
// holds text, so every 6 bits of the data (bytes in order, each from its bit 7 down) become one
// character, the group's value plus 33 ("!" for 0 up to "`" for 63). Both conversions work on
// buffers the caller provides and never fail.
#include <cstdint>

// The characters that n bytes make: 8n/6 rounded up (0 for n <= 0).
constexpr int32_t SixBitTextLength(int32_t n) {
    return n > 0 ? static_cast<int32_t>((8 * static_cast<int64_t>(n) + 5) / 6) : 0;
}
// The bytes that a text of `length` characters gives back: 6 * length / 8 rounded down.
constexpr int32_t SixBitDataLength(int32_t length) {
    return length > 0 ? static_cast<int32_t>(6 * static_cast<int64_t>(length) / 8) : 0;
}

// Writes the SixBitTextLength(n) characters of `data` and a zero into `text`, which holds at least
// that many bytes plus one; `textLength` (when given) receives the bytes written, the zero included.
void EncodeSixBit(char* text, int32_t* textLength, const void* data, int32_t n);
// Writes SixBitDataLength(length) bytes rebuilt from the first `length` characters of `text` into
// `data`; `n` (when given) receives their count. Only the low 6 bits of (character - 33) count, so
// characters outside "!".."`" decode to some value without an error.
void DecodeSixBit(void* data, int32_t* n, const char* text, int32_t length);
