/*
 * Has a composer fill a list of images with offsets for each line, and draws that list as if it
 * were a single image.
 */
#include "Interface/CListBoxDisplaySurface.h"

CListBoxDisplaySurface::CListBoxDisplaySurface(const refcount_ptr<Composer>& composer)
    : m_composer(composer) {}

IKyImage2* CListBoxDisplaySurface::CreateLineImage(const CKyRect& rect, int line, bool selected) {
    if (!m_composer) return nullptr;
    auto* image = new LBoxImage(CKyPoint(rect.Width(), rect.Height()));
    (*m_composer)(image->GetList(), rect, line, selected);
    return image;
}

LBoxImage::LBoxImage(const CKyPoint& size) : m_size(size) {}

CKyPoint* LBoxImage::GetSize(CKyPoint* size) {
    *size = m_size;
    return size;
}

void LBoxImage::SetFrame(uint32_t) {}

uint32_t LBoxImage::GetFrame() {
    return 0;
}

uint32_t LBoxImage::GetFrameCount() {
    return 1;
}

void LBoxImage::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* /*srcOffset*/,
                     const CKyPoint* size, const CKyRect* clip) {
    const CKyPoint at = position ? *position : CKyPoint();
    CKyRect drawn = CKyRect::FromPosSize(at, size ? *size : m_size);
    // A 100 by 20 image at (10, 10) covers x 10 to 110, and a clip ending at x 60 leaves 10 to 60.
    // The parts below are drawn at their own size and cut to this rectangle.
    if (clip) drawn = drawn.Intersect(*clip);
    if (drawn.IsEmpty()) return;
    for (auto& [image, offset] : m_list) {
        if (!image) continue;
        CKyPoint own;
        image->GetSize(&own);
        const CKyPoint pos = at + offset;
        image->Draw(target, &pos, nullptr, &own, &drawn);
    }
}

void LBoxImage::StopAnimation() {}

void LBoxImage::StartAnimation() {}

void LBoxImage::Refresh() {
    for (auto& entry : m_list)
        if (entry.first) entry.first->Refresh();
}
