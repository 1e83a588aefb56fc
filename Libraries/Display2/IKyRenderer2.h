#pragma once
// The renderer's four faces: the display device (IKyDisplay2), frames and drawing (IKyRenderer2),
// textures and palettes (IKyTexturer2) and the two timed animation lists (IKyAnimator2); with the
// statistics they report and the receiver of a texture dump.
#include "Display2/CKyTextureHandle.h"
#include "Display2/IKyRasterizer.h"
#include "KyBase/CBFunctorDispatch.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

class IKyAnimation;
class IKyTexture;

// Per-frame counters: the largest value since the last reset for the first seven, the last frame's
// for blits.
struct CKyFrameStats {
    int32_t unique = 0;
    int32_t used = 0;
    int32_t created = 0;
    int32_t loaded = 0;
    int32_t texels = 0;
    int32_t pixels = 0;
    int32_t memory = 0;
    int32_t blits = 0;
};

struct CKyTextureStats {
    int32_t textures = 0;
    int32_t surfaces = 0;
    int32_t bytes = 0;
    int32_t videoBytes = 0;
};

// Receives every texture surface at the end of a frame.
class IKyTextureDump {
public:
    virtual void Begin() = 0;
    virtual void End() = 0;
    // `pixels` is a copy freed after the call.
    virtual void Chunk(const void* pixels, const CKyPoint& size, int32_t pitch, int32_t bits,
                       bool localVideo) = 0;

protected:
    ~IKyTextureDump() = default;
};

class IKyDisplay2 {
public:
    virtual CDisplayMode GetMode() = 0;
    virtual void GetDeviceInfo(CDisplayDeviceInfo* info) = 0;
    virtual CKyPoint* GetScreenSize(CKyPoint* size) = 0;
    virtual void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) = 0;
    virtual void EndVirtualScreen() = 0;
    virtual bool IsVirtualScreen() = 0;
    virtual bool IsFullScreen() = 0;
    virtual void ShowDesktop() = 0;
    virtual bool IsModeSupported(const CDisplayMode* mode) = 0;
    virtual bool SetMode(const CDisplayMode* mode) = 0;
    virtual bool CheckDevice(int32_t value) = 0;
    // Last in this interface's table.
    virtual ~IKyDisplay2() = default;
};

class IKyRenderer2 {
public:
    virtual int32_t GetFrameNumber() = 0;
    virtual float GetFps() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void DrawTexture(const CKyTextureHandle& texture, const CKyPoint* position,
                             const CKyPoint* srcOffset, const CKyPoint* size, const CKyRect* clip) = 0;
    virtual void PushOccluder(const CKyRect* rect) = 0;
    virtual void PopOccluder() = 0;
    virtual void GetFrameStats(CKyFrameStats* stats) = 0;
    virtual void ResetFrameStats() = 0;
    // Copies a rectangle of the screen into 24-bit pixels; false, with nothing written, inside a
    // frame, without a display, or for a rectangle or buffer the display refuses.
    virtual bool CopyScreen(void* buffer, int32_t pitch, const CKyRect* rect) = 0;
    virtual void RequestTextureDump(IKyTextureDump* dump) = 0;
    virtual void SetBlendOverride(uint32_t blend) = 0;
    virtual void ClearBlendOverride() = 0;

protected:
    ~IKyRenderer2() = default;
};

class IKyTexturer2 {
public:
    virtual bool SetSoftwareBlending(bool on) = 0;
    virtual bool SetStippleBlending(bool on) = 0;
    virtual CKyTextureHandle CreatePaletteTexture(IKyTexture* owner, const CKyPoint* size, int32_t paletteId,
                                                  int32_t hint, uint16_t blend) = 0;
    virtual CKyTextureHandle CreateTexture(IKyTexture* owner, const CKyPoint* size, int32_t hint,
                                           uint16_t blend) = 0;
    virtual IKyTexture* ReleaseTexture(CKyTextureHandle& texture) = 0;
    virtual IKyTexture* GetTextureOwner(const CKyTextureHandle& texture) = 0;
    virtual void RefreshTexture(const CKyTextureHandle& texture) = 0;
    virtual void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) = 0;
    // `entries`: 256 entries of four bytes.
    virtual int32_t AddPalette(int32_t id, const uint8_t* entries) = 0;
    virtual bool GetPalette(int32_t id, uint8_t* entries) = 0;
    virtual bool RemovePalette(int32_t id) = 0;
    virtual void ReleaseAllSurfaces() = 0;
    virtual void GetTextureStats(CKyTextureStats* stats) = 0;
    virtual void SetUploadCallback(const refcount_ptr<CBFunctorDispatch0>& callback) = 0;

protected:
    ~IKyTexturer2() = default;
};

class IKyAnimator2 {
public:
    // Into the 66-millisecond list.
    virtual bool AddAnimation(IKyAnimation* animation) = 0;
    // Into the 33-millisecond list.
    virtual bool AddAnimation2(IKyAnimation* animation) = 0;
    virtual void RemoveAnimation(IKyAnimation* animation) = 0;
    virtual void RemoveAnimation2(IKyAnimation* animation) = 0;

protected:
    ~IKyAnimator2() = default;
};
