/*
 * Takes the place of the real renderer behind the presentation manager and keeps what it is told
 * in public lists that a test reads directly. CreateTexture gives out an id, under which draws and
 * refreshes are listed and through which ReleaseTexture and Upload find the owner. BeginFrame and
 * EndFrame switch one flag that the rest depends on: draws count only while it is set, and
 * textures and animation lists change only while it is clear. RecordingPresentation installs such
 * a renderer for the length of a scope.
 */
#include "TestSupport/KyDisplayTestSupport/KyRecordingRenderer.h"

#include "Display2/CLockedSurface.h"
#include "Display2/IKyTexture.h"

#include <algorithm>

namespace kytest {

void RecordingRenderer::GetDeviceInfo(CDisplayDeviceInfo* info) {
    if (!info) return;
    *info = CDisplayDeviceInfo();
    info->name = "Recording renderer";
    info->windowed = true;
}

CKyPoint* RecordingRenderer::GetScreenSize(CKyPoint* size) {
    if (size) *size = CKyPoint(800, 600);
    return size;
}

void RecordingRenderer::BeginFrame() {
    inFrame = true;
    ++frames;
    events.push_back("begin");
}

void RecordingRenderer::EndFrame() {
    inFrame = false;
    events.push_back("end");
}

// A draw that fails a check is dropped without a trace. The id is not looked up, so a draw with a
// handle to a released texture is still listed. The clip is only stored, and the clipped flag
// tells a missing clip from a given one.
void RecordingRenderer::DrawTexture(const CKyTextureHandle& texture, const CKyPoint* position,
                                    const CKyPoint* srcOffset, const CKyPoint* size, const CKyRect* clip) {
    if (!inFrame || texture.IsEmpty() || !position || !size || size->x <= 0 || size->y <= 0) return;
    Draw d{texture.GetId(), *position,       srcOffset ? *srcOffset : CKyPoint(),
           *size,           clip != nullptr, clip ? *clip : CKyRect()};
    draws.push_back(d);
}

void RecordingRenderer::GetFrameStats(CKyFrameStats* stats) {
    if (stats) *stats = CKyFrameStats();
}

CKyTextureHandle RecordingRenderer::CreatePaletteTexture(IKyTexture* owner, const CKyPoint* size,
                                                         int32_t paletteId, int32_t hint, uint16_t blend) {
    // Id 0 is refused; any other is accepted without a lookup and is not kept in the texture's
    // entry.
    if (paletteId == 0) return {};
    return CreateTexture(owner, size, hint, blend);
}

CKyTextureHandle RecordingRenderer::CreateTexture(IKyTexture* owner, const CKyPoint* size, int32_t hint,
                                                  uint16_t blend) {
    if (!owner || !size || size->x < 8 || size->x > 1152 || size->y < 8 || size->y > 1152 || hint < 0 ||
        hint > 2 || inFrame)
        return {};
    // A refused request uses no id, and released ids are not given out again at once but counted
    // past, so entries in the released list stay distinct.
    const uint32_t id = m_nextId++;
    textures[id] = Texture{owner, *size, hint, blend};
    return CKyTextureHandle(size->x, size->y, id);
}

IKyTexture* RecordingRenderer::ReleaseTexture(CKyTextureHandle& texture) {
    if (inFrame) return nullptr;
    const auto at = textures.find(texture.GetId());
    if (at == textures.end()) return nullptr;
    // Owner and id are read before the erase, which makes the iterator invalid. On the early
    // returns the caller's handle is left untouched.
    IKyTexture* owner = at->second.owner;
    released.push_back(at->first);
    textures.erase(at);
    texture.Invalidate();
    return owner;
}

IKyTexture* RecordingRenderer::GetTextureOwner(const CKyTextureHandle& texture) {
    const auto at = textures.find(texture.GetId());
    return at == textures.end() ? nullptr : at->second.owner;
}

void RecordingRenderer::RefreshTexture(const CKyTextureHandle& texture) {
    refreshed.push_back(texture.GetId());
}

void RecordingRenderer::GetPixelMasks(int32_t* red, int32_t* green, int32_t* blue, int32_t* alpha) {
    if (red) *red = 0xF800;
    if (green) *green = 0x7E0;
    if (blue) *blue = 0x1F;
    if (alpha) *alpha = 0;
}

void RecordingRenderer::GetTextureStats(CKyTextureStats* stats) {
    if (!stats) return;
    *stats = CKyTextureStats();
    stats->textures = static_cast<int32_t>(textures.size());
}

// An animation is listed once however often it is added. While a frame is open the answer is true
// but the list does not change.
bool RecordingRenderer::AddAnimation(IKyAnimation* animation) {
    if (inFrame) return true;
    if (!animation) return false;
    if (std::find(animations66.begin(), animations66.end(), animation) == animations66.end())
        animations66.push_back(animation);
    return true;
}

bool RecordingRenderer::AddAnimation2(IKyAnimation* animation) {
    if (inFrame) return true;
    if (!animation) return false;
    if (std::find(animations33.begin(), animations33.end(), animation) == animations33.end())
        animations33.push_back(animation);
    return true;
}

// A removal during a frame is ignored, so the pointer is still listed when the frame ends.
void RecordingRenderer::RemoveAnimation(IKyAnimation* animation) {
    if (!inFrame) std::erase(animations66, animation);
}

void RecordingRenderer::RemoveAnimation2(IKyAnimation* animation) {
    if (!inFrame) std::erase(animations33, animation);
}

std::vector<uint16_t> RecordingRenderer::Upload(uint32_t id) {
    const auto at = textures.find(id);
    if (at == textures.end()) return {};
    const CKyPoint size = at->second.size;
    // The buffer starts at zero, so pixels the owner does not write read as 0. The pitch is width
    // times 2, 128 bytes for 64 pixels, and the masks match GetPixelMasks. The owner is a plain
    // pointer and must still be alive.
    std::vector<uint16_t> pixels(static_cast<size_t>(size.x) * size.y);
    CLockedSurface surface(pixels.data(), CKyRect(0, 0, size.x, size.y), size.x, size.y, size.x * 2, 0xF800,
                           0x7E0, 0x1F, 0);
    at->second.owner->WritePixels(surface);
    return pixels;
}

// The manager takes ownership of the renderer and m_renderer only refers to it, so Renderer() is
// good only while this manager exists. A manager that was there before is released first and is
// not brought back by the destructor.
RecordingPresentation::RecordingPresentation() : m_renderer(new RecordingRenderer) {
    ReleasePresentationManager();
    CreatePresentationManager(std::unique_ptr<CKyPresentationManager::IRendererObject>(m_renderer), nullptr);
}

RecordingPresentation::~RecordingPresentation() {
    ReleasePresentationManager();
}

} // namespace kytest
