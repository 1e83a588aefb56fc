#pragma once
// The hardware-blended display: every texture is a device texture of the window's renderer beside a
// memory copy (the device copy can be evicted and is made again from it), and every texture draw is
// one copy that the device blends. Frames are drawn into a back render target, read back for
// captures and shown scaled to the window. Textures carry transparency in one alpha bit (the colour
// key turned into alpha at load) or, on a device without alpha formats, by their colour key.
// Subtractive textures are stored inverted, with transparent pixels white, so that modulating the
// screen by them gives screen x (1 - texture). With option D the frame can be drawn into a
// virtual screen of the minimum size, shown stretched with linear filtering.
#include "Display2/CDisplayD3DOptions.h"
#include "Display2/IKyRasterizer.h"

#include <memory>

namespace ky {
class RenderDevice;
class RenderTexture;
} // namespace ky
struct CD3DShared;

class CDisplayD3D : public IKyRasterizer {
public:
    CDisplayD3D(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                const CDisplayMode* mode, const CKyPoint& minimumSize, int32_t refreshRate, uint8_t optionA,
                bool virtualScreen, const CDisplayD3DOptions& options);
    ~CDisplayD3D() override;
    // The creation steps after the log line; false, reported, when one fails.
    bool Create();

    bool IsModeSupported(const CDisplayMode* mode) override;
    bool SetMode(const CDisplayMode* mode) override;
    CDisplayMode* GetMode(CDisplayMode* out) override;
    void GetDeviceInfo(CDisplayDeviceInfo* out) override;
    CKyPoint* GetScreenSize(CKyPoint* out) override;
    void BeginVirtualScreen(const CKyRect* region, const CKyPoint* target) override;
    void EndVirtualScreen() override;
    bool IsVirtualScreen() override { return m_virtualMode; }
    bool IsFullScreen() override { return m_fullScreen; }
    void ShowDesktop() override;
    void BeginFrame() override;
    void EndFrame() override;
    void SetSoftwareBlending(bool) override {}
    void SetStippleBlending(bool) override {}
    bool HasHardwareBlending() override { return true; }
    void BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                     const CKyPoint* size, uint16_t blend) override;
    CKyPoint* GetMaxTextureSize(CKyPoint* out) override;
    SurfaceDecomp* CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette, const CKyPoint* size,
                                      int32_t bits) override;
    void CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size, const int32_t* hint,
                              uint16_t blend, bool videoMemoryOnly) override;
    void EvictTextures() override;
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override;
    void CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) override;
    bool LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) override;
    bool CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) override;
    bool CheckDevice(int32_t) override { return true; }

    // The capture with its answer: false, with nothing written, for a rectangle outside the screen,
    // a pitch shorter than 3 x x2, or a device that failed.
    bool Capture24(void* buffer, int32_t pitch, const CKyRect& rect);
    // For tests: 0 when textures carry alpha bits, 1 when they are keyed by colour; the budget; the
    // frame's scene and quads.
    int32_t GetTextureFormatKind() const { return m_formatKind; }
    const CVideoMemoryBudget& GetBudget() const { return *m_budget; }
    bool IsSceneBegun() const { return m_sceneBegun; }
    int32_t GetQuadCount() const { return m_quadCount; }
    float GetDepth() const { return m_depth; }

private:
    void Report(int32_t code, int line);
    bool ChooseTextureFormat(const CD3DDeviceCaps& caps);
    bool SetDisplayMode(const CDisplayMode& mode);
    // The back target, the current mode and the staging surfaces.
    bool BuildSurfaces();
    void ReleaseSurfaces();
    void BeginScene();
    // The device copy of a texture, made (and filled from the memory copy) when missing.
    ky::RenderTexture* DeviceTexture(CDisplaySurface& texture);

    CLogFile* m_log;
    ky::MainWindow* m_window;
    CDisplayDeviceInfo m_device;
    CDisplayMode m_requestedMode;
    bool m_fullScreen;
    int32_t m_refreshRate;
    // Kept as given; nothing reads it.
    [[maybe_unused]] uint8_t m_optionA;
    bool m_virtualOption;
    CKyPoint m_minimumSize;
    CDisplayD3DOptions m_options;
    std::unique_ptr<ky::RenderDevice> m_render;
    std::shared_ptr<CD3DShared> m_shared;
    int32_t m_formatKind = 0;
    CDisplaySurface::CMasks m_textureMasks;
    CKyPoint m_maxTexture;
    refcount_ptr<CVideoMemoryBudget> m_budget;
    std::unique_ptr<ky::RenderTexture> m_back;
    refcount_ptr<CDisplaySurface> m_staging8;
    refcount_ptr<CDisplaySurface> m_staging16;
    CDisplayMode m_currentMode;
    CKyPoint m_screenSize;
    // The virtual screen: the option in force, its texture, and this frame's region.
    bool m_virtualMode = false;
    std::unique_ptr<ky::RenderTexture> m_virtual;
    bool m_virtualActive = false;
    bool m_virtualBegun = false;
    CKyPoint m_regionSize, m_regionOrigin, m_targetPos;
    bool m_inFrame = false;
    bool m_sceneBegun = false;
    float m_depth = 0;
    int32_t m_quadCount = 0;
};

// The device's modes of at least 640 x 480, each size at 16, 24 and 32 bits.
void ListDisplayModesD3D(CDisplayModeList* modes, const CDisplayDeviceInfo& device);
