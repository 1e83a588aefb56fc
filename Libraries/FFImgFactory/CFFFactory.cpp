/*
 * Answers queries about images, pages and animations by finding names in the pack's index and then
 * in the page descriptions. Objects are built in two steps: the caller asks for a size, then
 * passes in a block to fill. GetImageObjectSize leaves the description in the cache where
 * CreatePageImage looks it up, and GetPackedSize counts the same pieces that FillPacked copies.
 */
#include "FFImgFactory/CFFFactory.h"

#include "FFImgFactory/CFFContents.h"
#include "FFImgFactory/FFImg.h"
#include "KyPack/CNamedRecordDb.h"

#include <algorithm>
#include <new>

// Goes from user to used: the loader points at the contents, and the contents at the pack, without
// owning them.
FFPackShared::~FFPackShared() {
    factory.reset();
    contents.reset();
    pack.reset();
}

CFFFactory::CFFFactory(CFFContents* contents, const refcount_ptr<CIdManager>& ids)
    : m_contents(contents), m_ids(ids) {}

void CFFFactory::GetAnimationFrames(const char* name, std::vector<std::string>& frames) {
    frames.clear();
    if (!name) return;
    const int32_t anim = m_contents->FindAnimation(name);
    if (anim < 0 || !m_contents->ReadAnimation(anim, frames)) frames.assign(1, name);
}

void CFFFactory::EnumPages(std::set<uint32_t>& pages) {
    for (size_t i = 0; i < m_contents->GetImageNames().size(); ++i)
        pages.insert(m_contents->GetPageId(static_cast<int32_t>(i)));
}

size_t CFFFactory::GetImageObjectSize(const char* name, bool mirrored) {
    const int32_t image = name ? m_contents->FindImage(name) : -1;
    if (image < 0) return 0;
    if (m_contents->FindCachedPageDesc(m_contents->GetPageId(image), mirrored)) return sizeof(FFImg);
    return m_contents->GetPageDesc(image, mirrored) ? sizeof(FFImg) : 0;
}

CImgStore2::Image* CFFFactory::CreatePageImage(uint32_t pageId, bool mirrored, void* block) {
    // Callers pass global ids while the index holds the pack's own; without an id manager the two
    // are the same.
    const uint32_t local = m_ids ? m_ids->ToLocal(pageId) : pageId;
    // Looks only in the cache, so the result is null if 20 newer descriptions have pushed this one
    // out since GetImageObjectSize.
    const FFPageDescRef desc = m_contents->FindCachedPageDesc(local, mirrored);
    if (!block || !desc) return nullptr;
    return new (block) FFImg(m_contents->GetPack(), local, desc);
}

const std::vector<std::string>& CFFFactory::GetImageNameList() {
    return m_contents->GetImageNames();
}

const FFPagePart* CFFFactory::FindPart(const char* name, bool mirrored, uint32_t* pageId,
                                       FFPageDescRef& desc) {
    const int32_t image = name ? m_contents->FindImage(name) : -1;
    if (image < 0) return nullptr;
    // The part lies inside the description, so the caller's reference has to last as long as the
    // part is used, even if the cache drops the page.
    desc = m_contents->GetPageDesc(image, mirrored);
    if (!desc) return nullptr;
    if (pageId) *pageId = m_contents->GetPageId(image);
    return desc->FindPart(name);
}

size_t CFFFactory::GetPackedSize(const char* name, bool mirrored) {
    FFPageDescRef desc;
    const FFPagePart* part = FindPart(name, mirrored, nullptr, desc);
    return part ? PackedImage::SizeFor(static_cast<uint32_t>(part->pieces.size())) : 0;
}

bool CFFFactory::FillPacked(const char* name, bool mirrored, uint32_t* pageId, PackedImage** packed,
                            void* block) {
    *pageId = 0;
    *packed = nullptr;
    uint32_t page = 0;
    FFPageDescRef desc;
    const FFPagePart* part = FindPart(name, mirrored, &page, desc);
    if (!part || !block) return false;
    PackedImage* header =
        PackedImage::Place(block, part->width, part->height, static_cast<uint32_t>(part->pieces.size()));
    std::copy(part->pieces.begin(), part->pieces.end(), header->pieces);
    *pageId = page;
    *packed = header;
    return true;
}
