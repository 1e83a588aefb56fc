#pragma once
// The software display: a back surface in memory, drawn into every frame with colour-keyed copies
// and software mixing through the current converter, and shown through the main window. Textures
// are memory surfaces; opaque ones take "video memory" from a byte budget while it lasts. Every
// rectangle a blit or a texture load is given must lie inside both surfaces: one that leaves either
// is refused with the error line, as a device would, instead of writing outside the memory.
#include "Display2/CDisplayDDrawOptions.h"
#include "Display2/IKyRasterizer.h"

class CDisplayDDraw : public IKyRasterizer {
public:
    // The display over a window; Create() builds its surfaces.
    CDisplayDDraw(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                  const CDisplayMode* mode, int32_t refreshRate, bool softwareBlending, bool stipple,
                  const CDisplayDDrawOptions& options);
    ~CDisplayDDraw() override;
    // The creation steps after the log line; false, reported, when one fails.
    bool Create();

    bool IsModeSupported(const CDisplayMode* mode) override;
    bool SetMode(const CDisplayMode* mode) override;
    CDisplayMode* GetMode(CDisplayMode* out) override;
    void GetDeviceInfo(CDisplayDeviceInfo* out) override;
    CKyPoint* GetScreenSize(CKyPoint* out) override;
    void BeginVirtualScreen(const CKyRect*, const CKyPoint*) override {}
    void EndVirtualScreen() override {}
    bool IsVirtualScreen() override { return false; }
    bool IsFullScreen() override { return m_fullScreen; }
    void ShowDesktop() override;
    void BeginFrame() override;
    void EndFrame() override;
    void SetSoftwareBlending(bool on) override { m_softwareBlending = on; }
    void SetStippleBlending(bool on) override { m_stipple = on; }
    bool HasHardwareBlending() override { return false; }
    void BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                     const CKyPoint* size, uint16_t blend) override;
    CKyPoint* GetMaxTextureSize(CKyPoint* out) override;
    SurfaceDecomp* CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette, const CKyPoint* size,
                                      int32_t bits) override;
    void CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size, const int32_t* hint,
                              uint16_t blend, bool videoMemoryOnly) override;
    void EvictTextures() override {}
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override;
    void CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) override;
    bool LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) override;
    bool CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) override;
    bool CheckDevice(int32_t) override { return true; }

    // For tests: the surface drawn into, and the budget of opaque textures.
    CDisplaySurface* GetBackSurface() const { return m_back.get(); }
    const CVideoMemoryBudget& GetBudget() const { return *m_budget; }

private:
    void Report(int32_t code, int line, const char* extra = nullptr);
    // Sets the display mode: with the refresh rate, then with 0.
    bool SetDisplayMode(const CDisplayMode& mode);
    bool BuildSurfaces();
    void ReleaseSurfaces();
    void ReleaseLocks();
    bool BlitSoftware(CDisplaySurface* texture, const CKyPoint& srcPos, const CKyPoint& screenPos,
                      const CKyPoint& size, uint16_t blend);
    void BlitFast(CDisplaySurface* texture, const CKyPoint& srcPos, const CKyPoint& screenPos,
                  const CKyPoint& size);
    bool Present();

    CLogFile* m_log;
    ky::MainWindow* m_window;
    CDisplayDeviceInfo m_device;
    bool m_fullScreen;
    CDisplayMode m_requestedMode;
    int32_t m_refreshRate;
    bool m_softwareBlending;
    bool m_stipple;
    CDisplayDDrawOptions m_options;
    CDisplaySurface::CMasks m_backMasks;
    refcount_ptr<CVideoMemoryBudget> m_budget;
    refcount_ptr<CDisplaySurface> m_back;
    refcount_ptr<CDisplaySurface> m_staging8;
    refcount_ptr<CDisplaySurface> m_staging16;
    // The locks held across a run of translucent blits.
    bool m_backLocked = false;
    // Held only within a frame: EndFrame releases it, and textures are released outside frames.
    CDisplaySurface* m_sourceLocked = nullptr;
    CDisplayMode m_currentMode;
    CKyPoint m_screenSize;
    bool m_inFrame = false;
};
