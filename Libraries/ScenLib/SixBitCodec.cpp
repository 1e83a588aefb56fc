/*
 * Turns bytes into printable characters and back, six bits to a character. Both functions work
 * through whole groups of three bytes and four characters in a loop and treat the one or two bytes
 * left over after it. Their lengths come from the two length functions of the header, and they
 * keep no state.
 */
#include "ScenLib/SixBitCodec.h"

#include <cstring>

namespace {

constexpr uint8_t kSixBitBase = 33;

} // namespace

// Three bytes make four characters: their 24 bits, the first byte's highest bit first, six at a time.
void EncodeSixBit(char* text, int32_t* textLength, const void* data, int32_t n) {
    const int32_t characters = SixBitTextLength(n);
    if (textLength) *textLength = characters + 1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint8_t* out = reinterpret_cast<uint8_t*>(text);
    int32_t i = 0;
    // With n of 0 or less neither the loop nor a branch after it runs, and only the closing zero
    // is written.
    for (; i + 3 <= n; i += 3, out += 4) {
        // Bytes 77, 97, 110 give the values 19, 22, 5, 46, written as the characters 52, 55, 38,
        // 79.
        const uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out[0] = static_cast<uint8_t>(kSixBitBase + (v >> 18));
        out[1] = static_cast<uint8_t>(kSixBitBase + ((v >> 12) & 63));
        out[2] = static_cast<uint8_t>(kSixBitBase + ((v >> 6) & 63));
        out[3] = static_cast<uint8_t>(kSixBitBase + (v & 63));
    }
    // A group partly filled keeps its low bits 0.
    if (n - i == 1) {
        // A single byte 255 gives the values 63 and 48, so two characters.
        out[0] = static_cast<uint8_t>(kSixBitBase + (bytes[i] >> 2));
        out[1] = static_cast<uint8_t>(kSixBitBase + ((bytes[i] & 3) << 4));
        out += 2;
    } else if (n - i == 2) {
        const uint32_t v = uint32_t(bytes[i]) << 8 | bytes[i + 1];
        out[0] = static_cast<uint8_t>(kSixBitBase + (v >> 10));
        out[1] = static_cast<uint8_t>(kSixBitBase + ((v >> 4) & 63));
        out[2] = static_cast<uint8_t>(kSixBitBase + ((v & 15) << 2));
        out += 3;
    }
    *out = 0;
}

// Four characters make three bytes; only the characters that the bytes need are read.
void DecodeSixBit(void* data, int32_t* n, const char* text, int32_t length) {
    const int32_t count = SixBitDataLength(length);
    if (n) *n = count;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    // One character holds only 6 bits, which make no byte: 6 * 1 / 8 is 0.
    if (count == 0) return;
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    auto six = [](uint8_t c) { return uint32_t(static_cast<uint8_t>(c - kSixBitBase) & 63); };
    int32_t i = 0;
    // The loop is bounded by bytes, not characters: a length of 5 gives 3 bytes, and the fifth
    // character is not read.
    for (; i + 3 <= count; i += 3, in += 4) {
        const uint32_t v = six(in[0]) << 18 | six(in[1]) << 12 | six(in[2]) << 6 | six(in[3]);
        bytes[i] = static_cast<uint8_t>(v >> 16);
        bytes[i + 1] = static_cast<uint8_t>(v >> 8);
        bytes[i + 2] = static_cast<uint8_t>(v);
    }
    if (count - i == 1) {
        // The reverse of the one-byte case above: 63 and 48 give 252 | 3 = 255.
        bytes[i] = static_cast<uint8_t>(six(in[0]) << 2 | six(in[1]) >> 4);
    } else if (count - i == 2) {
        const uint32_t v = six(in[0]) << 12 | six(in[1]) << 6 | six(in[2]);
        bytes[i] = static_cast<uint8_t>(v >> 10);
        bytes[i + 1] = static_cast<uint8_t>(v >> 2);
    }
}
