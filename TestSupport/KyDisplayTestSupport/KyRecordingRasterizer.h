#pragma once
// A display device for tests that records every call made to it, with its arguments, as one line of
// text in a journal the test keeps (so the record outlives the device, which the renderer destroys
// with the main window). It also behaves as a small device: texture surfaces are memory surfaces
// (those made "video memory only" take bytes from an optional budget), uploads go through real
// staging surfaces, and blits copy into a 16-bit RGB565 back surface (skipping colour-keyed pixels,
// whatever the blend kind) that BeginFrame clears, so a test can check both the calls and the
// picture. Surfaces are named s1, s2, ... in the order the device made them.
#include "Display2/IKyRasterizer.h"

#include <memory>
#include <string>
#include <vector>

namespace kytest {

struct RecordingRasterizerOptions {
    CKyPoint screen{800, 600};
    // The largest texture surface: GetMaxTextureSize's answer.
    CKyPoint maxTexture{1152, 1152};
    bool hardwareBlending = false;
    bool virtualScreen = false;
    bool fullScreen = false;
    // Bytes that surfaces made "video memory only" may take together; negative: no limit.
    int64_t videoMemoryBytes = -1;
    // The modes IsModeSupported knows (a null mode is always supported); SetMode of a known mode
    // answers `acceptSetMode` and, when true, takes the mode's size as the screen's.
    CDisplayModeList modes;
    bool acceptSetMode = true;
    // False: every screen capture fails (a device lost while the picture is read back).
    bool captureWorks = true;
};

// One blit as the device was asked for it.
struct RecordedBlit {
    int surface = 0;
    CKyPoint src, at, size;
    uint16_t blend = 0;
    // "s3 (0,0)->(10,20) 64x32 b255"
    std::string Text() const;
};

class RecordingRasterizer;

// What a recording device did, shared by the test and the device.
struct RasterizerJournal {
    // Every call, in order: the operation's name, then its arguments, e.g.
    // "BlitTexture s3 (0,0)->(10,20) 64x32 b255", "CreateTextureSurface 64x32 hint 1 b255 video -> s3".
    std::vector<std::string> calls;
    std::vector<RecordedBlit> blits;
    // The device that writes here now (the last one made), null once it is destroyed; and how many
    // devices writing here were destroyed.
    RecordingRasterizer* device = nullptr;
    int destroyed = 0;

    // The lines of the calls to one operation (the name before the first space).
    std::vector<std::string> Calls(const std::string& operation) const;
    // The blits as text, in order.
    std::vector<std::string> BlitTexts() const;
    void Clear();
};

class RecordingRasterizer : public IKyRasterizer {
public:
    RecordingRasterizer(const RecordingRasterizerOptions& options,
                        std::shared_ptr<RasterizerJournal> journal);
    ~RecordingRasterizer() override;
    RecordingRasterizer(const RecordingRasterizer&) = delete;
    RecordingRasterizer& operator=(const RecordingRasterizer&) = delete;

    bool IsModeSupported(const CDisplayMode* mode) override;
    bool SetMode(const CDisplayMode* mode) override;
    CDisplayMode* GetMode(CDisplayMode* out) override;
    void GetDeviceInfo(CDisplayDeviceInfo* out) override;
    CKyPoint* GetScreenSize(CKyPoint* out) override;
    void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) override;
    void EndVirtualScreen() override;
    bool IsVirtualScreen() override { return m_options.virtualScreen; }
    bool IsFullScreen() override { return m_options.fullScreen; }
    void ShowDesktop() override;
    void BeginFrame() override;
    void EndFrame() override;
    void SetSoftwareBlending(bool on) override;
    void SetStippleBlending(bool on) override;
    bool HasHardwareBlending() override { return m_options.hardwareBlending; }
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
    bool CheckDevice(int32_t value) override;

    // The picture of the frame (RGB565, cleared to 0 by BeginFrame).
    CDisplaySurface* GetBackSurface() const { return m_back.get(); }
    // The name a surface of this device was given ("s3"), "s?" for one it did not make.
    std::string SurfaceName(const CDisplaySurface* surface) const;
    // Bytes the "video memory only" surfaces hold now.
    int64_t GetVideoBytesUsed() const;
    // The next SetMode of a known mode answers this.
    void SetAcceptSetMode(bool accept) { m_options.acceptSetMode = accept; }

private:
    void Note(const std::string& line);
    int NumberOf(const CDisplaySurface* surface) const;

    RecordingRasterizerOptions m_options;
    std::shared_ptr<RasterizerJournal> m_journal;
    CDisplaySurface::CMasks m_masks;
    refcount_ptr<CVideoMemoryBudget> m_budget;
    refcount_ptr<CDisplaySurface> m_back;
    refcount_ptr<CDisplaySurface> m_staging8;
    refcount_ptr<CDisplaySurface> m_staging16;
    // Surface addresses and their numbers; an address freed and reused takes the new number.
    std::vector<std::pair<const CDisplaySurface*, int>> m_names;
    int m_nextSurface = 1;
};

// Makes recording devices: each with the options, all writing to the factory's journal. The last
// device made is reachable while it lives.
class RecordingRasterizerFactory : public IKyRasterizerFactory {
public:
    explicit RecordingRasterizerFactory(const RecordingRasterizerOptions& options = {},
                                        std::shared_ptr<RasterizerJournal> journal = {});

    // Null while `refuse` is set. Records "CreateRasterizer" with the mode and options B, C and D.
    IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                                    const CDisplayMode* mode, const CKyPoint& minimumSize,
                                    int32_t refreshRate, uint8_t optionA, bool optionB, bool optionC,
                                    bool optionD) override;
    bool IsDirectDraw7Available() override { return true; }

    const std::shared_ptr<RasterizerJournal>& Journal() const { return m_journal; }
    // The last device made, or null once it is destroyed.
    RecordingRasterizer* Last() const { return m_journal->device; }

    RecordingRasterizerOptions options;
    bool refuse = false;

private:
    std::shared_ptr<RasterizerJournal> m_journal;
};

} // namespace kytest
