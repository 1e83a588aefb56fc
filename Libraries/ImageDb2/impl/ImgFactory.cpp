/*
 * Turns an image name into something drawable. The loader expands the name into frame names, the
 * packer finds each frame's page and pieces, and the store supplies the counted page texture; a
 * single frame becomes a still, several frames of equal size become an animation. Each frame holds
 * a reference to the shared parts as well as to its texture, so images may outlive the factory.
 * Drawing passes from the still or the animation down to one frame, which issues one texture draw
 * per piece inside the window.
 */
#include "Display2/CKyPresentationManager.h"
#include "ImageDb2/CImgFactory.h"
#include "ImageDb2/CImgPacker.h"
#include "ImageDb2/CImgStore2.h"
#include "ImageDb2/FactoryImage2.h"

#include <string>
#include <utility>
#include <vector>

// Destroyed with the last of the factory and its images: the packer, then the store, then the loader.
struct CImgFactory::Internals {
    std::unique_ptr<FactoryLoader> loader;
    std::unique_ptr<CImgStore2> store;
    std::unique_ptr<CImgPacker> packer;

    // Spelling the order out keeps it the same even if the fields above are declared in another
    // order.
    ~Internals() {
        packer.reset();
        store.reset();
        loader.reset();
    }
};

namespace {

std::unique_ptr<IKyImage2> BuildFrame(const refcount_ptr<CImgFactory::Internals>& internals, const char* name,
                                      bool mirrored, CImgFactory::IdManager* ids) {
    uint32_t pageId = 0;
    const PackedImage* packed = nullptr;
    internals->packer->GetPacked(name, mirrored, &pageId, &packed);
    // This test must come before the id conversion: an id manager adding a base of 100000 would
    // turn the "not found" id 0 into what looks like a real page.
    if (!pageId || !packed) return nullptr;
    if (ids) pageId = ids->ToGlobal(pageId);
    CImgStore2Ref texture = internals->store->GetTexture(pageId, name, mirrored);
    // A refused page still has a store entry, with an empty handle. Returning here destroys the
    // local reference, and the entry goes with it unless another reference holds the page.
    if (texture.GetTexture().IsEmpty()) return nullptr;
    // The frame copies the reference, so a new page counts 2 for a moment and falls to 1 when the
    // local one goes.
    return std::make_unique<FactoryImage2>(internals, texture, packed);
}

} // namespace

CImgFactory::CImgFactory(std::unique_ptr<CImgStore2> store, std::unique_ptr<CImgPacker> packer,
                         std::unique_ptr<FactoryLoader> loader)
    : m_internals(new Internals) {
    m_internals->loader = std::move(loader);
    m_internals->store = std::move(store);
    m_internals->packer = std::move(packer);
}

CImgFactory::~CImgFactory() = default;

CImgStore2& CImgFactory::GetStore() {
    return *m_internals->store;
}
CImgPacker& CImgFactory::GetPacker() {
    return *m_internals->packer;
}

bool CImgFactory::CreateImage(const char* name, bool mirrored, std::unique_ptr<IKyImage2>& out,
                              IdManager* ids) {
    // The old image goes first, so a failure leaves `out` null, and a page that only the old image
    // used is released before the new one is built.
    out.reset();
    Internals& parts = *m_internals;
    if (!name || !parts.loader || !parts.store || !parts.packer) return false;
    std::vector<std::string> names;
    parts.loader->GetAnimationFrames(name, names);
    if (names.empty()) return false;
    if (names.size() == 1) {
        std::unique_ptr<IKyImage2> frame = BuildFrame(m_internals, names[0].c_str(), mirrored, ids);
        if (!frame) return false;
        out = std::make_unique<FactoryImageStill>(std::move(frame));
        return true;
    }
    // Frames stay local until all of them are built. An early return destroys those made so far,
    // which gives back their texture counts, and no animation has been registered yet.
    std::vector<std::unique_ptr<IKyImage2>> frames;
    CKyPoint first{0, 0};
    for (const std::string& frameName : names) {
        std::unique_ptr<IKyImage2> frame = BuildFrame(m_internals, frameName.c_str(), mirrored, ids);
        if (!frame) return false;
        CKyPoint size{0, 0};
        frame->GetSize(&size);
        // The first frame sets the size the others must match: 8x8, 8x8, 10x8 fails at the third.
        if (frames.empty()) {
            first = size;
        } else if (size.x != first.x || size.y != first.y) {
            return false;
        }
        frames.push_back(std::move(frame));
    }
    out = std::make_unique<FactoryImageAnim>(std::move(frames));
    return true;
}

FactoryImage2::FactoryImage2(const refcount_ptr<CImgFactory::Internals>& internals,
                             const CImgStore2Ref& texture, const PackedImage* packed)
    : m_internals(internals), m_manager(GetPresentationManager()), m_texture(texture), m_packed(packed) {}

// The texture reference is given back while m_internals still keeps the store alive; for the last
// image, destroying m_internals afterwards destroys the store.
FactoryImage2::~FactoryImage2() {
    m_texture.Reset();
    m_manager = {};
}

CKyPoint* FactoryImage2::GetSize(CKyPoint* size) {
    size->x = m_packed ? m_packed->width : 0;
    size->y = m_packed ? m_packed->height : 0;
    return size;
}

void FactoryImage2::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                         const CKyPoint* size, const CKyRect* clip) {
    if (!target || !m_packed) return;
    const CKyPoint at = position ? *position : CKyPoint{0, 0};
    const CKyPoint start = srcOffset ? *srcOffset : CKyPoint{0, 0};
    // `end` is a corner in image coordinates, not an extent counted from `start`. With start (5,0)
    // and size (20,20), a piece 10 wide at x 10 ends at 20 and is drawn, while one at x 0 begins
    // before 5 and is skipped whole.
    const CKyPoint end = size ? *size : CKyPoint{m_packed->width, m_packed->height};
    const CKyTextureHandle& texture = m_texture.GetTexture();
    for (uint32_t i = 0; i < m_packed->pieceCount; ++i) {
        const FFPieceRect& piece = m_packed->pieces[i];
        if (piece.imageX < start.x || piece.imageX + piece.width > end.x || piece.imageY < start.y ||
            piece.imageY + piece.height > end.y)
            continue;
        // The source offset selects pieces but does not shift them: at position x 100, a piece
        // with imageX 10 lands at 110 whatever the offset.
        const CKyPoint dest{at.x + piece.imageX, at.y + piece.imageY};
        const CKyPoint source{piece.pageX, piece.pageY};
        const CKyPoint extent{piece.width, piece.height};
        target->DrawTexture(texture, &dest, &source, &extent, clip);
    }
}

void FactoryImage2::Refresh() {
    IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
    if (texturer) texturer->RefreshTexture(m_texture.GetTexture());
}

FactoryImageStill::FactoryImageStill(std::unique_ptr<IKyImage2> frame) : m_frame(std::move(frame)) {}

FactoryImageStill::~FactoryImageStill() = default;

FactoryImageAnim::FactoryImageAnim(std::vector<std::unique_ptr<IKyImage2>> frames)
    : m_manager(GetPresentationManager()), m_frames(std::move(frames)) {
    if (IKyAnimator2* animator = m_manager ? m_manager->GetAnimator() : nullptr) animator->AddAnimation(this);
}

FactoryImageAnim::~FactoryImageAnim() {
    // Leaving the list comes before the frames are destroyed, so the animator is not left with a
    // pointer to a dead animation.
    if (IKyAnimator2* animator = m_manager ? m_manager->GetAnimator() : nullptr)
        animator->RemoveAnimation(this);
    m_frames.clear();
}

CKyPoint* FactoryImageAnim::GetSize(CKyPoint* size) {
    if (m_current < m_frames.size()) return m_frames[m_current]->GetSize(size);
    size->x = 0;
    size->y = 0;
    return size;
}

void FactoryImageAnim::SetFrame(uint32_t frame) {
    // An index past the end is ignored, which keeps m_current valid for drawing and for the next
    // tick.
    if (frame < m_frames.size()) m_current = frame;
}

void FactoryImageAnim::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                            const CKyPoint* size, const CKyRect* clip) {
    if (m_current < m_frames.size()) m_frames[m_current]->Draw(target, position, srcOffset, size, clip);
}

void FactoryImageAnim::Refresh() {
    // Covers every frame, not just the current one; frames on the same page refresh the same
    // texture once each.
    for (auto& frame : m_frames)
        frame->Refresh();
}

IKyImage2* FactoryImageAnim::GetFrameImage(uint32_t index) {
    return index < m_frames.size() ? m_frames[index].get() : nullptr;
}

void FactoryImageAnim::Update() {
    if (m_stopped || m_frames.empty()) return;
    // Three frames run 0, 1, 2, 0.
    m_current = m_current + 1 == m_frames.size() ? 0 : m_current + 1;
}
