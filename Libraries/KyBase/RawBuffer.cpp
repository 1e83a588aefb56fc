/*
 * Manages one heap block whose pointer and size change together, so a refused allocation cannot
 * leave them disagreeing.
 */
#include "KyBase/RawBuffer.h"

#include "KyBase/KyHeap.h"

RawBuffer::RawBuffer(int32_t size) {
    Resize(size < 1 ? 1 : size, false);
}

RawBuffer::~RawBuffer() {
    Free();
}

bool RawBuffer::Resize(int32_t size, bool keep) {
    // Freeing first leaves m_data null, so the resize below has no old contents to carry over.
    if (m_data && !keep) Free();
    if (size < 1) {
        Free();
        return true;
    }
    void* block = KyHeapResize(m_data, static_cast<size_t>(size));
    if (!block) return false; // the old block, if kept, is still valid
    m_data = static_cast<uint8_t*>(block);
    m_size = size;
    return true;
}

void RawBuffer::Free() {
    KyHeapFree(m_data);
    m_data = nullptr;
    m_size = 0;
}
