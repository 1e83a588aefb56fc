#pragma once
// The bevelled frame of a dialog with a title band, drawn from three 32-pixel strips: the top one
// with the band, middle ones repeated down the height, and the bottom one, which overlaps the last
// middle strip (or the top one in a dialog under 64 pixels high).
#include "Display2/CKyImage2Surface16.h"

#include <cstdint>

class CBackgroundSurface : public CKyImage2Surface16 {
public:
    enum LKind : int32_t { kTop = 0, kMiddle = 1, kBottom = 2 };
    CBackgroundSurface(int32_t width, LKind kind);
    void WritePixels(CLockedSurface& surface) override;

private:
    LKind m_kind;
};

class CImage2DialogBackground : public IKyImage2 {
public:
    CImage2DialogBackground(int32_t width, int32_t height);
    ~CImage2DialogBackground() override;
    CImage2DialogBackground(const CImage2DialogBackground&) = delete;
    CImage2DialogBackground& operator=(const CImage2DialogBackground&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    // The strips at `position` down the height, each whole and clipped; the source offset and size
    // are not used.
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override;

private:
    struct Private;
    Private* m_d;
};
