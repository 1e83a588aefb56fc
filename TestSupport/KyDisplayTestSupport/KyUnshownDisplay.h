#pragma once
// For the frame benchmarks: the software display with the window's part of EndFrame left out, so that
// a frame is measured alone, and the factory that makes it. Header only, as the benchmarks link no
// test library.
#include "Display2/CKyRasterizerFactoryDDraw.h"
#include "Display2/IKyRasterizer.h"

#include <memory>

namespace kytest {

// The software display with the window's part of EndFrame left out, for measuring the frame alone:
// everything else goes to the display itself. Opaque and keyed blits hold no lock across calls, so
// there is nothing for its EndFrame to release.
class UnshownDisplay : public IKyRasterizer {
public:
    explicit UnshownDisplay(IKyRasterizer* display) : m_d(display) {}
    bool IsModeSupported(const CDisplayMode* mode) override { return m_d->IsModeSupported(mode); }
    bool SetMode(const CDisplayMode* mode) override { return m_d->SetMode(mode); }
    CDisplayMode* GetMode(CDisplayMode* out) override { return m_d->GetMode(out); }
    void GetDeviceInfo(CDisplayDeviceInfo* out) override { m_d->GetDeviceInfo(out); }
    CKyPoint* GetScreenSize(CKyPoint* out) override { return m_d->GetScreenSize(out); }
    void BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) override {
        m_d->BeginVirtualScreen(rect, offset);
    }
    void EndVirtualScreen() override { m_d->EndVirtualScreen(); }
    bool IsVirtualScreen() override { return m_d->IsVirtualScreen(); }
    bool IsFullScreen() override { return m_d->IsFullScreen(); }
    void ShowDesktop() override { m_d->ShowDesktop(); }
    void BeginFrame() override { m_d->BeginFrame(); }
    void EndFrame() override { shown ? m_d->EndFrame() : void(); }
    void SetSoftwareBlending(bool on) override { m_d->SetSoftwareBlending(on); }
    void SetStippleBlending(bool on) override { m_d->SetStippleBlending(on); }
    bool HasHardwareBlending() override { return m_d->HasHardwareBlending(); }
    void BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                     const CKyPoint* size, uint16_t blend) override {
        m_d->BlitTexture(texture, srcPos, screenPos, size, blend);
    }
    CKyPoint* GetMaxTextureSize(CKyPoint* out) override { return m_d->GetMaxTextureSize(out); }
    SurfaceDecomp* CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette, const CKyPoint* size,
                                      int32_t bits) override {
        return m_d->CreateDecompressor(out, palette, size, bits);
    }
    void CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size, const int32_t* hint,
                              uint16_t blend, bool videoMemoryOnly) override {
        m_d->CreateTextureSurface(out, size, hint, blend, videoMemoryOnly);
    }
    void EvictTextures() override { m_d->EvictTextures(); }
    void GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) override {
        m_d->GetPixelMasks(red, green, blue, alpha);
    }
    void CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) override {
        m_d->CreatePalette(out, entries);
    }
    bool LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) override {
        return m_d->LoadTextureSurface(texture, rect, blend);
    }
    bool CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) override {
        return m_d->CaptureScreen24(buffer, pitch, rect);
    }
    bool CheckDevice(int32_t value) override { return m_d->CheckDevice(value); }

    // Whether EndFrame shows the frame in the window.
    bool shown = true;

private:
    std::unique_ptr<IKyRasterizer> m_d;
};

class UnshownDisplayFactory : public IKyRasterizerFactory {
public:
    IKyRasterizer* CreateRasterizer(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                                    const CDisplayMode* mode, const CKyPoint& minimumSize,
                                    int32_t refreshRate, uint8_t optionA, bool optionB, bool optionC,
                                    bool optionD) override {
        IKyRasterizer* d = m_software.CreateRasterizer(log, window, device, mode, minimumSize, refreshRate,
                                                       optionA, optionB, optionC, optionD);
        made = d ? new UnshownDisplay(d) : nullptr;
        return made;
    }
    bool IsDirectDraw7Available() override { return true; }

    UnshownDisplay* made = nullptr;

private:
    CKyRasterizerFactoryDDraw m_software;
};

} // namespace kytest
