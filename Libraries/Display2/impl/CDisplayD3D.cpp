/*
 * Draws 16-bit textures through the window's renderer into a back target and presents that target
 * at the end of the frame. Create must succeed first: it opens the renderer, picks the texture
 * format and then builds the surfaces that depend on it. LoadTextureSurface moves pixels from the
 * 16-bit staging surface to a texture's memory copy, and DeviceTexture turns that into a device
 * copy, again at the next blit after an eviction. A frame runs from BeginFrame through an optional
 * virtual screen and the blits to EndFrame, and its target is cleared late, at the first draw.
 */
#include "Display2/impl/CDisplayD3D.h"

#include "Display2/CDXSurfaceDecompress.h"
#include "Display2/KyDisplayError.h"
#include "Display2/KyDisplayModes.h"
#include "Display2/KyPixelAccess.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyDisplays.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyRenderDevice.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

// The textures of one display, so that all device copies can be evicted at once.
struct CD3DShared {
    // Not owned: a link enters itself when constructed and leaves when destroyed, so the set holds
    // no dangling pointer.
    std::set<class CD3DTextureLink*> links;
};

// The device side of a texture surface: its device copy (null while evicted) and how it was loaded.
class CD3DTextureLink : public CDisplaySurface::CDeviceLink {
public:
    CD3DTextureLink(std::shared_ptr<CD3DShared> shared, bool dynamic)
        : shared(std::move(shared)), dynamic(dynamic) {
        this->shared->links.insert(this);
    }
    // The link's own reference to the shared set keeps this erase valid even when the texture
    // outlives the display.
    ~CD3DTextureLink() override { shared->links.erase(this); }

    // Also tells which display the texture belongs to: DeviceTexture and LoadTextureSurface refuse
    // a link whose set is not their own.
    std::shared_ptr<CD3DShared> shared;
    std::unique_ptr<ky::RenderTexture> device;
    bool dynamic;
    // The blend kind of the last load: subtractive textures are stored inverted on the device.
    uint16_t blend = 255;
};

namespace {

constexpr const char* kD3DSource = "Libraries/Display2/impl/CDisplayD3D.cpp";
constexpr int32_t kD3DStagingSide = 1152;
// Red, green, blue and alpha masks, in that order. DeviceTexture compares the chosen format with
// them to see whether pixels can go up without conversion.
constexpr uint32_t kD3DArgb1555[4] = {0x7C00, 0x3E0, 0x1F, 0x8000};

// Counts the set bits of the alpha mask: 0xF000 gives 4, 0x8000 gives 1.
int32_t D3DAlphaBits(const CD3DTextureFormat& f) {
    return std::popcount(f.alpha);
}

// Rounds up and leaves powers of two alone: 100 becomes 128, 128 stays 128. The caller has already
// refused sizes below 1.
int32_t D3DRoundUpPow2(int32_t v) {
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(v)));
}

// One channel of a 16-bit format: where it lies and how far it reaches.
struct D3DChannel {
    // The declaration order matters, because max is computed from shift. For the mask 0x7C00 shift
    // is 10 and max is 31.
    uint32_t mask, shift, max;
    // An empty mask gets shift 0 and max 0; counting its trailing zeros would give 32, too far to
    // shift a 32-bit value.
    explicit D3DChannel(uint32_t m)
        : mask(m), shift(m ? static_cast<uint32_t>(std::countr_zero(m)) : 0), max(m ? m >> shift : 0) {}
    // Scales a channel to 0..255, rounding to nearest by adding half of max. With max 31, the
    // value 16 gives (4080 + 15) / 31 = 132 and 31 gives 255. An absent channel gives 0, which
    // also avoids dividing by zero.
    uint32_t Expand(uint32_t p) const { return max ? (((p & mask) >> shift) * 255 + max / 2) / max : 0; }
};

} // namespace

// Only stores the settings; nothing is opened until Create. A null mode means a windowed display,
// and the full-screen choice then holds for the object's life.
CDisplayD3D::CDisplayD3D(CLogFile* log, ky::MainWindow* window, const CDisplayDeviceInfo& device,
                         const CDisplayMode* mode, const CKyPoint& minimumSize, int32_t refreshRate,
                         uint8_t optionA, bool virtualScreen, const CDisplayD3DOptions& options)
    : m_log(log), m_window(window), m_device(device), m_requestedMode(mode ? *mode : CDisplayMode()),
      m_fullScreen(mode != nullptr), m_refreshRate(refreshRate), m_optionA(optionA),
      m_virtualOption(virtualScreen), m_minimumSize(minimumSize), m_options(options),
      m_shared(std::make_shared<CD3DShared>()), m_budget(new CVideoMemoryBudget(options.videoMemoryBytes)) {}

// Surfaces held elsewhere can outlive the display, so their device copies are dropped here, while
// m_render still exists. The links themselves stay with their surfaces.
CDisplayD3D::~CDisplayD3D() {
    for (CD3DTextureLink* link : m_shared->links)
        link->device.reset();
    m_virtual.reset();
    ReleaseSurfaces();
}

// The log is optional. The error name is cut at 255 characters so that the source path and the
// line still fit in the buffer.
void CDisplayD3D::Report(int32_t code, int line) {
    if (!m_log) return;
    char text[512];
    std::snprintf(text, sizeof text, "%.255s %s %d", GetDisplayErrorName(code), kD3DSource, line);
    m_log->Write(text);
}

bool CDisplayD3D::Create() {
    // The window is placed full screen before the renderer is opened on it.
    if (m_fullScreen && !SetDisplayMode(m_requestedMode)) return false;
    m_render = ky::RenderDevice::Open(*m_window);
    if (!m_render) {
        Report(KYDISP_NOWINDOW, __LINE__);
        return false;
    }
    CD3DDeviceCaps caps;
    // Caps given in the options replace the built-in ones completely, including the size limit.
    if (m_options.caps) {
        caps = *m_options.caps;
    } else {
        // What every renderer can make and blend; a renderer without a limit gets the staging size.
        caps.textureFormats = {{16, 0x0F00, 0xF0, 0xF, 0xF000},
                               {16, kD3DArgb1555[0], kD3DArgb1555[1], kD3DArgb1555[2], kD3DArgb1555[3]},
                               {16, 0xF800, 0x7E0, 0x1F, 0}};
        // With this flag set, ChooseTextureFormat settles on the 1555 entry of the list above: its
        // single alpha bit beats the four of the first entry, and the third has none.
        caps.alphaCompareGreaterEqual = true;
        const ky::RenderDeviceInfo info = m_render->Info();
        caps.maxTextureSize = CKyPoint(info.maxTextureWidth > 0 ? info.maxTextureWidth : kD3DStagingSide,
                                       info.maxTextureHeight > 0 ? info.maxTextureHeight : kD3DStagingSide);
    }
    // Must come before BuildSurfaces, which creates the 16-bit staging surface with the masks
    // chosen here.
    if (!ChooseTextureFormat(caps)) return false;
    m_maxTexture =
        caps.maxTextureSize.x > 0 && caps.maxTextureSize.y > 0 ? caps.maxTextureSize : CKyPoint(256, 256);
    if (!BuildSurfaces()) return false;
    // The virtual screen is used when the minimum size is smaller than the screen in at least one
    // direction: a minimum of 800 x 600 on a 1024 x 768 screen turns it on, 1024 x 768 on the same
    // screen does not.
    if (m_virtualOption && (m_minimumSize.x < m_screenSize.x || m_minimumSize.y < m_screenSize.y)) {
        m_virtualMode = true;
        if (m_minimumSize.x < 1 || m_minimumSize.y < 1 ||
            !(m_virtual = m_render->CreateTexture(m_minimumSize.x, m_minimumSize.y, ky::TexelFormat::Argb8888,
                                                  true, true))) {
            Report(KYDISP_OUTOFMEMORY, __LINE__);
            return false;
        }
    }
    return true;
}

// Picks the 16-bit RGB format for textures: one with alpha if the device can compare alpha,
// otherwise one without alpha if it can key by colour. The pointers refer into caps, so the masks
// are copied into the member before returning.
bool CDisplayD3D::ChooseTextureFormat(const CD3DDeviceCaps& caps) {
    const CD3DTextureFormat* withAlpha = nullptr;
    const CD3DTextureFormat* withoutAlpha = nullptr;
    for (const CD3DTextureFormat& f : caps.textureFormats) {
        // Only 16-bit formats qualify, since the load and upload code steps through pixels two
        // bytes at a time.
        if (f.bits != 16 || !f.rgb || f.palettised) continue;
        if (f.alpha) {
            // The fewest alpha bits win, which leaves more bits for colour; on a tie the earlier
            // format stays.
            if (!withAlpha || D3DAlphaBits(f) < D3DAlphaBits(*withAlpha)) withAlpha = &f;
        } else {
            // Unlike the alpha case, the last matching format in the list wins.
            withoutAlpha = &f;
        }
    }
    const CD3DTextureFormat* chosen = nullptr;
    if (withAlpha && caps.alphaCompareGreaterEqual) {
        chosen = withAlpha;
        m_formatKind = 0;
    } else if (withoutAlpha && caps.colorKeyTransparency) {
        chosen = withoutAlpha;
        m_formatKind = 1;
    }
    if (!chosen) {
        if (m_log) m_log->Write("No valid texture format found");
        return false;
    }
    m_textureMasks = {chosen->red, chosen->green, chosen->blue, chosen->alpha};
    return true;
}

// Checks that the mode is offered, then makes the window full screen. The pass with refresh 0
// accepts any rate, so a preferred rate that the display lacks does not refuse the size.
// m_requestedMode changes only on success, and BuildSurfaces takes the full-screen size from it.
bool CDisplayD3D::SetDisplayMode(const CDisplayMode& mode) {
    bool offered = false;
    if (IsModeSupported(&mode))
        for (int32_t refresh : {m_refreshRate, 0})
            for (const ky::DisplayModeInfo& m : ky::DisplayModes(DisplayIndexOfDevice(m_device)))
                offered |= m.width == mode.width && m.height == mode.height &&
                           (refresh == 0 || m.refreshRate == refresh);
    if (!offered) {
        Report(KYDISP_INVALIDMODE, __LINE__);
        return false;
    }
    if (!m_window->IsFullScreen() && !m_window->PlaceFullScreen()) {
        Report(KYDISP_NOWINDOW, __LINE__);
        return false;
    }
    m_requestedMode = mode;
    return true;
}

// Sizes the back target from the requested mode or, in a window, from the client area.
// m_screenSize is set last, so after a failure it still holds the previous size.
bool CDisplayD3D::BuildSurfaces() {
    CKyPoint size;
    if (m_fullScreen) {
        size = CKyPoint(m_requestedMode.width, m_requestedMode.height);
        m_currentMode = m_requestedMode;
    } else {
        const ky::Rect client = m_window->GetClientRect();
        size = CKyPoint(client.right - client.left, client.bottom - client.top);
        const ky::Point screen = m_window->ScreenSize();
        // CDisplayMode lists height before width, hence screen.y first.
        m_currentMode = CDisplayMode{screen.y, screen.x, 32};
    }
    m_back = m_render->CreateTexture(size.x, size.y, ky::TexelFormat::Argb8888, true, true);
    if (!m_back) {
        // An empty client area is reported as a window problem, not as a lack of memory.
        Report(size.x > 0 && size.y > 0 ? KYDISP_OUTOFMEMORY : KYDISP_NOWINDOW, __LINE__);
        return false;
    }
    m_staging8 = CDisplaySurface::Create(kD3DStagingSide, kD3DStagingSide, 8, {});
    // Sharing the texture masks lets LoadTextureSurface copy rows to a texture as plain bytes.
    m_staging16 = CDisplaySurface::Create(kD3DStagingSide, kD3DStagingSide, 16, m_textureMasks);
    if (!m_staging8 || !m_staging16) {
        Report(KYDISP_OUTOFMEMORY, __LINE__);
        ReleaseSurfaces();
        return false;
    }
    m_screenSize = size;
    return true;
}

// The virtual texture is left alone: it has the minimum size, which a mode change does not alter.
void CDisplayD3D::ReleaseSurfaces() {
    m_back.reset();
    m_staging8 = {};
    m_staging16 = {};
}

// A null mode stands for no change and is accepted, as in SetMode.
bool CDisplayD3D::IsModeSupported(const CDisplayMode* mode) {
    if (!mode) return true;
    CDisplayModeList modes;
    ListDisplayModesD3D(&modes, m_device);
    return std::find(modes.begin(), modes.end(), *mode) != modes.end();
}

// Changes the size of a full-screen display between frames. A window, another bit depth than the
// current one, or an open frame refuses the change before anything is released.
bool CDisplayD3D::SetMode(const CDisplayMode* mode) {
    if (!mode) return true;
    if (!m_fullScreen || mode->bits != m_currentMode.bits || m_inFrame || !IsModeSupported(mode))
        return false;
    // Taken before the rebuild, because BuildSurfaces overwrites m_currentMode.
    const CDisplayMode old = m_currentMode;
    ReleaseSurfaces();
    if (SetDisplayMode(*mode) && BuildSurfaces()) return true;
    // The old mode stays drawable when the new one could not be built.
    m_requestedMode = old;
    // The result is not passed on. If this fails too, m_back stays null, which the frame and
    // capture methods check for.
    BuildSurfaces();
    return false;
}

CDisplayMode* CDisplayD3D::GetMode(CDisplayMode* out) {
    if (out) *out = m_currentMode;
    return out;
}

void CDisplayD3D::GetDeviceInfo(CDisplayDeviceInfo* out) {
    if (out) *out = m_device;
}

CKyPoint* CDisplayD3D::GetScreenSize(CKyPoint* out) {
    if (out) *out = m_screenSize;
    return out;
}

void CDisplayD3D::ShowDesktop() {
    if (m_fullScreen && ky::IsWindow(m_window)) m_window->Minimize();
}

// Only resets the frame's state. Clearing waits for BeginScene, because BeginVirtualScreen may
// still change which target the frame draws into.
void CDisplayD3D::BeginFrame() {
    m_inFrame = true;
    m_sceneBegun = false;
    m_virtualBegun = false;
    m_virtualActive = false;
    m_depth = 0;
    m_quadCount = 0;
}

// Binds and clears the target once per frame, at the first draw or when a virtual screen ends. The
// flag is set before the work, so a failure is reported once and not for every quad.
void CDisplayD3D::BeginScene() {
    if (m_sceneBegun) return;
    m_sceneBegun = true;
    if (!m_back) return;
    ky::RenderTexture* target = m_virtualActive ? m_virtual.get() : m_back.get();
    if (!m_render->SetTarget(target) || !m_render->Clear()) Report(KYDISP_PRESENTFAILED, __LINE__);
}

void CDisplayD3D::EndFrame() {
    // A virtual screen left open is stretched into the back target first, or its content would
    // miss the present below.
    if (m_virtualActive) EndVirtualScreen();
    if (!m_back || !m_render->Present(*m_back)) Report(KYDISP_PRESENTFAILED, __LINE__);
    m_inFrame = false;
    m_sceneBegun = false;
}

// Redirects the frame's draws into the virtual texture. It works once per frame and only before
// the first draw, since BeginScene has then already bound the back target. A refused call changes
// nothing, and draws go on to the back target.
void CDisplayD3D::BeginVirtualScreen(const CKyRect* region, const CKyPoint* target) {
    if (!region || !target || !m_inFrame || !m_virtualMode || m_virtualBegun || m_sceneBegun || !m_virtual ||
        region->Width() > m_virtual->Width() || region->Height() > m_virtual->Height())
        return;
    m_virtualActive = m_virtualBegun = true;
    m_regionSize = CKyPoint(region->Width(), region->Height());
    m_regionOrigin = CKyPoint(region->x1, region->y1);
    m_targetPos = *target;
}

void CDisplayD3D::EndVirtualScreen() {
    if (!m_inFrame || !m_virtualActive) return;
    // A region drawn into by nothing is still cleared before it is shown.
    BeginScene();
    // Later draws of this frame go to the back target in screen coordinates. m_sceneBegun stays
    // set, so they land on top of the stretched image without clearing it.
    m_virtualActive = false;
    if (!m_back || !m_render->SetTarget(m_back.get()) || !m_render->Clear()) {
        Report(KYDISP_PRESENTFAILED, __LINE__);
        return;
    }
    ky::Rect dst;
    // A region as large as the virtual texture fills the whole screen, whatever target position
    // was given.
    if (m_regionSize.x >= m_virtual->Width() && m_regionSize.y >= m_virtual->Height()) {
        dst = {0, 0, m_screenSize.x, m_screenSize.y};
    } else {
        // A smaller region is stretched to the full screen height and keeps its proportions: 200 x
        // 300 on a screen 768 high becomes 200 * 768 / 300 = 512 wide, placed at the target
        // position. The product is taken in 64 bits, and a height of 0 gives width 0.
        const int32_t h = m_screenSize.y;
        const int32_t w =
            m_regionSize.y > 0 ? static_cast<int32_t>(int64_t{m_regionSize.x} * h / m_regionSize.y) : 0;
        dst = {m_targetPos.x, m_targetPos.y, m_targetPos.x + w, m_targetPos.y + h};
    }
    // An empty region passes BeginVirtualScreen, so it is skipped here without an error.
    if (m_regionSize.x > 0 && m_regionSize.y > 0 &&
        !m_render->Draw(*m_virtual, {0, 0, m_regionSize.x, m_regionSize.y}, dst, ky::DrawBlend::Replace, 255,
                        true))
        Report(KYDISP_PRESENTFAILED, __LINE__);
}

// Draws one quad of a texture at its own size. A blend of 0 is invisible and returns before the
// pointers are checked; calls outside a frame are ignored as well.
void CDisplayD3D::BlitTexture(CDisplaySurface* texture, const CKyPoint* srcPos, const CKyPoint* screenPos,
                              const CKyPoint* size, uint16_t blend) {
    if (blend == 0 || !m_inFrame) return;
    if (!texture || !srcPos || !screenPos || !size) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return;
    }
    // Only the source rectangle must lie inside its surface; the screen position is not checked.
    // The sums use 64 bits so that large positions cannot wrap past the test.
    if (srcPos->x < 0 || srcPos->y < 0 || size->x < 1 || size->y < 1 ||
        int64_t{srcPos->x} + size->x > texture->GetWidth() ||
        int64_t{srcPos->y} + size->y > texture->GetHeight()) {
        Report(KYDISP_INVALIDRECT, __LINE__);
        return;
    }
    // Fetched before BeginScene, so a texture that cannot be uploaded does not start the scene.
    ky::RenderTexture* device = DeviceTexture(*texture);
    if (!device) return;
    BeginScene();
    CKyPoint at = *screenPos;
    // Callers keep using screen coordinates: with a region starting at (100, 50), a quad at (110,
    // 70) lands at (10, 20) of the virtual texture.
    if (m_virtualActive) at = CKyPoint(at.x - m_regionOrigin.x, at.y - m_regionOrigin.y);
    const ky::Rect src{srcPos->x, srcPos->y, srcPos->x + size->x, srcPos->y + size->y};
    const ky::Rect dst{at.x, at.y, at.x + size->x, at.y + size->y};
    bool drawn;
    // 300 means add and 400 subtract; other values are an opacity, capped at 255. For 400 the
    // texture is stored inverted: a texel of 64 is held as 191, and a screen value of 200 becomes
    // about 200 * 191 / 255 = 150.
    if (blend == 300)
        drawn = m_render->Draw(*device, src, dst, ky::DrawBlend::Add, 255, false);
    else if (blend == 400)
        drawn = m_render->Draw(*device, src, dst, ky::DrawBlend::Modulate, 255, false);
    else
        drawn = m_render->Draw(*device, src, dst, ky::DrawBlend::Blend,
                               static_cast<uint8_t>(std::min<int>(blend, 255)), false);
    if (!drawn) Report(KYDISP_PRESENTFAILED, __LINE__);
    // Grows with each quad and stops at 0.999, after about 5000 quads. It is not passed to Draw;
    // the order of the calls decides what lies on top.
    m_depth = std::min(m_depth + 0.0002f, 0.999f);
    ++m_quadCount;
}

ky::RenderTexture* CDisplayD3D::DeviceTexture(CDisplaySurface& texture) {
    auto* link = dynamic_cast<CD3DTextureLink*>(texture.GetDeviceLink());
    if (!link || link->shared != m_shared || texture.GetBits() != 16) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return nullptr;
    }
    if (link->device) return link->device.get();
    const int32_t w = texture.GetWidth(), h = texture.GetHeight();
    // When the chosen masks are exactly 1555 the pixels go up as 16-bit words; other formats are
    // widened to 32 bits below.
    const bool direct = m_formatKind == 0 && m_textureMasks.red == kD3DArgb1555[0] &&
                        m_textureMasks.green == kD3DArgb1555[1] && m_textureMasks.blue == kD3DArgb1555[2] &&
                        m_textureMasks.alpha == kD3DArgb1555[3];
    std::unique_ptr<ky::RenderTexture> device = m_render->CreateTexture(
        w, h, direct ? ky::TexelFormat::Argb1555 : ky::TexelFormat::Argb8888, false, link->dynamic);
    if (!device) {
        Report(KYDISP_OUTOFVIDEOMEMORY, __LINE__);
        return nullptr;
    }
    // The memory copy goes up whole, subtractive textures inverted with their transparent pixels white.
    const bool invert = link->blend == 400;
    uint32_t key = CLockedSurface::kNoColor;
    // With alpha formats the key was already turned into alpha bits at load, so it matters here
    // only for formats without alpha.
    const bool keyed = m_formatKind == 1 && texture.GetColorKey(&key, nullptr);
    const D3DChannel r(m_textureMasks.red), g(m_textureMasks.green), b(m_textureMasks.blue),
        a(m_textureMasks.alpha);
    const uint32_t colour = r.mask | g.mask | b.mask;
    // Only the buffer that the upload uses gets memory; the other stays empty.
    std::vector<uint32_t> wide(direct ? 0 : static_cast<size_t>(w) * h);
    std::vector<uint16_t> narrow(direct ? static_cast<size_t>(w) * h : 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = texture.GetPixels() + int64_t{texture.GetPitch()} * y;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = kypix::Load16(row + 2 * x);
            const size_t i = static_cast<size_t>(y) * w + x;
            if (direct) {
                // The XOR flips the 15 colour bits and keeps alpha: opaque red 0xFC00 becomes
                // 0x83FF. A transparent pixel becomes 0x7FFF, white with alpha 0, because
                // multiplying the screen by white leaves it unchanged.
                narrow[i] = static_cast<uint16_t>(!invert ? p : (p & 0x8000) ? p ^ 0x7FFF : 0x7FFF);
                continue;
            }
            // Alpha comes from the format if it has any, otherwise from the key, compared on
            // colour bits only; a pixel that matches no key is opaque.
            const uint32_t alpha = a.mask ? a.Expand(p) : keyed && (p & colour) == (key & colour) ? 0 : 255;
            uint32_t rgb = r.Expand(p) << 16 | g.Expand(p) << 8 | b.Expand(p);
            if (invert) rgb = alpha ? rgb ^ 0xFFFFFF : 0xFFFFFF;
            wide[i] = alpha << 24 | rgb;
        }
    }
    const bool updated = direct ? device->Update({0, 0, w, h}, narrow.data(), w * 2)
                                : device->Update({0, 0, w, h}, wide.data(), w * 4);
    if (!updated) {
        Report(KYDISP_OUTOFVIDEOMEMORY, __LINE__);
        return nullptr;
    }
    // Stored only after a successful upload. After a failure the link stays empty and the next
    // blit tries again.
    link->device = std::move(device);
    return link->device.get();
}

CKyPoint* CDisplayD3D::GetMaxTextureSize(CKyPoint* out) {
    if (out) *out = m_maxTexture;
    return out;
}

// Hands over both staging surfaces, the 16-bit one being where LoadTextureSurface takes its pixels
// from. The same pointer is returned and stored in out, and a null size becomes a default point.
IKyRasterizer::SurfaceDecomp* CDisplayD3D::CreateDecompressor(SurfaceDecomp** out, CDisplayPalette* palette,
                                                              const CKyPoint* size, int32_t bits) {
    SurfaceDecomp* d =
        new CDXSurfaceDecompress(m_staging8, m_staging16, palette, size ? *size : CKyPoint(), bits);
    if (out) *out = d;
    return d;
}

// Leaves out null when the size is refused or memory runs out. The size limit applies to the
// requested size, before rounding. A hint of 2 marks the device copy as dynamic.
void CDisplayD3D::CreateTextureSurface(refcount_ptr<CDisplaySurface>* out, const CKyPoint* size,
                                       const int32_t* hint, uint16_t, bool) {
    if (!out) return;
    *out = {};
    if (!size || size->x < 1 || size->x > m_maxTexture.x || size->y < 1 || size->y > m_maxTexture.y) return;
    CKyPoint real = *size;
    if (m_device.powerOfTwoTextures) real = CKyPoint(D3DRoundUpPow2(real.x), D3DRoundUpPow2(real.y));
    // Squaring after rounding keeps a power of two: 100 x 60 becomes 128 x 64 and then 128 x 128.
    if (m_device.squareTextures) real.x = real.y = std::max(real.x, real.y);
    // Textures take "video memory" while the budget lasts; the device copy is made again from the
    // memory copy when evicted, so a texture outside the budget is still a texture.
    *out = CDisplaySurface::Create(real.x, real.y, 16, m_textureMasks, m_budget);
    if (!*out) *out = CDisplaySurface::Create(real.x, real.y, 16, m_textureMasks);
    if (!*out) {
        Report(KYDISP_OUTOFMEMORY, __LINE__);
        return;
    }
    (*out)->SetDeviceLink(std::make_unique<CD3DTextureLink>(m_shared, hint && *hint == 2));
}

// Memory copies and blend kinds stay, so a later blit rebuilds each device copy just as it was,
// inverted where needed.
void CDisplayD3D::EvictTextures() {
    for (CD3DTextureLink* link : m_shared->links)
        link->device.reset();
}

// Reports the masks of textures and of the 16-bit staging surface; the back target is 32-bit. Each
// pointer may be null.
void CDisplayD3D::GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) {
    if (red) *red = static_cast<int32_t>(m_textureMasks.red);
    if (green) *green = static_cast<int32_t>(m_textureMasks.green);
    if (blue) *blue = static_cast<int32_t>(m_textureMasks.blue);
    if (alpha) *alpha = static_cast<int32_t>(m_textureMasks.alpha);
}

void CDisplayD3D::CreatePalette(refcount_ptr<CDisplayPalette>* out, const uint8_t* entries) {
    if (!out) return;
    *out = {};
    if (!entries) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return;
    }
    *out = refcount_ptr<CDisplayPalette>(new CDisplayPalette(entries));
}

// Copies a rectangle of the staging surface to the top left corner of the texture and uploads the
// whole texture at once. Texture pixels beyond the rectangle keep their old content.
bool CDisplayD3D::LoadTextureSurface(CDisplaySurface* texture, const CKyRect* rect, uint16_t blend) {
    auto* link = texture ? dynamic_cast<CD3DTextureLink*>(texture->GetDeviceLink()) : nullptr;
    if (!link || link->shared != m_shared || !rect || !m_staging16) {
        Report(KYDISP_INVALIDPARAMS, __LINE__);
        return false;
    }
    const CKyPoint size(rect->Width(), rect->Height());
    if (rect->x1 < 0 || rect->y1 < 0 || size.x < 1 || size.y < 1 || rect->x2 > m_staging16->GetWidth() ||
        rect->y2 > m_staging16->GetHeight() || size.x > texture->GetWidth() ||
        size.y > texture->GetHeight()) {
        Report(KYDISP_INVALIDRECT, __LINE__);
        return false;
    }
    if (!m_staging16->Lock()) {
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return false;
    }
    // Both surfaces must be locked during the copy; if the second lock fails, the first is given
    // back so that the staging surface is usable again.
    if (!texture->Lock()) {
        m_staging16->Unlock();
        Report(KYDISP_SURFACEBUSY, __LINE__);
        return false;
    }
    uint32_t key = 0;
    const bool keyed = m_staging16->GetColorKey(&key, nullptr);
    // Alpha is written into the staging pixels before the copy, so the memory copy already carries
    // it and a later upload needs no key.
    if (m_formatKind == 0) {
        const CDisplaySurface::CMasks& m = m_staging16->GetMasks();
        CLockedSurface staging(m_staging16->GetPixels(),
                               CKyRect(0, 0, m_staging16->GetWidth(), m_staging16->GetHeight()),
                               m_staging16->GetWidth(), m_staging16->GetHeight(), m_staging16->GetPitch(),
                               m.red, m.green, m.blue, m.alpha);
        if (keyed)
            KeyToAlphaBits(staging, *rect, key);
        else
            SetAlphaBits(staging, *rect);
    }
    for (int32_t row = 0; row < size.y; ++row)
        std::memcpy(texture->GetPixels() + int64_t{texture->GetPitch()} * row,
                    m_staging16->GetPixels() + int64_t{m_staging16->GetPitch()} * (rect->y1 + row) +
                        2 * rect->x1,
                    static_cast<size_t>(size.x) * 2);
    m_staging16->Unlock();
    texture->Unlock();
    if (keyed)
        texture->SetColorKey(key, key);
    else
        texture->RemoveColorKey();
    // Must be set before the upload, which reads it to decide on inversion. The old device copy
    // has to go as well, or DeviceTexture would return it with the previous pixels.
    link->blend = blend;
    link->device.reset();
    return DeviceTexture(*texture) != nullptr;
}

bool CDisplayD3D::CaptureScreen24(void* buffer, int32_t pitch, const CKyRect* rect) {
    return rect && Capture24(buffer, pitch, *rect);
}

// The buffer stands for the whole screen, not just the rectangle, so the pitch must reach x2. With
// a pitch of 1920, a rectangle starting at (10, 2) is written from byte 2 * 1920 + 3 * 10 = 3870.
bool CDisplayD3D::Capture24(void* buffer, int32_t pitch, const CKyRect& rect) {
    if (!buffer || !m_back || rect.x1 < 0 || rect.x2 < rect.x1 || rect.y1 < 0 || rect.y2 < rect.y1 ||
        pitch / 3 < rect.x2 || rect.x2 > m_screenSize.x || rect.y2 > m_screenSize.y)
        return false;
    auto* at = static_cast<uint8_t*>(buffer) + int64_t{pitch} * rect.y1 + 3 * int64_t{rect.x1};
    return m_render->ReadBgr24(*m_back, {rect.x1, rect.y1, rect.x2, rect.y2}, at, pitch);
}

// Appends to the list without clearing it: one size from the 16-bit list gives three entries, at
// 16, 24 and 32 bits.
void ListDisplayModesD3D(CDisplayModeList* modes, const CDisplayDeviceInfo& device) {
    if (!modes) return;
    CDisplayModeList sizes;
    ListDisplayModes16(&sizes, device);
    for (const CDisplayMode& m : sizes)
        for (int32_t bits : {16, 24, 32})
            modes->push_back({m.height, m.width, bits});
}
