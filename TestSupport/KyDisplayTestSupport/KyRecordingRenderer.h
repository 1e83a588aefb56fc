#pragma once
// A stand-in for the renderer that records what is asked of it: frames, texture draws, texture
// registrations and releases, refreshes and animations. It keeps the renderer's registration rules
// (an owner, sides of 8 to 1152, a hint of 0 to 2, no frame open) and draws only inside a frame, so
// that images can be tested without a display. Upload() has a texture's owner write its pixels
// into a 16-bit RGB565 buffer.
#include "Display2/CKyPresentationManager.h"

#include <map>
#include <string>
#include <vector>

namespace kytest {

class RecordingRenderer : public CKyPresentationManager::IRendererObject,
                          public IKyDisplay2,
                          public IKyRenderer2,
                          public IKyTexturer2,
                          public IKyAnimator2 {
public:
    struct Draw {
        uint32_t id;
        CKyPoint position, srcOffset, size;
        bool clipped;
        CKyRect clip;
    };
    struct Texture {
        IKyTexture* owner;
        CKyPoint size;
        int32_t hint;
        uint16_t blend;
    };

    RecordingRenderer() = default;

    IKyDisplay2* GetDisplay() override { return this; }
    IKyRenderer2* GetRenderer() override { return this; }
    IKyTexturer2* GetTexturer() override { return this; }
    IKyAnimator2* GetAnimator() override { return this; }

    // IKyDisplay2: an 800 x 600 window.
    CDisplayMode GetMode() override { return {600, 800, 16}; }
    void GetDeviceInfo(CDisplayDeviceInfo* info) override;
    CKyPoint* GetScreenSize(CKyPoint* size) override;
    void BeginVirtualScreen(const CKyRect*, const CKyPoint*) override {}
    void EndVirtualScreen() override {}
    bool IsVirtualScreen() override { return false; }
    bool IsFullScreen() override { return false; }
    void ShowDesktop() override {}
    bool IsModeSupported(const CDisplayMode* mode) override { return !mode; }
    bool SetMode(const CDisplayMode* mode) override { return !mode; }
    bool CheckDevice(int32_t) override { return true; }

    // IKyRenderer2
    int32_t GetFrameNumber() override { return frames; }
    float GetFps() override { return 0; }
    void BeginFrame() override;
    void EndFrame() override;
    void DrawTexture(const CKyTextureHandle& texture, const CKyPoint* position, const CKyPoint* srcOffset,
                     const CKyPoint* size, const CKyRect* clip) override;
    void PushOccluder(const CKyRect*) override {}
    void PopOccluder() override {}
    void GetFrameStats(CKyFrameStats* stats) override;
    void ResetFrameStats() override {}
    bool CopyScreen(void*, int32_t, const CKyRect*) override { return false; }
    void RequestTextureDump(IKyTextureDump*) override {}
    void SetBlendOverride(uint32_t) override {}
    void ClearBlendOverride() override {}

    // IKyTexturer2
    bool SetSoftwareBlending(bool) override { return true; }
    bool SetStippleBlending(bool) override { return true; }
    CKyTextureHandle CreatePaletteTexture(IKyTexture* owner, const CKyPoint* size, int32_t paletteId,
                                          int32_t hint, uint16_t blend) override;
    CKyTextureHandle CreateTexture(IKyTexture* owner, const CKyPoint* size, int32_t hint,
                                   uint16_t blend) override;
    IKyTexture* ReleaseTexture(CKyTextureHandle& texture) override;
    IKyTexture* GetTextureOwner(const CKyTextureHandle& texture) override;
    void RefreshTexture(const CKyTextureHandle& texture) override;
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override;
    int32_t AddPalette(int32_t id, const uint8_t*) override { return id; }
    bool GetPalette(int32_t, uint8_t*) override { return false; }
    bool RemovePalette(int32_t) override { return false; }
    void ReleaseAllSurfaces() override {}
    void GetTextureStats(CKyTextureStats* stats) override;
    void SetUploadCallback(const refcount_ptr<CBFunctorDispatch0>&) override {}

    // IKyAnimator2
    bool AddAnimation(IKyAnimation* animation) override;
    bool AddAnimation2(IKyAnimation* animation) override;
    void RemoveAnimation(IKyAnimation* animation) override;
    void RemoveAnimation2(IKyAnimation* animation) override;

    // Has the texture's owner write its pixels into an RGB565 buffer of the texture's size (rows
    // without padding) and answers them; empty for an unknown id.
    std::vector<uint16_t> Upload(uint32_t id);

    int32_t frames = 0;
    bool inFrame = false;
    std::vector<std::string> events; // "begin", "end", "present <level>" from tests, ...
    std::vector<Draw> draws;
    std::map<uint32_t, Texture> textures;
    std::vector<uint32_t> released;
    std::vector<uint32_t> refreshed;
    std::vector<IKyAnimation*> animations66, animations33;

private:
    uint32_t m_nextId = 1;
};

// Creates the process-wide presentation manager over a new recording renderer for the life of the
// scope, and releases it afterwards.
class RecordingPresentation {
public:
    RecordingPresentation();
    ~RecordingPresentation();
    RecordingPresentation(const RecordingPresentation&) = delete;
    RecordingPresentation& operator=(const RecordingPresentation&) = delete;
    RecordingRenderer& Renderer() { return *m_renderer; }

private:
    RecordingRenderer* m_renderer;
};

} // namespace kytest
