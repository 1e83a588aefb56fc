#pragma once
// What an image pack holds, read on demand: the index (image names with their page ids and page
// description spans, animation names with their frame list spans), the page descriptions and the
// animation lists, each in a first-in first-out cache of 20, and the page pixels. Every read is
// bounded by its record: an entry or span running past a record's end reads as missing.
#include "FFImgFactory/FFPageDesc.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CNamedRecordDb;
class CLockedSurface;

class CFFContents {
public:
    // How many page descriptions and animation entries each cache keeps.
    static constexpr size_t kCacheSize = 20;

    // The pack is not owned and must outlive the contents.
    explicit CFFContents(CNamedRecordDb* pack);
    ~CFFContents();
    CFFContents(const CFFContents&) = delete;
    CFFContents& operator=(const CFFContents&) = delete;

    // Reads the index whole, then opens "-images.opt" and "-anims.opt"; with `dropNames` the pack's
    // name table is freed afterwards (pages are reached by key). False, with nothing read, when the
    // pack has no "-index.opt" or it cannot be read; an index shorter than its count ends at the
    // record's end.
    bool Init(bool dropNames);

    // The entry of a name by a halving search in index order, or -1. Names match byte for byte.
    int32_t FindImage(std::string_view name) const;
    int32_t FindAnimation(std::string_view name) const;
    uint32_t GetPageId(int32_t image) const { return m_pageIds[image]; }
    const std::vector<std::string>& GetImageNames() const { return m_imageNames; }
    const std::vector<std::string>& GetAnimationNames() const { return m_animNames; }
    std::pair<uint32_t, uint32_t> GetImageSpan(int32_t image) const { return m_imageSpans[image]; }

    // The description of an image's page, mirrored or not, from the cache or read and cached (the
    // oldest of 20 leaves first); null when it cannot be read.
    FFPageDescRef GetPageDesc(int32_t image, bool mirrored);
    // The cached description of a page, or null.
    FFPageDescRef FindCachedPageDesc(uint32_t pageId, bool mirrored) const;
    size_t GetCachedPageCount() const { return m_pageCache.size(); }

    // The frame names of an animation entry; false, with `frames` empty, when the entry cannot be
    // read. A frame list running past its entry ends there.
    bool ReadAnimation(int32_t anim, std::vector<std::string>& frames);

    // Fills an 8-bit surface of exactly the page's size with the page's pixels (mirrored row by
    // row for a mirrored description) and makes the page's transparent index its colour key. The
    // page record must be an 8-bit palette PNG of the described size; otherwise, or on any read or
    // decode failure, the pixels are left as they were. True when the pixels were written.
    static bool LoadPage(const CNamedRecordDb& pack, uint32_t pageId, const FFPageDesc& desc,
                         CLockedSurface& surface);

    CNamedRecordDb* GetPack() const { return m_pack; }

private:
    // An ".opt" record read through a file handle of its own.
    struct OptRecord {
        int fd = -1;
        int64_t offset = -1;
        uint32_t size = 0;
        void Open(const CNamedRecordDb& pack, const char* name);
        void Close();
        // The bytes of [at, at + length); false when they are not all inside the record.
        bool Read(uint32_t at, uint32_t length, std::vector<uint8_t>& out) const;
    };
    // An animation entry's bytes by offset; a hit needs the same length as well, so that entries
    // of a broken index that share an offset never read past their own span.
    struct CachedEntry {
        uint32_t offset;
        std::vector<uint8_t> bytes;
    };

    bool DecodeIndex(const uint8_t* data, size_t size);
    static int32_t HalvingSearch(const std::vector<std::string>& names, std::string_view name);

    CNamedRecordDb* m_pack;
    OptRecord m_images;
    OptRecord m_anims;
    std::vector<uint32_t> m_pageIds;
    std::vector<std::string> m_imageNames;
    std::vector<std::pair<uint32_t, uint32_t>> m_imageSpans;
    std::vector<std::string> m_animNames;
    std::vector<std::pair<uint32_t, uint32_t>> m_animSpans;
    std::map<std::pair<uint32_t, bool>, FFPageDescRef> m_pageCache;
    std::deque<std::pair<uint32_t, bool>> m_pageOrder;
    std::deque<CachedEntry> m_animCache;
};
