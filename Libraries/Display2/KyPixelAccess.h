#pragma once
// Loads and stores of 16- and 32-bit pixel values at any byte address (through memcpy: a pixel pair
// may start at any even address, a row of a buffer with an odd pitch at any address), and the
// address of a pixel of a 16-bit buffer.
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <cstring>

namespace kypix {

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}

// The first byte of the pixel at (x, y) of a 16-bit buffer; offsets in 64 bits.
inline const uint8_t* At16(const void* base, int32_t pitch, int32_t x, int32_t y) {
    return static_cast<const uint8_t*>(base) + static_cast<int64_t>(pitch) * y + static_cast<int64_t>(x) * 2;
}
inline uint8_t* At16(void* base, int32_t pitch, int32_t x, int32_t y) {
    return static_cast<uint8_t*>(base) + static_cast<int64_t>(pitch) * y + static_cast<int64_t>(x) * 2;
}

// The common refusals of the rectangle conversions: both buffers given and distinct, corners in
// order and not negative.
inline bool RectArgsOk(const void* src, const void* dst, const CKyRect& r) {
    return src && dst && src != dst && r.x1 >= 0 && r.x2 >= r.x1 && r.y1 >= 0 && r.y2 >= r.y1;
}

} // namespace kypix
