/*
 * Answers size and palette from the description in memory, and turns to the pack itself when the
 * pixels are loaded.
 */
#include "FFImgFactory/FFImg.h"

#include "FFImgFactory/CFFContents.h"

#include <cstring>

CKyPoint* FFImg::GetSize(CKyPoint* size) {
    *size = CKyPoint(m_desc->width, m_desc->height);
    return size;
}

void FFImg::GetPalette(uint8_t* palette) {
    std::memcpy(palette, m_desc->palette, sizeof m_desc->palette);
}

void FFImg::Load(CLockedSurface& surface) {
    CFFContents::LoadPage(*m_pack, m_pageId, *m_desc, surface);
}
