/*
 * Draws through a window's one SDL renderer for devices and textures that share a RenderShared
 * record. Each texture enters the address of its own handle in that record; ReleaseRenderShared
 * destroys the SDL textures through those addresses and nulls the renderer, so surviving objects
 * find null and fail. A frame typically selects a target texture, clears it, draws into it and
 * presents it. Present leaves the window as the current target, so SetTarget is needed again
 * before the next off-screen drawing.
 */
#include "PlatformWindow/KyRenderDevice.h"

#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/impl/KyMainWindowNative.h"

#include <SDL2/SDL.h>

namespace ky {

namespace {

SDL_Texture* RenderSdl(void* texture) {
    return static_cast<SDL_Texture*>(texture);
}

// Turns edges into position and size: {10, 20, 50, 80} becomes x 10, y 20, width 40, height 60.
SDL_Rect RenderRect(const Rect& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool RenderMakeRenderer(MainWindow::Native& native) {
    if (!native.window) return false;
    if (!native.renderer) native.renderer = SDL_CreateRenderer(native.window, -1, 0);
    return native.renderer != nullptr;
}

} // namespace

// Has to run while the SDL renderer still exists, because destroying a renderer frees its textures
// too. Only the window's reference to the record is dropped here; devices and textures keep the
// emptied record alive, and a later Open makes a fresh one.
void ReleaseRenderShared(MainWindow::Native& native) {
    if (!native.renderShared) return;
    RenderShared& shared = *native.renderShared;
    // The set holds addresses of m_texture members, so writing null here empties the RenderTexture
    // itself and its destructor has nothing left to destroy.
    for (void** texture : shared.textures) {
        if (*texture) SDL_DestroyTexture(RenderSdl(*texture));
        *texture = nullptr;
    }
    shared.textures.clear();
    shared.renderer = nullptr;
    shared.native = nullptr;
    native.renderShared.reset();
}

RenderTexture::RenderTexture(std::shared_ptr<RenderShared> shared, void* texture, int width, int height,
                             bool target)
    : m_shared(std::move(shared)), m_texture(texture), m_width(width), m_height(height), m_target(target) {
    // Registers the member's address, not the handle's value, so the object must stay where it is;
    // the deleted copy operations ensure that.
    m_shared->textures.insert(&m_texture);
}

RenderTexture::~RenderTexture() {
    m_shared->textures.erase(&m_texture);
    if (m_texture) SDL_DestroyTexture(RenderSdl(m_texture));
}

// Right and bottom edges are exclusive: a 4 by 4 texture takes {0, 0, 4, 4} but refuses {0, 0, 5,
// 4}. An empty area fails, unlike in ReadBgr24.
bool RenderTexture::Update(const Rect& area, const void* pixels, int pitch) {
    if (!m_texture || m_target || !pixels || area.left < 0 || area.top < 0 || area.right > m_width ||
        area.bottom > m_height || area.right <= area.left || area.bottom <= area.top)
        return false;
    const SDL_Rect r = RenderRect(area);
    return SDL_UpdateTexture(RenderSdl(m_texture), &r, pixels, pitch) == 0;
}

std::unique_ptr<RenderDevice> RenderDevice::Open(MainWindow& window) {
    MainWindow::Native& native = window.GetNative();
    if (!RenderMakeRenderer(native) || !SDL_RenderTargetSupported(native.renderer)) return nullptr;
    // Devices opened on the same window share this record, so one release empties the textures of
    // them all.
    if (!native.renderShared) {
        native.renderShared = std::make_shared<RenderShared>();
        native.renderShared->native = &native;
        native.renderShared->renderer = native.renderer;
    }
    return std::unique_ptr<RenderDevice>(new RenderDevice(native.renderShared));
}

// May create the renderer as a side effect. On failure `info` is left as it was, which is why Info
// returns default values when this fails.
bool RenderDevice::Describe(MainWindow& window, RenderDeviceInfo* info) {
    MainWindow::Native& native = window.GetNative();
    SDL_RendererInfo sdl;
    if (!info || !RenderMakeRenderer(native) || SDL_GetRendererInfo(native.renderer, &sdl) != 0) return false;
    info->name = sdl.name ? sdl.name : "";
    info->accelerated = (sdl.flags & SDL_RENDERER_ACCELERATED) != 0;
    info->maxTextureWidth = sdl.max_texture_width;
    info->maxTextureHeight = sdl.max_texture_height;
    return true;
}

RenderDevice::~RenderDevice() = default;

bool RenderDevice::IsAlive() const {
    return m_shared->renderer != nullptr;
}

RenderDeviceInfo RenderDevice::Info() const {
    RenderDeviceInfo info;
    if (m_shared->native) Describe(m_shared->native->w, &info);
    return info;
}

std::unique_ptr<RenderTexture> RenderDevice::CreateTexture(int width, int height, TexelFormat format,
                                                           bool target, bool dynamic) {
    if (!m_shared->renderer || width < 1 || height < 1) return nullptr;
    // A target overrides both other choices: target with Argb1555 and dynamic still gives ARGB8888
    // with target access. The 16-bit formats apply only to textures that are not targets.
    Uint32 sdlFormat = SDL_PIXELFORMAT_ARGB8888;
    if (!target && format == TexelFormat::Argb1555) sdlFormat = SDL_PIXELFORMAT_ARGB1555;
    if (!target && format == TexelFormat::Argb4444) sdlFormat = SDL_PIXELFORMAT_ARGB4444;
    const int access = target    ? SDL_TEXTUREACCESS_TARGET
                       : dynamic ? SDL_TEXTUREACCESS_STREAMING
                                 : SDL_TEXTUREACCESS_STATIC;
    SDL_Texture* t = SDL_CreateTexture(m_shared->renderer, sdlFormat, access, width, height);
    if (!t) return nullptr;
    return std::unique_ptr<RenderTexture>(new RenderTexture(m_shared, t, width, height, target));
}

bool RenderDevice::SetTarget(RenderTexture* target) {
    if (!m_shared->renderer || (target && (!target->m_texture || !target->m_target))) return false;
    return SDL_SetRenderTarget(m_shared->renderer, target ? RenderSdl(target->m_texture) : nullptr) == 0;
}

bool RenderDevice::Clear() {
    if (!m_shared->renderer) return false;
    // The draw colour is renderer state that Present leaves at opaque black, so it is set before
    // each clear.
    SDL_SetRenderDrawColor(m_shared->renderer, 0, 0, 0, 0);
    return SDL_RenderClear(m_shared->renderer) == 0;
}

bool RenderDevice::Draw(RenderTexture& texture, const Rect& src, const Rect& dst, DrawBlend blend,
                        uint8_t alpha, bool linear) {
    if (!m_shared->renderer || !texture.m_texture) return false;
    SDL_Texture* t = RenderSdl(texture.m_texture);
    // Indexed by the value of DrawBlend, so the order must match the enum: Add is 2 and picks
    // SDL_BLENDMODE_ADD.
    static constexpr SDL_BlendMode kModes[] = {SDL_BLENDMODE_NONE, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_ADD,
                                               SDL_BLENDMODE_MOD};
    if (SDL_SetTextureBlendMode(t, kModes[static_cast<int>(blend)]) != 0 ||
        SDL_SetTextureAlphaMod(t, alpha) != 0)
        return false;
    SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect s = RenderRect(src), d = RenderRect(dst);
    if (SDL_RenderCopy(m_shared->renderer, t, &s, &d) != 0) return false;
    // The copy may wait in the renderer's queue, which reads the scale mode only when it runs.
    if (linear) {
        // Runs the queued copy while linear scaling is still set; otherwise the reset to nearest
        // would reach it too.
        SDL_RenderFlush(m_shared->renderer);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    return true;
}

// Rows may be padded but not short: an area 10 pixels wide needs a pitch of at least 30. The
// product is taken in 64 bits so that a wide area cannot overflow it. An empty area within bounds
// succeeds and writes nothing.
bool RenderDevice::ReadBgr24(RenderTexture& target, const Rect& area, void* pixels, int pitch) {
    if (!m_shared->renderer || !target.m_texture || !target.m_target || !pixels || area.left < 0 ||
        area.top < 0 || area.right > target.m_width || area.bottom > target.m_height ||
        area.right < area.left || area.bottom < area.top ||
        int64_t{pitch} < int64_t{area.right - area.left} * 3)
        return false;
    if (area.right == area.left || area.bottom == area.top) return true;
    SDL_Renderer* r = m_shared->renderer;
    // SDL reads from the current target, so the caller's target is remembered and put back,
    // whether or not the read succeeds.
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    if (SDL_SetRenderTarget(r, RenderSdl(target.m_texture)) != 0) return false;
    const SDL_Rect a = RenderRect(area);
    const bool read = SDL_RenderReadPixels(r, &a, SDL_PIXELFORMAT_BGR24, pixels, pitch) == 0;
    SDL_SetRenderTarget(r, previous);
    return read;
}

bool RenderDevice::Present(RenderTexture& target) {
    if (!m_shared->renderer || !target.m_texture || !target.m_target) return false;
    SDL_Renderer* r = m_shared->renderer;
    // The texture is about to be the source of a copy to the window, so it must stop being the
    // target first.
    if (SDL_SetRenderTarget(r, nullptr) != 0) return false;
    int w = 0, h = 0;
    SDL_RenderGetLogicalSize(r, &w, &h);
    if (w != target.m_width || h != target.m_height) {
        SDL_RenderSetLogicalSize(r, target.m_width, target.m_height);
        // The window's own 16-bit presentation sets the logical size only when it makes its texture:
        // without one it makes it again and so sets its own size again.
        MainWindow::Native* native = m_shared->native;
        if (native && native->texture) {
            SDL_DestroyTexture(native->texture);
            native->texture = nullptr;
        }
    }
    // Clears to opaque black, which also fills the bars SDL leaves beside the picture when the
    // window's proportions differ from the target's.
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    SDL_Texture* t = RenderSdl(target.m_texture);
    // An earlier Draw from this texture may have left other blend, alpha and scale settings on it;
    // these would change the shown picture.
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(t, 255);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    if (SDL_RenderCopy(r, t, nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(r);
    return true;
}

} // namespace ky
