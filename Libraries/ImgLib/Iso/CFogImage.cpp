/*
 * Ties an image's drawing to a visibility byte obtained from the registry at construction and read
 * at each draw.
 */
#include "ImgLib/Iso/CFogImage.h"

CFogImage::CFogImage(IKyImage2* inner, const refcount_ptr<FogVisibilityRegistry>& registry,
                     const CNorvastMapFog* fog, const CKyPoint& cell, const CKyPoint& size)
    : CImage2Decorator(inner), m_registry(registry) {
    if (m_registry) m_visible = m_registry->Register(this, fog, cell, size);
}

CFogImage::~CFogImage() {
    // The registration is made under this object's address, so it must end before the object does.
    if (m_registry) m_registry->Unregister(this);
}

void CFogImage::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                     const CKyPoint* size, const CKyRect* clip) {
    if (IsVisible()) CImage2Decorator::Draw(target, position, srcOffset, size, clip);
}
