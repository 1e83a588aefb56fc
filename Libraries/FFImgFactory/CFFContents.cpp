/*
 * Gives access to the images and animations kept in a record pack. Init decodes the index record
 * into parallel tables of names and byte spans and opens the image and animation records.
 * FindImage and FindAnimation turn a name into a table position, or -1, and GetPageDesc and
 * ReadAnimation take that position and read its span. Both keep recent results in caches bounded
 * by kCacheSize. LoadPage stands apart: it works from its arguments alone and fills a surface with
 * the pixels that belong to a page description.
 */
#include "FFImgFactory/CFFContents.h"

#include "Display2/CLockedSurface.h"
#include "KyPack/CNamedRecordDb.h"
#include "KyPng/IKyPng.h"
#include "PlatformBase/KyByteOrder.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Reads exactly `size` bytes of a file descriptor at `at`, or at its position for a negative `at`.
bool FFContentsReadAt(int fd, int64_t at, void* buffer, size_t size) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    // One call may deliver fewer bytes than asked for, so the loop goes on until all have come.
    // End of file counts as failure, because got is then 0.
    while (size > 0) {
        const ssize_t got = at < 0 ? read(fd, p, size) : pread(fd, p, size, at);
        if (got <= 0) return false;
        p += got;
        if (at >= 0) at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

void CFFContents::OptRecord::Open(const CNamedRecordDb& pack, const char* name) {
    fd = pack.OpenRecordFile(name);
    offset = pack.GetRecordOffset(name);
    size = pack.GetRecordSize(name);
}

// Resetting fd makes a second Close do nothing and makes Read refuse from then on.
void CFFContents::OptRecord::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool CFFContents::OptRecord::Read(uint32_t at, uint32_t length, std::vector<uint8_t>& out) const {
    out.clear();
    // Testing at > size first keeps size - at from wrapping, and nothing is added that could
    // overflow. With size 100, at 90 and length 20, 20 > 10 refuses the read.
    if (fd < 0 || offset < 0 || at > size || length > size - at) return false;
    out.resize(length);
    return length == 0 || FFContentsReadAt(fd, offset + at, out.data(), length);
}

CFFContents::CFFContents(CNamedRecordDb* pack) : m_pack(pack) {}

CFFContents::~CFFContents() {
    m_animCache.clear();
    m_pageCache.clear();
    m_images.Close();
    m_anims.Close();
}

// Fails only when the pack or its index record is absent or cannot be read. An index too short to
// decode leaves the tables empty, and Init still returns true.
bool CFFContents::Init(bool dropNames) {
    if (!m_pack || !m_pack->HasRecord(ffpack::kIndexRecord)) return false;
    const uint32_t size = m_pack->GetRecordSize(ffpack::kIndexRecord);
    std::vector<uint8_t> index(size);
    if (size > 0 && !m_pack->ReadRecord(ffpack::kIndexRecord, index.data(), size)) return false;
    DecodeIndex(index.data(), index.size());
    m_images.Open(*m_pack, ffpack::kImagesRecord);
    m_anims.Open(*m_pack, ffpack::kAnimsRecord);
    // Has to come last: the calls above find their records by name, while LoadPage later goes by
    // key.
    if (dropNames) m_pack->DropNameIndex();
    return true;
}

// An entry is a 4-byte id, a name ending in a zero byte, then a 4-byte offset and a 4-byte length.
// For "ab" at position 4, the name starts at 8, its zero is at 10, the span fills 11 to 18 and the
// next entry starts at 19. The stored count is just an upper limit: a cut-off entry ends the loop
// and the entries before it stay.
bool CFFContents::DecodeIndex(const uint8_t* data, size_t size) {
    if (size < 4) return false;
    const uint32_t count = ky::GetLe32(data);
    size_t at = 4;
    for (uint32_t i = 0; i < count && size - at >= 4; ++i) {
        const uint32_t id = ky::GetLe32(data + at);
        const void* nul = std::memchr(data + at + 4, 0, size - at - 4);
        if (!nul) break;
        const size_t nameEnd = static_cast<const uint8_t*>(nul) - data;
        if (size - nameEnd - 1 < 8) break;
        std::string name(reinterpret_cast<const char*>(data + at + 4), nameEnd - at - 4);
        const std::pair<uint32_t, uint32_t> span{ky::GetLe32(data + nameEnd + 1),
                                                 ky::GetLe32(data + nameEnd + 5)};
        at = nameEnd + 9;
        // Entries with the animation id go to the animation tables; for others the id is the page
        // id. Tables of one kind must grow together, since one position indexes them all.
        if (id == ffpack::kAnimationId) {
            m_animNames.push_back(std::move(name));
            m_animSpans.push_back(span);
        } else {
            m_pageIds.push_back(id);
            m_imageNames.push_back(std::move(name));
            m_imageSpans.push_back(span);
        }
    }
    return true;
}

int32_t CFFContents::HalvingSearch(const std::vector<std::string>& names, std::string_view name) {
    // A lower bound over the entries as the file lists them; an index out of order simply misses.
    size_t low = 0, high = names.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (ffpack::NameLess(names[mid], name))
            low = mid + 1;
        else
            high = mid;
    }
    // The search only finds where the name would stand, so equality decides whether it is there.
    // In a sorted list with duplicates the first one is returned.
    return low < names.size() && names[low] == name ? static_cast<int32_t>(low) : -1;
}

int32_t CFFContents::FindImage(std::string_view name) const {
    return HalvingSearch(m_imageNames, name);
}

int32_t CFFContents::FindAnimation(std::string_view name) const {
    return HalvingSearch(m_animNames, name);
}

FFPageDescRef CFFContents::FindCachedPageDesc(uint32_t pageId, bool mirrored) const {
    const auto it = m_pageCache.find({pageId, mirrored});
    return it == m_pageCache.end() ? FFPageDescRef() : it->second;
}

// The position must be a valid one; the -1 of a failed search is not checked for here. Plain and
// mirrored descriptions are cached under separate keys. Failures are not cached, so the next call
// reads again.
FFPageDescRef CFFContents::GetPageDesc(int32_t image, bool mirrored) {
    const std::pair<uint32_t, bool> key{m_pageIds[image], mirrored};
    if (FFPageDescRef cached = FindCachedPageDesc(key.first, mirrored)) return cached;
    std::vector<uint8_t> bytes;
    if (!m_images.Read(m_imageSpans[image].first, m_imageSpans[image].second, bytes)) return {};
    FFPageDescRef desc(new FFPageDesc);
    if (!desc->Decode(bytes.data(), bytes.size())) return {};
    desc->mirrored = mirrored;
    if (mirrored) desc->Mirror();
    // The oldest insertion goes first, and a cache hit does not renew an entry. m_pageOrder must
    // list exactly the keys of m_pageCache, so both change together.
    if (m_pageCache.size() >= kCacheSize) {
        m_pageCache.erase(m_pageOrder.front());
        m_pageOrder.pop_front();
    }
    m_pageCache.emplace(key, desc);
    m_pageOrder.push_back(key);
    return desc;
}

bool CFFContents::ReadAnimation(int32_t anim, std::vector<std::string>& frames) {
    frames.clear();
    const auto [offset, length] = m_animSpans[anim];
    // Entries are matched by span, so animations that share a span share one cached copy.
    auto hit = std::find_if(m_animCache.begin(), m_animCache.end(),
                            [offset = offset, length = length](const CachedEntry& e) {
                                return e.offset == offset && e.bytes.size() == length;
                            });
    if (hit == m_animCache.end()) {
        CachedEntry entry{offset, {}};
        if (!m_anims.Read(offset, length, entry.bytes)) return false;
        if (m_animCache.size() >= kCacheSize) m_animCache.pop_front();
        m_animCache.push_back(std::move(entry));
        // Adding or removing entries can invalidate the earlier iterator, so it is taken afresh.
        hit = m_animCache.end() - 1;
    }
    const std::vector<uint8_t>& bytes = hit->bytes;
    if (bytes.size() < 4) return false;
    const uint32_t count = ky::GetLe32(bytes.data());
    size_t at = 4;
    for (uint32_t i = 0; i < count && at < bytes.size(); ++i) {
        const void* nul = std::memchr(bytes.data() + at, 0, bytes.size() - at);
        // A name without its closing zero ends the list; frames already found are kept and the
        // result is still true.
        if (!nul) break;
        const size_t end = static_cast<const uint8_t*>(nul) - bytes.data();
        frames.emplace_back(reinterpret_cast<const char*>(bytes.data() + at), end - at);
        at = end + 1;
    }
    return true;
}

bool CFFContents::LoadPage(const CNamedRecordDb& pack, uint32_t pageId, const FFPageDesc& desc,
                           CLockedSurface& surface) {
    const CKyRect& area = surface.GetArea();
    if (surface.GetKind() != CLockedSurface::Kind8 || !surface.GetPixels() || area.Width() != desc.width ||
        area.Height() != desc.height || desc.width <= 0 || desc.height <= 0 ||
        surface.GetPitch() < desc.width)
        return false;
    surface.SetTransparentColor(desc.transparent);
    const uint32_t size = pack.GetRecordSizeByKey(pageId);
    if (size == 0) return false;
    const int fd = pack.OpenRecordFileByKey(pageId);
    if (fd < 0) return false;
    std::vector<uint8_t> png(size);
    // The -1 reads from the descriptor's current position, unlike OptRecord, which adds a record
    // offset.
    const bool read = FFContentsReadAt(fd, -1, png.data(), size);
    close(fd);
    if (!read) return false;
    const std::unique_ptr<IKyPng> codec = KyPngCreate();
    int32_t width = 0, height = 0, bits = 0, format = 0;
    // The sizes must agree because the pixel buffer and the row copies below rely on them.
    if (!codec->GetInfo(png.data(), size, &width, &height, &bits, &format) ||
        format != IKyPng::FormatPalette || bits != 8 || width != desc.width || height != desc.height)
        return false;
    // Decoded apart first, so that a failure half-way leaves the surface as it was.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    if (!codec->Read8(png.data(), size, pixels.data(), width, height)) return false;
    // First pixel of the area at one byte a pixel: with pitch 256 and an area starting at x 16, y
    // 2, that is byte 528.
    uint8_t* rows = static_cast<uint8_t*>(surface.GetPixels()) +
                    static_cast<int64_t>(surface.GetPitch()) * area.y1 + area.x1;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + static_cast<int64_t>(surface.GetPitch()) * y;
        std::memcpy(row, pixels.data() + static_cast<size_t>(width) * y, width);
        // The stored picture is unmirrored, so each row is turned round here: 1 2 3 becomes 3 2 1.
        if (desc.mirrored) std::reverse(row, row + width);
    }
    return true;
}
