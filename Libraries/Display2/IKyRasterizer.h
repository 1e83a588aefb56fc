#pragma once
// One display device with its surfaces, as the renderer draws through it, and the factory that lists
// devices and modes and makes the device. Blend kinds: 0 draws nothing, 255 opaque with colour key,
// 300 additive, 400 subtractive, 1 to 254 translucent.
#include "Display2/CDisplaySurface.h"
#include "Display2/CLockedSurface.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <vector>

class CLogFile;
namespace ky {
class MainWindow;
}

// A display mode; the height comes first.
struct CDisplayMode {
    int32_t height = 0;
    int32_t width = 0;
    int32_t bits = 0;
    friend bool operator==(const CDisplayMode& a, const CDisplayMode& b) {
        return a.height == b.height && a.width == b.width && a.bits == b.bits;
    }
};

// The identifier of a display driver; a null pointer in a device record stands for the primary one.
struct CKyGuid {
    uint32_t words[4] = {0, 0, 0, 0};
};

struct CDisplayDeviceInfo {
    b_s name;
    bool windowed = false;
    bool hardware = false;
    bool squareTextures = false;
    bool powerOfTwoTextures = false;
    bool nonLocalMemory = false;
    bool pageLockNeeded = false;
    uint32_t deviceId[4] = {0, 0, 0, 0};
    // Copies share the driver's identifier.
    refcount_ptr<CKyGuid> driver;
};

using CDisplayDeviceList = std::vector<CDisplayDeviceInfo>;
using CDisplayModeList = std::vector<CDisplayMode>;

class IKyRasterizer {
public:
    // The staging object of one texture upload: its locked surface takes the texture's pixels.
    class SurfaceDecomp {
    public:
        virtual ~SurfaceDecomp() = default;
        // Null when there is nothing to write into.
        virtual CLockedSurface* GetSurface() = 0;
    };

    virtual ~IKyRasterizer() = default;
    virtual bool IsModeSupported(const CDisplayMode* mode) = 0;
    virtual bool SetMode(const CDisplayMode* mode) = 0;
    virtual CDisplayMode* GetMode(CDisplayMode* out) = 0;
    virtual void GetDeviceInfo(CDisplayDeviceInfo* out) = 0;
    virtual CKyPoint* GetScreenSize(CKyPoint* out) = 0;
    virtual void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) = 0;
    virtual void EndVirtualScreen() = 0;
    virtual bool IsVirtualScreen() = 0;
    virtual bool IsFullScreen() = 0;
    virtual void ShowDesktop() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void SetSoftwareBlending(bool on) = 0;
    virtual void SetStippleBlending(bool on) = 0;
    virtual bool HasHardwareBlending() = 0;
    virtual void BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                             const CKyPoint* size, uint16_t blend) = 0;
    virtual CKyPoint* GetMaxTextureSize(CKyPoint* out) = 0;
    // The new object goes to *out and is returned; the caller deletes it.
    virtual SurfaceDecomp* CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette,
                                              const CKyPoint* size, int32_t bits) = 0;
    virtual void CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size,
                                      const int32_t* hint, uint16_t blend, bool videoMemoryOnly) = 0;
    virtual void EvictTextures() = 0;
    virtual void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) = 0;
    // `entries`: 256 entries of four bytes.
    virtual void CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) = 0;
    virtual bool LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) = 0;
    // The back buffer's `rect` as 24-bit BGR rows at `buffer`; false when nothing could be read.
    virtual bool CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) = 0;
    virtual bool CheckDevice(int32_t value) = 0;
};

class IKyRasterizerFactory {
public:
    virtual ~IKyRasterizerFactory() = default;
    // A new display owned by the caller, or null. `mode` null: windowed. Options: A kept and unused,
    // B translucent blits on, C stipple instead of 50 % mixing, D virtual screen.
    virtual IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window,
                                            const CDisplayDeviceInfo& device, const CDisplayMode* mode,
                                            const CKyPoint& minimumSize, int32_t refreshRate, uint8_t optionA,
                                            bool optionB, bool optionC, bool optionD) = 0;
    virtual bool IsDirectDraw7Available() = 0;
};
