#pragma once
// Copies of at most 16 bytes without a call to memcpy, for the many short names, values and fields
// the stores move one by one: two moves that may overlap cover every length of a range, and read
// nothing beyond the source.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ky {

// Copies `count` bytes, at most 16, from `source` to `target`.
inline void CopyShort(void* target, const void* source, size_t count) {
    uint8_t* to = static_cast<uint8_t*>(target);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    if (count >= 8) {
        uint64_t head = 0, tail = 0;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else if (count > 0) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

// Copies `count` bytes: short runs through CopyShort, longer ones through memcpy.
inline void CopyBytes(void* target, const void* source, size_t count) {
    if (count <= 16)
        CopyShort(target, source, count);
    else
        std::memcpy(target, source, count);
}

} // namespace ky
