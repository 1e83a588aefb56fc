/*
 * Counts references by hand: all copies of a handle share two heap words, the id and the count,
 * and the copy that brings the count to zero deletes both.
 */
#include "Display2/CKyTextureHandle.h"

CKyTextureHandle::CKyTextureHandle(int32_t width, int32_t height, uint32_t id)
    : m_width(width), m_height(height), m_id(new uint32_t(id)), m_count(new int32_t(1)) {}

CKyTextureHandle::CKyTextureHandle(const CKyTextureHandle& other)
    : m_width(other.m_width), m_height(other.m_height), m_id(other.m_id), m_count(other.m_count) {
    if (m_count) ++*m_count;
}

CKyTextureHandle& CKyTextureHandle::operator=(const CKyTextureHandle& other) {
    if (this == &other) return *this;
    if (other.m_count) ++*other.m_count;
    Reset();
    m_width = other.m_width;
    m_height = other.m_height;
    m_id = other.m_id;
    m_count = other.m_count;
    return *this;
}

CKyTextureHandle::~CKyTextureHandle() {
    Reset();
}

void CKyTextureHandle::Invalidate() {
    // Zeroed before Reset, which forgets the pointer; the other copies read the 0 through the
    // shared word.
    if (m_id) *m_id = 0;
    Reset();
}

void CKyTextureHandle::Reset() {
    if (m_count && --*m_count == 0) {
        delete m_id;
        delete m_count;
    }
    m_id = nullptr;
    m_count = nullptr;
    m_width = 0;
    m_height = 0;
}
