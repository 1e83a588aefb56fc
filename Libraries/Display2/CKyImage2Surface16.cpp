/*
 * Creates, draws, refreshes and releases the one texture of a program-drawn image, reaching the
 * texturer through the presentation manager it keeps a reference to. Without a manager or texturer
 * the image still exists, but no texture is created. Nothing here clears the redraw mark: a
 * derived class relying on the base NeedsUpload has to call SetDirty(false).
 */
#include "Display2/CKyImage2Surface16.h"

#include <algorithm>

CKyImage2Surface16::CKyImage2Surface16(int32_t width, int32_t height, int32_t hint, uint16_t blend)
    : m_manager(GetPresentationManager()), m_width(width), m_height(height) {
    IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
    if (!texturer) return;
    const CKyPoint size(std::max(width, 8), std::max(height, 8));
    // The derived part is not constructed yet, so the texturer must not call WritePixels from
    // inside CreateTexture.
    m_texture = texturer->CreateTexture(this, &size, hint, blend);
}

CKyImage2Surface16::~CKyImage2Surface16() {
    IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
    if (texturer && !m_texture.IsEmpty()) texturer->ReleaseTexture(m_texture);
}

CKyPoint* CKyImage2Surface16::GetSize(CKyPoint* size) {
    if (size) *size = CKyPoint(m_width, m_height);
    return size;
}

void CKyImage2Surface16::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                              const CKyPoint* size, const CKyRect* clip) {
    if (!target) return;
    const CKyPoint origin(0, 0);
    const CKyPoint whole = m_texture.GetSize();
    target->DrawTexture(m_texture, position, srcOffset ? srcOffset : &origin, size ? size : &whole, clip);
}

void CKyImage2Surface16::Refresh() {
    IKyTexturer2* texturer = m_manager ? m_manager->GetTexturer() : nullptr;
    if (texturer) texturer->RefreshTexture(m_texture);
}
