/*
 * Folds a byte range into 32 bits, one byte at a time.
 */
#include "KyBase/StrHash.h"

uint32_t StrHash(const void* bytes, int length) {
    if (length <= 0 || !bytes) return static_cast<uint32_t>(length);
    const auto* p = static_cast<const signed char*>(bytes);
    int32_t h = length;
    for (int i = 0; i < length; ++i) {
        const int32_t c = p[i]; // sign-extended
        // For the single byte 97, h starts at 1, and 32 ^ 0 ^ 97 gives 65.
        h = static_cast<int32_t>((static_cast<uint32_t>(h) << 5) ^ static_cast<uint32_t>(h >> 27) ^
                                 static_cast<uint32_t>(c));
    }
    return static_cast<uint32_t>(h);
}
