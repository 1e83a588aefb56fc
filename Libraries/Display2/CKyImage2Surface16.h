#pragma once
// The base of every image whose pixels are drawn by program code (texts, filled and outlined
// rectangles, self-drawn buttons, icons built from parts, the flat map): it owns one texture of the
// renderer, at least 8 x 8, and is that texture's source. A derived class draws its whole picture in
// WritePixels and marks itself dirty whenever the picture changes.
#include "Display2/CKyPresentationManager.h"
#include "Display2/CKyTextureHandle.h"
#include "Display2/IKyImage2.h"
#include "Display2/IKyTexture.h"
#include "KyBase/refcount_ptr.h"

class CKyImage2Surface16 : public IKyImage2, public IKyTexture {
public:
    // Hint 0, 1 or 2 (2: contents change often); blend kind 255 opaque, others as the texturer
    // defines them. The image exists even when the texturer refuses the texture.
    CKyImage2Surface16(int32_t width, int32_t height, int32_t hint, uint16_t blend);
    ~CKyImage2Surface16() override;
    CKyImage2Surface16(const CKyImage2Surface16&) = delete;
    CKyImage2Surface16& operator=(const CKyImage2Surface16&) = delete;

    // The size as constructed, not the texture's.
    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    // Without a size the texture's whole (rounded-up) size is drawn.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override;

    bool NeedsUpload() override { return m_dirty; }

    // Sets the redraw mark and returns it.
    bool SetDirty(bool dirty) { return m_dirty = dirty; }
    const CKyTextureHandle& GetTexture() const { return m_texture; }

private:
    refcount_ptr<CKyPresentationManager> m_manager;
    CKyTextureHandle m_texture;
    int32_t m_width;
    int32_t m_height;
    bool m_dirty = true;
};
