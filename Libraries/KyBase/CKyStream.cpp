#include "KyBase/CKyStream.h"

#include "KyBase/KyHeap.h"

#include <cstring>

CStreamBits::CStreamBits(bool ownsBlock) : CKyStream(false), m_ownsBlock(ownsBlock), m_growable(true) {}

CStreamBits::CStreamBits(void* buffer, int32_t size)
    : CKyStream(false), m_block(static_cast<uint8_t*>(buffer)), m_capacity(buffer && size > 0 ? size : 0) {}

// A read stream never writes into its block; the pointer is kept non-const only so that GetData has
// one type for both directions.
CStreamBits::CStreamBits(const void* buffer, int32_t size, bool ownsBlock)
    : CKyStream(true), m_block(static_cast<uint8_t*>(const_cast<void*>(buffer))),
      m_capacity(buffer && size > 0 ? size : 0), m_ownsBlock(ownsBlock) {}

CStreamBits::~CStreamBits() {
    if (m_ownsBlock && m_block) KyHeapFree(m_block);
}

bool CStreamBits::Grow(int64_t required) {
    if (!m_growable) return false;
    // The smallest step strictly above the required size: a stream that is exactly full still has
    // room for the next byte.
    int32_t step = 0;
    for (int32_t s : kGrowthSteps) {
        if (s > required) {
            step = s;
            break;
        }
    }
    if (step == 0) return false;
    void* grown = KyHeapResize(m_block, static_cast<size_t>(step));
    if (!grown) return false; // the old block stays valid and unchanged
    m_block = static_cast<uint8_t*>(grown);
    m_capacity = step;
    return true;
}

bool CStreamBits::Stream(void* buffer, int32_t length) {
    if (!buffer || length < 1) return false;
    const int64_t required = static_cast<int64_t>(m_position) + length;
    if (required > m_capacity) {
        if (IsReading() || !Grow(required)) return false;
    }
    if (!m_block) return false;
    uint8_t* at = m_block + m_position;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    if (length == 1) {
        if (IsReading())
            *bytes = *at;
        else
            *at = *bytes;
    } else if (IsReading()) {
        std::memmove(bytes, at, static_cast<size_t>(length));
    } else {
        std::memmove(at, bytes, static_cast<size_t>(length));
    }
    m_position += length;
    return true;
}
