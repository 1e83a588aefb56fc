#pragma once
// The renderer: it draws every frame through one display device made by a rasterizer factory. A
// frame records the presentations' drawing in a display batch; its end brings the drawn textures'
// surfaces up to date (made, evicted and uploaded through the surface cache), replays the batch on
// the device, shows the frame, ticks the two animation lists and measures the frame rate. When the
// main window is destroyed the device goes and no frame is drawn any more. UI thread only.
#include "Display2/CAnimationTimerList.h"
#include "Display2/CDisplayBatch.h"
#include "Display2/CKyPresentationManager.h"
#include "Display2/CTextureSurfaceCache.h"
#include "Display2/CTextureTable.h"
#include "KyKernel/CUIManager.h"

#include <memory>
#include <vector>

class CLogFile;

// The values the renderer is made with, handed on unchanged to the factory's CreateRasterizer.
struct CRendererCreateInfo {
    CDisplayDeviceInfo device;
    // Null: windowed.
    const CDisplayMode* mode = nullptr;
    CKyPoint minimumSize;
    int32_t refreshRate = 0;
    uint8_t optionA = 0;
    bool optionB = false;
    // Also the renderer's first stipple setting.
    bool optionC = false;
    bool optionD = false;
};

class CRendererImpl : public IKyDisplay2,
                      public IKyRenderer2,
                      public IKyTexturer2,
                      public IKyAnimator2,
                      public CKyPresentationManager::IRendererObject {
public:
    // Null when the factory makes no device (the factory goes then).
    static std::unique_ptr<CRendererImpl> Create(CLogFile* log, std::unique_ptr<IKyRasterizerFactory> factory,
                                                 const refcount_ptr<CUIManager>& ui,
                                                 const CRendererCreateInfo& info);
    ~CRendererImpl() override;

    // CKyPresentationManager::IRendererObject
    IKyDisplay2* GetDisplay() override { return this; }
    IKyRenderer2* GetRenderer() override { return this; }
    IKyTexturer2* GetTexturer() override { return this; }
    IKyAnimator2* GetAnimator() override { return this; }
    bool CanDraw() override { return m_rasterizer != nullptr; }

    // IKyDisplay2
    CDisplayMode GetMode() override;
    void GetDeviceInfo(CDisplayDeviceInfo* info) override;
    CKyPoint* GetScreenSize(CKyPoint* size) override;
    void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) override;
    void EndVirtualScreen() override;
    bool IsVirtualScreen() override;
    bool IsFullScreen() override;
    void ShowDesktop() override;
    bool IsModeSupported(const CDisplayMode* mode) override;
    bool SetMode(const CDisplayMode* mode) override;
    bool CheckDevice(int32_t value) override;

    // IKyRenderer2
    int32_t GetFrameNumber() override { return m_frame; }
    float GetFps() override { return m_fps; }
    void BeginFrame() override;
    void EndFrame() override;
    void DrawTexture(const CKyTextureHandle& texture, const CKyPoint* position, const CKyPoint* srcOffset,
                     const CKyPoint* size, const CKyRect* clip) override;
    void PushOccluder(const CKyRect* rect) override;
    void PopOccluder() override;
    void GetFrameStats(CKyFrameStats* stats) override;
    void ResetFrameStats() override;
    bool CopyScreen(void* buffer, int32_t pitch, const CKyRect* rect) override;
    void RequestTextureDump(IKyTextureDump* dump) override { m_dump = dump; }
    void SetBlendOverride(uint32_t blend) override;
    void ClearBlendOverride() override;

    // IKyTexturer2
    bool SetSoftwareBlending(bool on) override;
    bool SetStippleBlending(bool on) override;
    CKyTextureHandle CreatePaletteTexture(IKyTexture* owner, const CKyPoint* size, int32_t paletteId,
                                          int32_t hint, uint16_t blend) override;
    CKyTextureHandle CreateTexture(IKyTexture* owner, const CKyPoint* size, int32_t hint,
                                   uint16_t blend) override;
    IKyTexture* ReleaseTexture(CKyTextureHandle& texture) override;
    IKyTexture* GetTextureOwner(const CKyTextureHandle& texture) override;
    void RefreshTexture(const CKyTextureHandle& texture) override;
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override;
    int32_t AddPalette(int32_t id, const uint8_t* entries) override;
    bool GetPalette(int32_t id, uint8_t* entries) override;
    bool RemovePalette(int32_t id) override;
    void ReleaseAllSurfaces() override;
    void GetTextureStats(CKyTextureStats* stats) override;
    void SetUploadCallback(const refcount_ptr<CBFunctorDispatch0>& callback) override { m_upload = callback; }

    // IKyAnimator2
    bool AddAnimation(IKyAnimation* animation) override;
    bool AddAnimation2(IKyAnimation* animation) override;
    void RemoveAnimation(IKyAnimation* animation) override;
    void RemoveAnimation2(IKyAnimation* animation) override;

    bool IsInFrame() const { return m_inFrame; }
    // The device drawn through; null once the main window is gone.
    IKyRasterizer* GetRasterizer() const { return m_rasterizer.get(); }
    const CAnimationTimerList& GetAnimationList66() const { return *m_list66; }
    const CAnimationTimerList& GetAnimationList33() const { return *m_list33; }

private:
    struct FrameTexture {
        CKyTextureHandle texture;
        bool resident = false;
        bool upload = false;
        // Not in the table: reported once and left out.
        bool invalid = false;
    };

    CRendererImpl(CLogFile* log, std::unique_ptr<IKyRasterizerFactory> factory,
                  std::unique_ptr<IKyRasterizer> rasterizer, const refcount_ptr<CUIManager>& ui,
                  bool stipple);
    CKyRect ClientRect() const;
    uint32_t LoopTime() const;
    void OnWindowDestroyed();
    // Every tile surface goes (without the device's own eviction or the re-sort).
    void ReleaseSurfaces();
    void PrepareTextures(CKyFrameStats& stats);
    void Replay(CKyFrameStats& stats);
    void ServeDump();
    // Writes the texture's pixels and loads them into its tiles.
    void Upload(const CTextureRecord& record, CTextureSurfaces& entry);
    void UpdateFps();
    void LogLine(const char* line);

    std::unique_ptr<IKyRasterizerFactory> m_factory;
    std::unique_ptr<IKyRasterizer> m_rasterizer;
    bool m_stipple;
    refcount_ptr<CUIManager> m_ui;
    CUIHandler m_onDestroy;
    int32_t m_frame = 0;
    int64_t m_frequency;
    int64_t m_lastCounter;
    float m_fps = 0;
    CKyRect m_screen;
    std::unique_ptr<CDisplayBatch> m_batch;
    bool m_inFrame = false;
    CTextureTable m_textures;
    CPaletteStore m_palettes;
    CTextureSurfaceCache m_cache;
    bool m_resort = true;
    IKyTextureDump* m_dump = nullptr;
    std::unique_ptr<CAnimationTimerList> m_list66;
    std::unique_ptr<CAnimationTimerList> m_list33;
    CKyFrameStats m_stats;
    refcount_ptr<CBFunctorDispatch0> m_upload;
    CLogFile* m_log;
    // Filled and emptied by each frame's preparation; room for a full batch is made once.
    std::vector<FrameTexture> m_frameTextures;
};

// The programs' form of CreatePresentationManager: makes the renderer over the factory (which it
// takes over) and the UI manager, with the device, mode and options handed on to the factory, and
// the manager over it, drawing from the UI loop. False when a manager exists already or the factory
// makes no display.
bool CreatePresentationManager(CLogFile* log, std::unique_ptr<IKyRasterizerFactory> factory,
                               const refcount_ptr<CUIManager>& ui, const CRendererCreateInfo& info);
