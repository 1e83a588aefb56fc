#pragma once
// An image that draws itself through the renderer, with frames. Drawing records work with the
// renderer; it has an effect only inside a frame.
#include "KyBase/KyGeometry.h"

#include <cstdint>

class IKyRenderer2;

class IKyImage2 {
public:
    virtual ~IKyImage2() = default;
    // Width and height of the current frame, written to `size` and returned.
    virtual CKyPoint* GetSize(CKyPoint* size) = 0;
    // A frame number not below GetFrameCount() is ignored.
    virtual void SetFrame(uint32_t frame) = 0;
    virtual uint32_t GetFrame() = 0;
    virtual uint32_t GetFrameCount() = 0;
    // Draws so that the pixel at the source offset lands at `position`; null offset (0, 0), null size
    // the whole image, null clip no clip beyond the screen's.
    virtual void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                      const CKyPoint* size, const CKyRect* clip) = 0;
    virtual void StopAnimation() = 0;
    virtual void StartAnimation() = 0;
    // Brings the image's textures up to date now instead of at the end of the next frame.
    virtual void Refresh() = 0;
};
