#pragma once
// The page picture of an image pack as the page store holds it: the page's description and where
// its pixels are. Built by the pack's loader in a block of the store's pool.
#include "FFImgFactory/FFPageDesc.h"
#include "ImageDb2/CImgStore2.h"

#include <cstdint>

class CNamedRecordDb;

class FFImg : public CImgStore2::Image {
public:
    // The pack must outlive the picture.
    FFImg(const CNamedRecordDb* pack, uint32_t pageId, const FFPageDescRef& desc)
        : m_pack(pack), m_pageId(pageId), m_desc(desc) {}

    CKyPoint* GetSize(CKyPoint* size) override;
    uint16_t GetBlendCode() override { return static_cast<uint16_t>(m_desc->blend); }
    void GetPalette(uint8_t* palette) override;
    // Writes the page pixels into an 8-bit surface of exactly the page's size; any other surface,
    // and a page record that is missing or no 8-bit palette PNG of that size, leave it untouched.
    void Load(CLockedSurface& surface) override;

    uint32_t GetPageId() const { return m_pageId; }
    const FFPageDesc& GetDesc() const { return *m_desc; }

private:
    const CNamedRecordDb* m_pack;
    uint32_t m_pageId;
    FFPageDescRef m_desc;
};
