/*
 * Draws in software: textures and the back surface are 16-bit memory surfaces, and the finished
 * frame is handed to the window as RGB565 or RGB555 pixels. BlitTexture chooses between a fast
 * copy, which needs both surfaces unlocked, and a software blend, which keeps its locks open from
 * one call to the next. ReleaseLocks therefore has to run before a fast copy, a present or a
 * release of surfaces. Texture pixels arrive through the 16-bit staging surface in
 * LoadTextureSurface, which also prepares additive and subtractive textures for the blend
 * routines.
 */
#include "Display2/impl/CDisplayDDraw.h"

#include "Display2/CColorConversion.h"
#include "Display2/CDXSurfaceDecompress.h"
#include "Display2/KyDisplayError.h"
#include "Display2/KyDisplayModes.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyDisplays.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyWindow.h"

#include <cstdio>
#include <cstring>

namespace {

// The source file the error lines name.
constexpr const char* kDDrawSource = "Libraries/Display2/impl/CDisplayDDraw.cpp";
constexpr int32_t kDDrawStagingSide = 1152;
// Equal to the staging side, so a texture of the largest size can still be filled from one staging
// rectangle.
constexpr int32_t kDDrawMaxTexture = 1152;

// Whether the rectangle of `size` at `pos` lies inside a surface; sums in 64 bits.
bool DDrawInside(const CDisplaySurface& s, const CKyPoint& pos, const CKyPoint& size) {
    return pos.x >= 0 && pos.y >= 0 && size.x > 0 && size.y > 0 && int64_t{pos.x} + size.x <= s.GetWidth() &&
           int64_t{pos.y} + size.y <= s.GetHeight();
}

// A keyed copy of a rectangle, rows `sp` and `dp` pixels apart: a select on 16-bit lanes that the
// compiler turns into vector code (the destination is written whole), built for AVX2 as well where
// the processor has it. With AVX-512 the key pixels are left out of masked stores instead, so the
// destination is not read at all. The variant is picked once at start through a pointer, not by the
// loader's indirect functions, whose resolvers run before a sanitizer's runtime is ready.
__attribute__((always_inline)) inline void DDrawKeyedSelectLoop(const uint16_t* __restrict s, int64_t sp,
                                                                uint16_t* __restrict d, int64_t dp, int32_t w,
                                                                int32_t h, uint16_t key) {
    for (int32_t y = 0; y < h; ++y, s += sp, d += dp)
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t p = s[x];
            // Pixels equal to the key write the destination's own value back, so there is no
            // branch inside the row.
            d[x] = p == key ? d[x] : p;
        }
}

void DDrawKeyedSelect(const uint16_t* __restrict s, int64_t sp, uint16_t* __restrict d, int64_t dp, int32_t w,
                      int32_t h, uint16_t key) {
    DDrawKeyedSelectLoop(s, sp, d, dp, w, h, key);
}

// The loop is force-inlined so that its body is compiled with this function's AVX2 target; an
// ordinary call would run the baseline build.
__attribute__((target("avx2"))) void DDrawKeyedSelectAvx2(const uint16_t* __restrict s, int64_t sp,
                                                          uint16_t* __restrict d, int64_t dp, int32_t w,
                                                          int32_t h, uint16_t key) {
    DDrawKeyedSelectLoop(s, sp, d, dp, w, h, key);
}

__attribute__((target("avx512f,avx512bw,avx512vl"))) void DDrawKeyedMasked(const uint16_t* __restrict s,
                                                                           int64_t sp, uint16_t* __restrict d,
                                                                           int64_t dp, int32_t w, int32_t h,
                                                                           uint16_t key) {
    for (int32_t y = 0; y < h; ++y, s += sp, d += dp)
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t p = s[x];
            if (p != key) d[x] = p;
        }
}

using DDrawKeyedFn = void (*)(const uint16_t*, int64_t, uint16_t*, int64_t, int32_t, int32_t, uint16_t);

// Chosen while the file's statics are initialised, hence the explicit CPU init before the queries.
// The wide variant needs the BW and VL extensions, and BW implies the AVX-512 base set.
const DDrawKeyedFn DDrawKeyed = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return DDrawKeyedFn(DDrawKeyedMasked);
    return __builtin_cpu_supports("avx2") ? DDrawKeyedFn(DDrawKeyedSelectAvx2)
                                          : DDrawKeyedFn(DDrawKeyedSelect);
}();

// The pitch counts bytes and x counts pixels, so the row offset is added before the cast and x
// after it. The offset is computed in 64 bits.
uint16_t* DDrawRow(CDisplaySurface& s, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t*>(s.GetPixels() + int64_t{s.GetPitch()} * y) + x;
}

} // namespace

// The back format decides the masks of the back surface, the 16-bit staging surface and the
// textures alike, so pixels move between them without conversion. The surfaces themselves are made
// in Create.
CDisplayDDraw::CDisplayDDraw(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                             const CDisplayMode* mode, int32_t refreshRate, bool softwareBlending,
                             bool stipple, const CDisplayDDrawOptions& options)
    : m_log(log), m_window(window), m_device(device), m_fullScreen(mode != nullptr),
      m_requestedMode(mode ? *mode : CDisplayMode()), m_refreshRate(refreshRate),
      m_softwareBlending(softwareBlending), m_stipple(stipple), m_options(options),
      m_budget(new CVideoMemoryBudget(options.videoMemoryBytes)) {
    CColorConversion::GetMasks(options.backFormat, &m_backMasks.red, &m_backMasks.green, &m_backMasks.blue,
                               &m_backMasks.alpha);
}

// Locks go first, while the surfaces they belong to are still held.
CDisplayDDraw::~CDisplayDDraw() {
    ReleaseLocks();
    ReleaseSurfaces();
}

void CDisplayDDraw::Report(int32_t code, int line, const char* extra) {
    ReportDisplayError(m_log, code, kDDrawSource, line, extra);
}

bool CDisplayDDraw::Create() {
    // Only the two formats the window can show serve as the back surface's.
    if (m_options.backFormat != CColorConversion::RGB565 &&
        m_options.backFormat != CColorConversion::RGB555) {
        Report(KYDISP_UNSUPPORTEDFORMAT, __LINE__);
        return false;
    }
    // The mode comes before the surfaces, because BuildSurfaces takes its full-screen size from
    // m_requestedMode.
    if (m_fullScreen && !SetDisplayMode(m_requestedMode)) return false;
    return BuildSurfaces();
}

// Accepts only 16-bit modes whose size the display offers, then makes the window full screen. The
// depth test looks at the requested mode, not at the depth the display reports.
bool CDisplayDDraw::SetDisplayMode(const CDisplayMode& mode) {
    const std::vector<ky::DisplayModeInfo> modes = ky::DisplayModes(DisplayIndexOfDevice(m_device));
    const auto find = [&](int32_t refresh) {
        for (const ky::DisplayModeInfo& m : modes)
            if (m.width == mode.width && m.height == mode.height && mode.bits == 16 &&
                (refresh == 0 || m.refreshRate == refresh))
                return true;
        return false;
    };
    // The preferred rate is tried first, then any rate. With a preferred rate of 0 the first
    // search already accepted any rate, so it is not repeated.
    if (!find(m_refreshRate) && (m_refreshRate == 0 || !find(0))) {
        Report(KYDISP_INVALIDMODE, __LINE__);
        return false;
    }
    if (!m_window->IsFullScreen() && !m_window->PlaceFullScreen()) {
        Report(KYDISP_NOWINDOW, __LINE__);
        return false;
    }
    // Recorded only once the window is in place, so a refused mode leaves the earlier request
    // standing.
    m_requestedMode = mode;
    return true;
}

bool CDisplayDDraw::BuildSurfaces() {
    CKyPoint size;
    if (m_fullScreen) {
        size = CKyPoint(m_requestedMode.width, m_requestedMode.height);
    } else {
        const ky::Rect client = m_window->GetClientRect();
        size = CKyPoint(client.right - client.left, client.bottom - client.top);
    }
    m_back = CDisplaySurface::Create(size.x, size.y, 16, m_backMasks);
    if (!m_back) {
        // A client area without width or height is reported as a window problem; otherwise memory
        // is the cause.
        Report(size.x > 0 && size.y > 0 ? KYDISP_OUTOFMEMORY : KYDISP_NOWINDOW, __LINE__);
        return false;
    }
    if (m_fullScreen) {
        m_currentMode = m_requestedMode;
    } else {
        const ky::Point screen = m_window->ScreenSize();
        // The mode of a windowed display is the screen's size at 16 bits, height first, and not
        // the size of the client area.
        m_currentMode = CDisplayMode{screen.y, screen.x, 16};
    }
    m_staging8 = CDisplaySurface::Create(kDDrawStagingSide, kDDrawStagingSide, 8, {});
    m_staging16 = CDisplaySurface::Create(kDDrawStagingSide, kDDrawStagingSide, 16, m_backMasks);
    if (!m_staging8 || !m_staging16) {
        Report(KYDISP_OUTOFMEMORY, __LINE__);
        ReleaseSurfaces();
        return false;
    }
    // Set last on purpose: while a rebuild fails, it still holds the old size, from which SetMode
    // restores the old mode.
    m_screenSize = m_back->GetSize();
    return true;
}

void CDisplayDDraw::ReleaseSurfaces() {
    m_back = {};
    m_staging8 = {};
    m_staging16 = {};
}

// Ends the locks that BlitSoftware leaves open. It can be called at any time: what is not locked
// is skipped, and the flags are cleared so that a second call does nothing.
void CDisplayDDraw::ReleaseLocks() {
    if (m_backLocked && m_back) m_back->Unlock();
    m_backLocked = false;
    if (m_sourceLocked) m_sourceLocked->Unlock();
    m_sourceLocked = nullptr;
}

bool CDisplayDDraw::IsModeSupported(const CDisplayMode* mode) {
    if (!mode) return true;
    CDisplayModeList modes;
    ListDisplayModes16(&modes, m_device);
    for (const CDisplayMode& m : modes)
        if (m == *mode) return true;
    return false;
}

// A null mode means no change and succeeds. A window, another bit depth, an open frame or an
// unlisted mode refuses the change while the current surfaces are still intact.
bool CDisplayDDraw::SetMode(const CDisplayMode* mode) {
    if (!mode) return true;
    if (!m_fullScreen || mode->bits != m_currentMode.bits || m_inFrame || !IsModeSupported(mode))
        return false;
    ReleaseLocks();
    ReleaseSurfaces();
    if (SetDisplayMode(*mode) && BuildSurfaces()) return true;
    // The old mode stays drawable when the new one could not be built.
    m_requestedMode = CDisplayMode{m_screenSize.y, m_screenSize.x, 16};
    // Its result is not passed on. If it fails as well, m_back is null, and BeginFrame, Present
    // and BlitTexture check for that.
    BuildSurfaces();
    return false;
}

CDisplayMode* CDisplayDDraw::GetMode(CDisplayMode* out) {
    if (out) *out = m_currentMode;
    return out;
}

void CDisplayDDraw::GetDeviceInfo(CDisplayDeviceInfo* out) {
    if (out) *out = m_device;
}

CKyPoint* CDisplayDDraw::GetScreenSize(CKyPoint* out) {
    if (out) *out = m_screenSize;
    return out;
}

void CDisplayDDraw::ShowDesktop() {
    if (m_fullScreen && ky::IsWindow(m_window)) m_window->Minimize();
}

void CDisplayDDraw::BeginFrame() {
    m_inFrame = true;
    if (!m_back) return;
    // A locked back surface is not cleared; the error is reported and the previous image stays in
    // it.
    if (m_back->IsLocked()) {
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return;
    }
    // All bits zero is black in both back formats.
    std::memset(m_back->GetPixels(), 0, static_cast<size_t>(m_back->GetByteSize()));
}

// The locks left by blended blits end here, before the pixels are handed to the window. The frame
// counts as closed even if presenting fails.
void CDisplayDDraw::EndFrame() {
    ReleaseLocks();
    if (!Present()) Report(KYDISP_PRESENTFAILED, __LINE__);
    m_inFrame = false;
}

// The pixels carry no format of their own, so the call has to match the back format. Create admits
// only these two, which is why everything but RGB555 can go out as RGB565.
bool CDisplayDDraw::Present() {
    if (!m_back || !ky::IsWindow(m_window)) return false;
    const auto* pixels = reinterpret_cast<const uint16_t*>(m_back->GetPixels());
    if (m_options.backFormat == CColorConversion::RGB555)
        return m_window->PresentRgb555(pixels, m_back->GetWidth(), m_back->GetHeight(), m_back->GetPitch());
    return m_window->PresentRgb565(pixels, m_back->GetWidth(), m_back->GetHeight(), m_back->GetPitch());
}

// Opaque blits use the fast copy, as do blits of any other kind when software blending is off; the
// blend value then has no effect beyond 0, which draws nothing.
void CDisplayDDraw::BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                                const CKyPoint* size, uint16_t blend) {
    if (blend == 0) return;
    if (!texture || !srcPos || !screenPos || !size || !m_back || texture->GetBits() != 16) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return;
    }
    // Nothing is clipped: a quad that sticks out of the texture or the screen by one pixel is
    // refused as a whole.
    if (!DDrawInside(*texture, *srcPos, *size) || !DDrawInside(*m_back, *screenPos, *size)) {
        Report(KYDISP_INVALIDRECT, __LINE__);
        return;
    }
    if (m_softwareBlending && blend != 255) {
        if (!BlitSoftware(texture, *srcPos, *screenPos, *size, blend) && m_log)
            m_log->Write("Could not perform alpha blend (probably could not lock surfaces)");
        return;
    }
    // An earlier blended blit may still hold the back surface or this texture, and BlitFast
    // refuses locked surfaces.
    ReleaseLocks();
    BlitFast(texture, *srcPos, *screenPos, *size);
}

// Blends under locks that outlast the call, so a run of quads from one texture locks it only once.
// False means that a lock was not obtained and nothing was drawn.
bool CDisplayDDraw::BlitSoftware(CDisplaySurface* texture, const CKyPoint& srcPos, const CKyPoint& screenPos,
                                 const CKyPoint& size, uint16_t blend) {
    uint32_t key = CLockedSurface::kNoColor;
    texture->GetColorKey(&key, nullptr);
    // A change of texture gives back the previous lock first. The pointer is cleared before the
    // new attempt, so a failed lock is not released later.
    if (m_sourceLocked != texture) {
        if (m_sourceLocked) m_sourceLocked->Unlock();
        m_sourceLocked = nullptr;
        if (!texture->Lock()) return false;
        m_sourceLocked = texture;
    }
    // Stays locked until ReleaseLocks. If this lock fails, the texture's lock remains recorded and
    // is released there too.
    if (!m_backLocked) {
        if (!m_back->Lock()) return false;
        m_backLocked = true;
    }
    const void* src = texture->GetPixels();
    void* dst = m_back->GetPixels();
    const int32_t sp = texture->GetPitch(), dp = m_back->GetPitch();
    // Kinds 300 and 400 get neither blend nor key here or in the branches below; they rely on the
    // pixels that PrepareAddSubTexture made ready at load.
    if (m_stipple) {
        if (blend == 300 || blend == 400)
            CColorConversion::StippleNonZero(src, sp, srcPos, dst, dp, screenPos, size);
        else
            CColorConversion::StippleKeyed(src, sp, srcPos, dst, dp, screenPos, size, blend, key);
    } else if (blend == 300) {
        CColorConversion::BlendAdd(src, sp, srcPos, dst, dp, screenPos, size);
    } else if (blend == 400) {
        CColorConversion::BlendSubtract(src, sp, srcPos, dst, dp, screenPos, size);
    } else {
        CColorConversion::BlendHalfKeyed(src, sp, srcPos, dst, dp, screenPos, size, blend, key);
    }
    return true;
}

// Copies opaquely in one of three ways: a single key colour through DDrawKeyed, a key range pixel
// by pixel, and no key as whole rows. The caller has already checked both rectangles.
void CDisplayDDraw::BlitFast(CDisplaySurface* texture, const CKyPoint& srcPos, const CKyPoint& screenPos,
                             const CKyPoint& size) {
    if (texture->IsLocked() || m_back->IsLocked()) {
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return;
    }
    uint32_t low = 0, high = 0;
    const bool keyed = texture->GetColorKey(&low, &high);
    if (keyed && low == high) {
        // Pitches of 16-bit surfaces are even.
        DDrawKeyed(DDrawRow(*texture, srcPos.x, srcPos.y), texture->GetPitch() / 2,
                   DDrawRow(*m_back, screenPos.x, screenPos.y), m_back->GetPitch() / 2, size.x, size.y,
                   static_cast<uint16_t>(low));
        return;
    }
    for (int32_t row = 0; row < size.y; ++row) {
        const uint16_t* __restrict s = DDrawRow(*texture, srcPos.x, srcPos.y + row);
        uint16_t* __restrict d = DDrawRow(*m_back, screenPos.x, screenPos.y + row);
        if (!keyed) {
            std::memcpy(d, s, static_cast<size_t>(size.x) * 2);
        } else {
            // The key range includes both ends: with low 5 and high 8, the values 5 to 8 leave the
            // destination as it is, while 4 and 9 are copied.
            for (int32_t x = 0; x < size.x; ++x)
                if (s[x] < low || s[x] > high) d[x] = s[x];
        }
    }
}

CKyPoint* CDisplayDDraw::GetMaxTextureSize(CKyPoint* out) {
    if (out) *out = CKyPoint(kDDrawMaxTexture, kDDrawMaxTexture);
    return out;
}

IKyRasterizer::SurfaceDecomp* CDisplayDDraw::CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette,
                                                                const CKyPoint* size, int32_t bits) {
    SurfaceDecomp* d =
        new CDXSurfaceDecompress(m_staging8, m_staging16, palette, size ? *size : CKyPoint(), bits);
    if (out) *out = d;
    return d;
}

// Leaves out null when the size is refused or memory runs out. The surface gets exactly the
// requested size, without rounding.
void CDisplayDDraw::CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size,
                                         const int32_t* hint, uint16_t blend, bool videoMemoryOnly) {
    if (!out) return;
    *out = {};
    if (!size || size->x < 1 || size->x > kDDrawMaxTexture || size->y < 1 || size->y > kDDrawMaxTexture)
        return;
    // Opaque textures are drawn by fast copies and go to video memory while the budget lasts; the
    // software path reads the others, which stay in system memory.
    if (blend == 255) {
        *out = CDisplaySurface::Create(size->x, size->y, 16, m_backMasks, m_budget);
        // An opaque texture that must be in video memory stays null once the budget is spent. For
        // other blends the flag is not looked at.
        if (*out || videoMemoryOnly) return;
    }
    *out = CDisplaySurface::Create(size->x, size->y, 16, m_backMasks);
    if (!*out) {
        char extra[64];
        std::snprintf(extra, sizeof extra, "W:%d H:%d HINT:%d", size->x, size->y, hint ? *hint : 0);
        Report(KYDISP_OUTOFMEMORY, __LINE__, extra);
    }
}

// Read from the staging surface, the one texture pixels are copied from. Without it the masks of a
// default CMasks are returned.
void CDisplayDDraw::GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) {
    CDisplaySurface::CMasks m;
    if (m_staging16) m = m_staging16->GetMasks();
    if (red) *red = static_cast<int32_t>(m.red);
    if (green) *green = static_cast<int32_t>(m.green);
    if (blue) *blue = static_cast<int32_t>(m.blue);
    if (alpha) *alpha = static_cast<int32_t>(m.alpha);
}

void CDisplayDDraw::CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) {
    if (!out) return;
    *out = {};
    if (!entries) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return;
    }
    *out = refcount_ptr<CDisplayPalette>(new CDisplayPalette(entries));
}

// Copies a staging rectangle to the top left corner of the texture, takes over the colour key and
// prepares the pixels for additive or subtractive drawing. A texture that is still locked, for
// instance by BlitSoftware, is reported as busy.
bool CDisplayDDraw::LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) {
    if (!texture || !rect || !m_staging16 || texture->GetBits() != 16) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return false;
    }
    const CKyPoint from(rect->x1, rect->y1), size(rect->Width(), rect->Height());
    if (!DDrawInside(*m_staging16, from, size) || !DDrawInside(*texture, CKyPoint(0, 0), size)) {
        Report(KYDISP_INVALIDRECT, __LINE__);
        return false;
    }
    if (!m_staging16->Lock()) {
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return false;
    }
    // The staging lock is given back on this path, or the next load would find the surface busy.
    if (!texture->Lock()) {
        m_staging16->Unlock();
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return false;
    }
    // Copied row by row because the two surfaces can have different pitches; each pixel takes two
    // bytes.
    for (int32_t row = 0; row < size.y; ++row)
        std::memcpy(DDrawRow(*texture, 0, row), DDrawRow(*m_staging16, from.x, from.y + row),
                    static_cast<size_t>(size.x) * 2);
    m_staging16->Unlock();
    uint32_t low = 0, high = 0;
    // Both ends of the key are taken over, so a range stays a range and BlitFast handles it as
    // one.
    if (m_staging16->GetColorKey(&low, &high))
        texture->SetColorKey(low, high);
    else
        texture->RemoveColorKey();
    // Has to follow the key transfer above, since it reads the key from the texture, and runs
    // while the texture is still locked. It works on the whole texture, not just the loaded
    // rectangle, and depends on the stipple setting.
    if (blend == 300 || blend == 400) {
        uint32_t key = CLockedSurface::kNoColor;
        texture->GetColorKey(&key, nullptr);
        CColorConversion::PrepareAddSubTexture(texture->GetPixels(), texture->GetPitch(), texture->GetSize(),
                                               key, m_stipple);
    }
    texture->Unlock();
    return true;
}

// Reads the back surface, not the window, so it gives what has been drawn so far. A null rectangle
// fails before the buffer is touched.
bool CDisplayDDraw::CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) {
    return rect && CaptureSurface24(m_back.get(), buffer, pitch, *rect);
}
