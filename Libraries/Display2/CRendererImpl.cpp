/*
 * Records a frame's draws in a batch and carries them out at its end. EndFrame makes and uploads
 * the surfaces the batch needs, replays the records tile by tile through the rasterizer, then
 * ticks the animations and updates the statistics. A texture exists twice: as a record with its
 * owner, and as cached surfaces under the same id. The surfaces can be dropped between frames,
 * since the record is enough to make them again and the owner writes the pixels. While a frame is
 * open, calls that would change textures, palettes or animation lists are refused.
 */
#include "Display2/CRendererImpl.h"

#include "Display2/CLockedSurface.h"
#include "Display2/IKyAnimation.h"
#include "Display2/IKyTexture.h"
#include "KyFile/CLogFile.h"
#include "PlatformWindow/KyMainWindow.h"
#include "PlatformWindow/KyMsg.h"
#include "PlatformWindow/KyTimerClock.h"
#include "PlatformWindow/KyWindow.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t kRendererMinSide = 8;
constexpr int32_t kRendererMaxSide = 1152;

// Both limits are inclusive and hold for each side: 8 x 1152 passes, 7 x 64 and 1153 x 64 do not.
bool RendererSizeValid(const CKyPoint* size) {
    return size && size->x >= kRendererMinSide && size->x <= kRendererMaxSide &&
           size->y >= kRendererMinSide && size->y <= kRendererMaxSide;
}

} // namespace

std::unique_ptr<CRendererImpl> CRendererImpl::Create(CLogFile* log,
                                                     std::unique_ptr<IKyRasterizerFactory> factory,
                                                     const refcount_ptr<CUIManager>& ui,
                                                     const CRendererCreateInfo& info) {
    // The factory is taken by value, so it is destroyed on each failing return here; on success
    // the renderer keeps it beside the rasterizer it made.
    if (!factory || ui.empty()) return nullptr;
    std::unique_ptr<IKyRasterizer> rasterizer(
        factory->CreateRasterizer(log, ui->GetWindow(), info.device, info.mode, info.minimumSize,
                                  info.refreshRate, info.optionA, info.optionB, info.optionC, info.optionD));
    if (!rasterizer) return nullptr;
    return std::unique_ptr<CRendererImpl>(
        new CRendererImpl(log, std::move(factory), std::move(rasterizer), ui, info.optionC));
}

bool CreatePresentationManager(CLogFile* log, std::unique_ptr<IKyRasterizerFactory> factory,
                               const refcount_ptr<CUIManager>& ui, const CRendererCreateInfo& info) {
    // One presentation manager at a time: with one in place nothing is made, and the display that
    // is running is not touched.
    if (!GetPresentationManager().empty()) return false;
    std::unique_ptr<CRendererImpl> renderer = CRendererImpl::Create(log, std::move(factory), ui, info);
    return renderer && CreatePresentationManager(std::move(renderer), log, ui);
}

CRendererImpl::CRendererImpl(CLogFile* log, std::unique_ptr<IKyRasterizerFactory> factory,
                             std::unique_ptr<IKyRasterizer> rasterizer, const refcount_ptr<CUIManager>& ui,
                             bool stipple)
    : m_factory(std::move(factory)), m_rasterizer(std::move(rasterizer)), m_stipple(stipple), m_ui(ui),
      m_frequency(ky::LoopClockFrequency()), m_lastCounter(ky::LoopClockCounter()), m_log(log) {
    // Read before the batch is made, because the batch covers this rectangle.
    m_screen = ClientRect();
    m_batch = std::make_unique<CDisplayBatch>(m_screen);
    m_list66 = std::make_unique<CAnimationTimerList>(66, [this] { return LoopTime(); });
    m_list33 = std::make_unique<CAnimationTimerList>(33, [this] { return LoopTime(); });
    m_frameTextures.reserve(CDisplayBatch::kCapacity);
    // The handler captures this object, so the registration must not outlive it; the destructor
    // releases it before letting go of the UI manager.
    m_onDestroy = m_ui->AddMessageHandler(
        MakeFunctorFn<KyMessageFunctor>([this](ky::WParam, ky::LParam) { OnWindowDestroyed(); }),
        ky::WM_DESTROY);
}

// Takes things down in order of dependence: surfaces, device palettes and the batch go while the
// rasterizer that serves them still exists, then the message handler, the UI manager, the
// rasterizer and last its factory.
CRendererImpl::~CRendererImpl() {
    m_frameTextures.clear();
    m_cache.Clear();
    m_textures.Clear();
    m_palettes.Clear();
    m_list66.reset();
    m_list33.reset();
    m_upload = {};
    m_batch.reset();
    m_onDestroy.Release();
    m_ui = {};
    m_rasterizer.reset();
    m_factory.reset();
}

CKyRect CRendererImpl::ClientRect() const {
    ky::MainWindow* window = m_ui.empty() ? nullptr : m_ui->GetWindow();
    // Without a live window the last known rectangle stays in force.
    if (!window || !ky::IsWindow(window)) return m_screen;
    const ky::Rect r = window->GetClientRect();
    return CKyRect(r.left, r.top, r.right, r.bottom);
}

uint32_t CRendererImpl::LoopTime() const {
    return m_ui.empty() ? 0 : m_ui->GetLoopTime();
}

void CRendererImpl::LogLine(const char* line) {
    if (m_log) m_log->Write(line);
}

// The renderer outlives its window. Device objects go first and the rasterizer after them, while
// texture and palette records remain; from here on m_rasterizer is null, which is why the other
// methods test it.
void CRendererImpl::OnWindowDestroyed() {
    ReleaseSurfaces();
    m_palettes.ReleaseDevicePalettes();
    m_rasterizer.reset();
}

void CRendererImpl::ReleaseSurfaces() {
    // Only surfaces go. The records in m_textures stay, so handles remain valid and the next frame
    // that draws a texture makes its surfaces again.
    m_cache.Clear();
}

// ---- IKyDisplay2

CDisplayMode CRendererImpl::GetMode() {
    CDisplayMode mode;
    if (m_rasterizer) m_rasterizer->GetMode(&mode);
    return mode;
}

void CRendererImpl::GetDeviceInfo(CDisplayDeviceInfo* info) {
    if (m_rasterizer) m_rasterizer->GetDeviceInfo(info);
}

CKyPoint* CRendererImpl::GetScreenSize(CKyPoint* size) {
    if (m_rasterizer) return m_rasterizer->GetScreenSize(size);
    if (size) *size = CKyPoint(m_screen.Width(), m_screen.Height());
    return size;
}

void CRendererImpl::BeginVirtualScreen(const CKyRect* rect, const CKyPoint* offset) {
    if (!rect || !offset || !IsVirtualScreen()) return;
    // Inside a frame the change has to take its place among the recorded draws, so that it affects
    // just those that follow it. Outside a frame there is no batch to replay and it goes straight
    // to the rasterizer.
    if (m_inFrame)
        m_batch->BeginVirtualScreen(*rect, *offset);
    else
        m_rasterizer->BeginVirtualScreen(rect, offset);
}

void CRendererImpl::EndVirtualScreen() {
    if (!IsVirtualScreen()) return;
    if (m_inFrame)
        m_batch->EndVirtualScreen();
    else
        m_rasterizer->EndVirtualScreen();
}

bool CRendererImpl::IsVirtualScreen() {
    return m_rasterizer && m_rasterizer->IsVirtualScreen();
}

bool CRendererImpl::IsFullScreen() {
    return m_rasterizer && m_rasterizer->IsFullScreen();
}

void CRendererImpl::ShowDesktop() {
    if (m_rasterizer) m_rasterizer->ShowDesktop();
}

bool CRendererImpl::IsModeSupported(const CDisplayMode* mode) {
    return m_rasterizer && m_rasterizer->IsModeSupported(mode);
}

bool CRendererImpl::SetMode(const CDisplayMode* mode) {
    // IsModeSupported also fails without a rasterizer, so the code below can rely on having one.
    if (m_inFrame || !IsModeSupported(mode)) return false;
    // Device palettes and surfaces belong to the old mode and must be gone before the switch. They
    // come back on demand, even when the new mode is refused.
    m_palettes.ReleaseDevicePalettes();
    ReleaseSurfaces();
    m_batch.reset();
    const bool set = m_rasterizer->SetMode(mode);
    // A refused mode leaves the old screen: the new batch covers the old rectangle then.
    if (set) m_screen = ClientRect();
    m_batch = std::make_unique<CDisplayBatch>(m_screen);
    return set;
}

bool CRendererImpl::CheckDevice(int32_t value) {
    return m_rasterizer && m_rasterizer->CheckDevice(value);
}

// ---- IKyRenderer2

void CRendererImpl::BeginFrame() {
    // Without a device (the main window is gone) there is no frame to draw.
    if (!m_rasterizer || m_inFrame) return;
    m_inFrame = true;
    // The frame number wraps instead of overflowing.
    m_frame = static_cast<int32_t>(static_cast<uint32_t>(m_frame) + 1);
    // An override lasts for one frame at most; without this, one set in the last frame would
    // colour the new frame's first draws.
    ClearBlendOverride();
    m_rasterizer->BeginFrame();
}

void CRendererImpl::EndFrame() {
    if (!m_inFrame) return;
    CKyFrameStats frame;
    // The window may have been destroyed since BeginFrame. The recorded draws are then discarded,
    // but the rest still runs, so that the frame is closed and the batch emptied.
    if (m_rasterizer) {
        PrepareTextures(frame);
        Replay(frame);
        m_rasterizer->EndFrame();
    }
    // Closed before the dump and the ticks: whatever they call may then create or release
    // textures, which an open frame refuses.
    m_inFrame = false;
    m_batch->Clear();
    if (m_dump) {
        ServeDump();
        // A dump is served once, at the end of the frame in which it was found waiting.
        m_dump = nullptr;
    }
    m_list66->Tick();
    m_list33->Tick();
    UpdateFps();
    // These seven keep their highest value since the last ResetFrameStats, each on its own, so
    // they may stem from different frames. With 40 records in one frame and 25 in the next, used
    // stays 40, while blits is simply the count of the latest frame.
    int32_t* kept[] = {&m_stats.unique, &m_stats.used,   &m_stats.created, &m_stats.loaded,
                       &m_stats.texels, &m_stats.pixels, &m_stats.memory};
    const int32_t got[] = {frame.unique, frame.used,   frame.created, frame.loaded,
                           frame.texels, frame.pixels, frame.memory};
    for (size_t i = 0; i < std::size(kept); ++i)
        *kept[i] = std::max(*kept[i], got[i]);
    m_stats.blits = frame.blits;
}

void CRendererImpl::UpdateFps() {
    const int64_t now = ky::LoopClockCounter();
    const double ms = m_frequency > 0 ? static_cast<double>(now - m_lastCounter) * 1000.0 / m_frequency : 0.0;
    // Two frames on the same counter value give no rate; skipping them avoids a division by zero
    // and keeps the old figure.
    if (ms != 0) {
        const double rate = 1000.0 / ms;
        // The first rate is taken as it is, later ones count for a fifth. At 50 frames a second,
        // one frame of 10 ms has a rate of 100 and moves the figure to 0.8 * 50 + 0.2 * 100 = 60.
        m_fps = m_fps == 0 ? static_cast<float>(rate) : static_cast<float>(0.8 * m_fps + 0.2 * rate);
    }
    m_lastCounter = now;
}

void CRendererImpl::DrawTexture(const CKyTextureHandle& texture, const CKyPoint* position,
                                const CKyPoint* srcOffset, const CKyPoint* size, const CKyRect* clip) {
    if (!m_inFrame || texture.IsEmpty() || !position) return;
    const CKyPoint s = size ? *size : texture.GetSize();
    if (s.x <= 0 || s.y <= 0) return;
    // Only an inverted clip is refused here. An empty one is recorded, and a null one is passed on
    // to the batch.
    if (clip && (clip->x2 < clip->x1 || clip->y2 < clip->y1)) return;
    m_batch->DrawTexture(texture, *position, srcOffset ? *srcOffset : CKyPoint(), s, clip);
}

void CRendererImpl::PushOccluder(const CKyRect* rect) {
    if (rect) m_batch->PushOccluder(*rect);
}

void CRendererImpl::PopOccluder() {
    m_batch->PopOccluder();
}

void CRendererImpl::GetFrameStats(CKyFrameStats* stats) {
    if (stats) *stats = m_stats;
}

void CRendererImpl::ResetFrameStats() {
    // The blit count is no maximum but the latest frame's value, so it survives the reset.
    const int32_t blits = m_stats.blits;
    m_stats = CKyFrameStats();
    m_stats.blits = blits;
}

bool CRendererImpl::CopyScreen(void* buffer, int32_t pitch, const CKyRect* rect) {
    if (m_inFrame || !m_rasterizer || !buffer || !rect || rect->IsEmpty()) return false;
    CKyPoint screen;
    m_rasterizer->GetScreenSize(&screen);
    // The rectangle must lie wholly on the screen; it is not clipped. The pitch must reach the
    // right edge, not just span the width: columns 100 to 200 need 600 bytes a row, not 300. A
    // negative pitch fails the same test.
    if (rect->x1 < 0 || rect->y1 < 0 || rect->x2 > screen.x || rect->y2 > screen.y ||
        int64_t{pitch} < int64_t{rect->x2} * 3)
        return false;
    return m_rasterizer->CaptureScreen24(buffer, pitch, rect);
}

void CRendererImpl::SetBlendOverride(uint32_t blend) {
    // The mask keeps the value from 0 to 65535, so it cannot be taken for the -1 that means no
    // override; Replay tells the two apart by sign.
    if (m_rasterizer && m_rasterizer->HasHardwareBlending()) m_batch->SetBlendOverride(blend & 0xFFFF);
}

void CRendererImpl::ClearBlendOverride() {
    if (m_rasterizer && m_rasterizer->HasHardwareBlending()) m_batch->SetBlendOverride(-1);
}

// ---- The frame's textures

void CRendererImpl::PrepareTextures(CKyFrameStats& stats) {
    // Works in passes over one list: collect, look up, make, upload, count memory. Textures that
    // already have surfaces are stamped with this frame's number before any new ones are made,
    // because making surfaces can evict others.
    const uint32_t frame = static_cast<uint32_t>(m_frame);
    // Collect each drawn texture once: a record in the table remembers the frame that listed it; a
    // handle without one is looked for on the list.
    for (int32_t i = 0; i < m_batch->GetCount(); ++i) {
        const CBatchRecord& r = m_batch->GetRecord(i);
        if (r.type != CBatchRecord::Draw) continue;
        CTextureRecord* record = m_textures.Find(r.texture);
        if (record) {
            // A texture drawn three times in frame 12 is listed at its first record; the other two
            // find 12 here and are skipped.
            if (record->listedFrame == m_frame) continue;
            record->listedFrame = m_frame;
        } else if (std::any_of(m_frameTextures.begin(), m_frameTextures.end(), [&](const FrameTexture& f) {
                       return f.texture.GetId() == r.texture.GetId();
                   })) {
            continue;
        }
        m_frameTextures.push_back(FrameTexture{r.texture});
    }
    stats.unique = static_cast<int32_t>(m_frameTextures.size());
    // Counts all records of the batch, the virtual screen marks included, not just draws.
    stats.used = m_batch->GetCount();

    for (FrameTexture& f : m_frameTextures) {
        const CTextureRecord* record = m_textures.Find(f.texture);
        if (!record) {
            LogLine("BatchDisplay: Invalid texture handle");
            f.invalid = true;
            continue;
        }
        CTextureSurfaces* entry = m_cache.Find(f.texture.GetId());
        // No surfaces yet: the texture stays non-resident and gets them in the pass that makes
        // them.
        if (!entry) continue;
        entry->lastUsed = frame;
        f.resident = true;
        // Surfaces in memory are never lost, so there is nothing to restore.
        f.upload = (record->owner && record->owner->NeedsUpload()) || entry->dirty;
        // The mark asks for a single upload, which f.upload now carries.
        entry->dirty = false;
    }
    if (m_resort) {
        // After ReleaseAllSurfaces everything is made anew, once with the largest area first: 256
        // x 256 (65536) comes before 512 x 64 (32768). Equal areas keep their drawing order.
        std::stable_sort(m_frameTextures.begin(), m_frameTextures.end(),
                         [](const FrameTexture& a, const FrameTexture& b) {
                             return a.texture.GetWidth() * a.texture.GetHeight() >
                                    b.texture.GetWidth() * b.texture.GetHeight();
                         });
        m_resort = false;
    }
    for (FrameTexture& f : m_frameTextures) {
        if (f.resident || f.invalid) continue;
        const CTextureRecord* record = m_textures.Find(f.texture);
        if (!record) continue;
        // New surfaces hold no picture yet, so they are uploaded whatever the owner says. When
        // making them fails, the texture stays non-resident and Replay logs and skips its draws.
        if (m_cache.Make(*m_rasterizer, f.texture.GetId(), record->size, record->hint, record->blend,
                         frame)) {
            f.resident = true;
            f.upload = true;
            ++stats.created;
        }
    }
    for (FrameTexture& f : m_frameTextures) {
        if (!f.resident || !f.upload) continue;
        // Looked up again, not kept from the earlier passes: making a later texture may have
        // evicted this one.
        CTextureSurfaces* entry = m_cache.Find(f.texture.GetId());
        if (!entry) continue;
        if (!m_upload.empty()) (*m_upload)();
        const CTextureRecord* record = m_textures.Find(f.texture);
        if (!record) {
            LogLine("BatchDisplay: Invalid texture handle");
            continue;
        }
        Upload(*record, *entry);
        ++stats.loaded;
    }
    for (const FrameTexture& f : m_frameTextures) {
        if (!f.resident) continue;
        // A texture evicted by a later one of this list holds no memory.
        if (CTextureSurfaces* entry = m_cache.Find(f.texture.GetId()))
            for (const CTextureSurfaces::Tile& t : entry->tiles)
                stats.memory += static_cast<int32_t>(t.surface->GetByteSize());
    }
    m_frameTextures.clear();
}

// Goes through a staging surface of the full texture size: the owner writes its pixels there once,
// and each tile then loads its own rectangle from it.
void CRendererImpl::Upload(const CTextureRecord& record, CTextureSurfaces& entry) {
    CDisplayPalette* palette = nullptr;
    if (record.palettized) {
        if (refcount_ptr<CDisplayPalette>* device = m_palettes.FindDevicePalette(record.paletteId)) {
            // Device palettes are made at first need, and again after a mode change has released
            // them. The stored entries are still there, since RemovePalette refuses a palette that
            // a texture uses.
            if (device->empty())
                m_rasterizer->CreatePalette(device, m_palettes.Find(record.paletteId)->data());
            palette = device->get();
        }
    }
    IKyRasterizer::SurfaceDecomp* staging = nullptr;
    m_rasterizer->CreateDecompressor(&staging, palette, &record.size, record.palettized ? 8 : 16);
    // Takes over the raw pointer, which stays null when no staging surface could be made.
    std::unique_ptr<IKyRasterizer::SurfaceDecomp> owned(staging);
    if (owned && owned->GetSurface() && record.owner) record.owner->WritePixels(*owned->GetSurface());
    // The staging object hands the pixels over when it goes.
    owned.reset();
    for (CTextureSurfaces::Tile& t : entry.tiles)
        m_rasterizer->LoadTextureSurface(t.surface.get(), &t.rect, record.blend);
}

void CRendererImpl::Replay(CKyFrameStats& stats) {
    // A large screen full of records can cover more than 2^31 pixels: the counters stop at their top.
    int64_t texels = 0;
    for (int32_t i = 0; i < m_batch->GetCount(); ++i) {
        const CBatchRecord& r = m_batch->GetRecord(i);
        if (r.type == CBatchRecord::BeginVirtual) {
            // A virtual screen record reuses the fields of a draw: src and size hold the
            // rectangle, position the offset.
            const CKyRect rect = CKyRect::FromPosSize(r.src, r.size);
            m_rasterizer->BeginVirtualScreen(&rect, &r.position);
            continue;
        }
        if (r.type == CBatchRecord::EndVirtual) {
            m_rasterizer->EndVirtualScreen();
            continue;
        }
        CTextureSurfaces* entry = m_cache.Find(r.texture.GetId());
        const CTextureRecord* record = m_textures.Find(r.texture);
        // Reached when the surfaces could not be made or were evicted by a later texture; only
        // this draw is lost.
        if (!entry || !record) {
            LogLine("BatchDisplay: Invalid texture surface");
            continue;
        }
        const uint16_t blend = r.blend >= 0 ? static_cast<uint16_t>(r.blend) : record->blend;
        for (CTextureSurfaces::Tile& t : entry->tiles) {
            // Fresh copies for each tile, because the clipping below changes them and each tile
            // must start from the whole draw.
            CKyPoint src = r.src, at = r.position, size = r.size;
            // A draw that begins left of the screen loses its hidden part: at x = -10 with source
            // 0 and width 64 it becomes x = 0, source 10, width 54. The rows are treated the same
            // way.
            if (at.x < 0) {
                src.x -= at.x;
                size.x += at.x;
                at.x = 0;
            }
            if (at.y < 0) {
                src.y -= at.y;
                size.y += at.y;
                at.y = 0;
            }
            // Clips twice, moving source and target together: the source to the tile, then the
            // target to the clip rectangle. A draw of source columns 200 to 300 at x = 10, over
            // tiles split at 256, gives 56 columns at x = 10 from the first tile and 44 at x = 66
            // from the second.
            if (!ClipToRect(&at, &src, &size, &t.rect) || !ClipToRect(&src, &at, &size, &r.clip)) continue;
            if (size.x <= 0 || size.y <= 0) continue;
            // Surfaces know only their own pixels: texture column 256 is column 0 of a tile that
            // begins there.
            const CKyPoint inTile(src.x - t.rect.x1, src.y - t.rect.y1);
            m_rasterizer->BlitTexture(t.surface.get(), &inTile, &at, &size, blend);
            texels += int64_t{size.x} * size.y;
            ++stats.blits;
        }
    }
    // One figure serves for both, since a blit does not scale: each texel read is one pixel drawn.
    stats.texels = stats.pixels = static_cast<int32_t>(std::min<int64_t>(texels, INT32_MAX));
}

void CRendererImpl::ServeDump() {
    m_dump->Begin();
    for (auto& [id, entry] : m_cache.GetEntries()) {
        for (CTextureSurfaces::Tile& t : entry.tiles) {
            CDisplaySurface* s = t.surface.get();
            // Nothing else holds a texture's lock between frames.
            if (!s || !s->Lock()) continue;
            // The pixels are copied so that the surface is unlocked again before the receiver is
            // called. The receiver must not keep the pointer, as the copy goes at the end of this
            // pass.
            const size_t bytes = static_cast<size_t>(s->GetByteSize());
            std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes]);
            std::memcpy(copy.get(), s->GetPixels(), bytes);
            s->Unlock();
            m_dump->Chunk(copy.get(), s->GetSize(), s->GetPitch(), s->GetBits(), s->IsInLocalVideoMemory());
        }
    }
    m_dump->End();
}

// ---- IKyTexturer2

bool CRendererImpl::SetSoftwareBlending(bool on) {
    if (m_rasterizer) m_rasterizer->SetSoftwareBlending(on);
    return true;
}

bool CRendererImpl::SetStippleBlending(bool on) {
    if (m_rasterizer) m_rasterizer->SetStippleBlending(on);
    // Setting the same value again must not cause uploads, so the marks are made only on a change.
    if (on != m_stipple) {
        m_stipple = on;
        // Additive and subtractive textures are prepared for the blending at upload.
        for (auto& [id, entry] : m_cache.GetEntries()) {
            const CTextureRecord* record = m_textures.Find(id);
            // Nothing is uploaded here; the next frame that draws the texture sees the mark,
            // uploads once and clears it.
            if (record && (record->blend == 300 || record->blend == 400) && !entry.tiles.empty())
                entry.dirty = true;
        }
    }
    return true;
}

CKyTextureHandle CRendererImpl::CreatePaletteTexture(IKyTexture* owner, const CKyPoint* size,
                                                     int32_t paletteId, int32_t hint, uint16_t blend) {
    // Creates a record only; surfaces follow when the texture is first drawn or refreshed. The
    // palette must be in the store already, and a refused call gives an empty handle.
    if (!owner || !RendererSizeValid(size) || hint < 0 || hint > 2 || m_inFrame || paletteId == 0 ||
        !m_palettes.Contains(paletteId))
        return {};
    CTextureRecord r;
    r.owner = owner;
    r.size = *size;
    r.paletteId = paletteId;
    r.hint = hint;
    r.palettized = true;
    r.blend = blend;
    return m_textures.Add(r);
}

CKyTextureHandle CRendererImpl::CreateTexture(IKyTexture* owner, const CKyPoint* size, int32_t hint,
                                              uint16_t blend) {
    if (!owner || !RendererSizeValid(size) || hint < 0 || hint > 2 || m_inFrame) return {};
    CTextureRecord r;
    r.owner = owner;
    r.size = *size;
    r.hint = hint;
    r.blend = blend;
    return m_textures.Add(r);
}

IKyTexture* CRendererImpl::ReleaseTexture(CKyTextureHandle& texture) {
    // The open batch may still hold draws of this texture. The null result then means that nothing
    // was released and the handle is still good.
    if (m_inFrame) return nullptr;
    const uint32_t id = texture.GetId();
    m_cache.Erase(id);
    CTextureRecord* record = m_textures.Find(id);
    if (!record) return nullptr;
    // Read before the record is erased, which ends the pointer's life. The owner is handed back to
    // the caller and not deleted here.
    IKyTexture* owner = record->owner;
    m_textures.Erase(id);
    // Copies held elsewhere (an image, a batch) name no texture from now on.
    texture.Invalidate();
    return owner;
}

IKyTexture* CRendererImpl::GetTextureOwner(const CKyTextureHandle& texture) {
    const CTextureRecord* record = m_textures.Find(texture);
    return record ? record->owner : nullptr;
}

void CRendererImpl::RefreshTexture(const CKyTextureHandle& texture) {
    const CTextureRecord* record = m_textures.Find(texture);
    if (!record || !m_rasterizer) return;
    CTextureSurfaces* entry = m_cache.Find(texture.GetId());
    if (entry) {
        // Stamped with a special value instead of a frame number, until a frame that draws the
        // texture puts its own number there.
        entry->lastUsed = CTextureSurfaceCache::kRefreshed;
        if (record->owner && record->owner->NeedsUpload()) Upload(*record, *entry);
        return;
    }
    entry = m_cache.Make(*m_rasterizer, texture.GetId(), record->size, record->hint, record->blend,
                         CTextureSurfaceCache::kRefreshed);
    // Fresh surfaces are filled without asking the owner whether it has changes.
    if (entry) Upload(*record, *entry);
}

void CRendererImpl::GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) {
    if (m_rasterizer) {
        m_rasterizer->GetPixelMasks(red, green, blue, alpha);
        return;
    }
    for (int32_t* m : {red, green, blue, alpha})
        if (m) *m = 0;
}

int32_t CRendererImpl::AddPalette(int32_t id, const uint8_t* entries) {
    // A result of 0 is no usable palette: CreatePaletteTexture and RemovePalette both refuse that
    // id.
    if (m_inFrame) return 0;
    return m_palettes.Add(id, entries);
}

bool CRendererImpl::GetPalette(int32_t id, uint8_t* entries) {
    const CPaletteStore::Entries* stored = m_palettes.Find(id);
    if (!stored) return false;
    refcount_ptr<CDisplayPalette>* device = m_palettes.FindDevicePalette(id);
    // Asking for a palette also makes its device palette if it is missing. With a null buffer the
    // call does just that and tells whether the id exists.
    if (device->empty() && m_rasterizer) m_rasterizer->CreatePalette(device, stored->data());
    if (entries) std::memcpy(entries, stored->data(), stored->size());
    return true;
}

bool CRendererImpl::RemovePalette(int32_t id) {
    // Texture records name their palette by id, and Upload reads its entries through that id, so a
    // palette in use has to stay.
    if (id == 0 || m_inFrame || m_textures.UsesPalette(id)) return false;
    return m_palettes.Remove(id);
}

void CRendererImpl::ReleaseAllSurfaces() {
    if (m_inFrame) return;
    if (m_rasterizer) m_rasterizer->EvictTextures();
    ReleaseSurfaces();
    // Lets the next frame rebuild its surfaces in order of size, largest first.
    m_resort = true;
}

void CRendererImpl::GetTextureStats(CKyTextureStats* stats) {
    if (!stats) return;
    *stats = CKyTextureStats();
    // Counts registered textures, with or without surfaces. Below, each tile is one surface, and
    // videoBytes is a part of bytes, not an addition to it.
    stats->textures = m_textures.GetCount();
    for (auto& [id, entry] : m_cache.GetEntries()) {
        for (const CTextureSurfaces::Tile& t : entry.tiles) {
            ++stats->surfaces;
            const int32_t bytes = static_cast<int32_t>(t.surface->GetByteSize());
            stats->bytes += bytes;
            if (t.surface->IsInLocalVideoMemory()) stats->videoBytes += bytes;
        }
    }
}

// ---- IKyAnimator2: the lists do not change while a frame is open.

bool CRendererImpl::AddAnimation(IKyAnimation* animation) {
    // Inside a frame the test ends early: the result is true and the list stays as it is.
    return m_inFrame || m_list66->Add(animation);
}

bool CRendererImpl::AddAnimation2(IKyAnimation* animation) {
    return m_inFrame || m_list33->Add(animation);
}

void CRendererImpl::RemoveAnimation(IKyAnimation* animation) {
    // A removal during a frame has no effect, so the animation is still on the list when EndFrame
    // ticks it.
    if (!m_inFrame) m_list66->Remove(animation);
}

void CRendererImpl::RemoveAnimation2(IKyAnimation* animation) {
    if (!m_inFrame) m_list33->Remove(animation);
}
