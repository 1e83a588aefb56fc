#include "ScenLib/SixBitCodec.h"

#include <cstring>

namespace {

constexpr uint8_t kSixBitBase = 33;

} // namespace

void EncodeSixBit(char* text, int32_t* textLength, const void* data, int32_t n) {
    const int32_t characters = SixBitTextLength(n);
    std::memset(text, 0, static_cast<size_t>(characters) + 1);
    if (textLength) *textLength = characters + 1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint8_t* out = reinterpret_cast<uint8_t*>(text);
    int free = 6;
    for (int32_t i = 0; i < n; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            *out |= static_cast<uint8_t>(((bytes[i] >> bit) & 1) << (free - 1));
            if (--free == 0) {
                *out++ += kSixBitBase;
                free = 6;
            }
        }
    }
    // A group partly filled keeps its low bits 0.
    if (free != 6) *out += kSixBitBase;
}

void DecodeSixBit(void* data, int32_t* n, const char* text, int32_t length) {
    const int32_t count = SixBitDataLength(length);
    if (n) *n = count;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (count == 0) return;
    std::memset(bytes, 0, static_cast<size_t>(count));
    const uint8_t* in = reinterpret_cast<const uint8_t*>(text);
    uint8_t value = static_cast<uint8_t>(*in - kSixBitBase);
    int free = 6;
    for (int32_t i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            bytes[i] |= static_cast<uint8_t>(((value >> (free - 1)) & 1) << bit);
            if (--free == 0) {
                // The last group may end exactly with the last byte: nothing after it is read.
                if (i + 1 < count || bit > 0) value = static_cast<uint8_t>(*++in - kSixBitBase);
                free = 6;
            }
        }
    }
}
