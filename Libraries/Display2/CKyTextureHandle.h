#pragma once
// The counted handle of a registered texture: its size and a texture id shared by every copy. A
// handle without shared words is empty and has id 0. Releasing the texture empties the handle it
// is given and sets the shared id to 0, so that a copy still held elsewhere names no texture
// instead of pointing at freed words.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class CKyTextureHandle {
public:
    CKyTextureHandle() = default;
    // A new handle of a texture: the first copy of a fresh id.
    CKyTextureHandle(int32_t width, int32_t height, uint32_t id);
    CKyTextureHandle(const CKyTextureHandle& other);
    CKyTextureHandle& operator=(const CKyTextureHandle& other);
    ~CKyTextureHandle();

    bool IsEmpty() const { return m_id == nullptr; }
    uint32_t GetId() const { return m_id ? *m_id : 0; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    CKyPoint GetSize() const { return {m_width, m_height}; }
    // How many handles share the id (0 when empty).
    int32_t GetCopyCount() const { return m_count ? *m_count : 0; }

    // The texture is gone: every copy's id becomes 0, and this handle is empty.
    void Invalidate();
    // Drops this copy; the handle is empty afterwards.
    void Reset();

    friend bool operator<(const CKyTextureHandle& a, const CKyTextureHandle& b) {
        return a.GetId() < b.GetId();
    }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t* m_id = nullptr;
    int32_t* m_count = nullptr;
};
