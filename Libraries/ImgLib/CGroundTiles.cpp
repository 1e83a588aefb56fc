/*
 * Fills a table of decoded 16-bit ground tiles from a pack and answers lookups by terrain code and
 * number. Load adds only what the table lacks, which lets Refilter erase the rejected tiles and
 * then call Load for the rest. CreateGroundTiles builds a set aside and swaps it in only when it
 * is complete.
 */
#include "ImgLib/CGroundTiles.h"

#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyBase/RawBuffer.h"
#include "KyPack/CNamedRecordDb.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

bool CGroundTilesFilter::Accept(const char* name) const {
    if (!name || strncasecmp(name, "WA", 2) != 0) return true;
    return m_animatedWater == 0;
}

bool CGroundTiles::Load(const IFilter& filter, const CNamedRecordDb& pack, const void* context) {
    KyList<b_s> names;
    pack.ListNames(names);
    b_s base;
    for (const b_s& name : names) {
        if (!IsPngRecordName(name.c_str(), &base)) continue;
        // Tested before the filter, so a name of the wrong length fails the load even if the
        // filter would have refused it.
        if (base.size() != kNameLength) return false;
        // Skipping known tiles before decoding makes a repeated load cheap.
        if (!filter.Accept(base.c_str()) || m_tiles.contains(base)) continue;
        RawBuffer pixels(1);
        CKyPoint size;
        if (!LoadImageRecord16(pixels, size, context, pack, name.c_str())) return false;
        // Each side is tested by itself, so 128 by 192 passes as well.
        const auto sideOk = [](int32_t side) { return side == kSmallSide || side == kLargeSide; };
        if (!sideOk(size.x) || !sideOk(size.y)) return false;
        Entry entry;
        entry.size = size;
        entry.pixels.resize(static_cast<size_t>(size.x) * size.y);
        // Two bytes per pixel: a 128 by 128 tile has 16384 values and copies 32768 bytes.
        std::memcpy(entry.pixels.data(), pixels.Data(), entry.pixels.size() * 2);
        m_tiles.try_emplace(base, std::move(entry));
    }
    return true;
}

bool CGroundTiles::Refilter(const IFilter& filter, const CNamedRecordDb& pack, const void* context) {
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (filter.Accept(it->first.c_str())) {
            ++it;
        } else {
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = m_tiles.erase(it);
        }
    }
    return Load(filter, pack, context);
}

bool CGroundTiles::GetTile(const char* code, int32_t number, Tile& out) const {
    char name[32];
    // "NE" and 0 give "NE_00". A number of 100 gives six characters, which no stored name has, so
    // the lookup fails.
    std::snprintf(name, sizeof name, "%2s_%02d", code ? code : "", number);
    auto it = m_tiles.find(b_s(name));
    if (it == m_tiles.end()) return false;
    out.pixels = it->second.pixels.data();
    out.size = it->second.size;
    return true;
}

void CGroundTiles::ListNames(KyList<b_s>& names) const {
    names.clear();
    for (const auto& entry : m_tiles)
        names.push_back(entry.first);
}

bool CreateGroundTiles(const CGroundTiles::IFilter& filter, const CNamedRecordDb& pack, const void* context,
                       std::unique_ptr<CGroundTiles>& slot) {
    auto tiles = std::make_unique<CGroundTiles>();
    if (!tiles->Load(filter, pack, context)) return false;
    slot = std::move(tiles);
    return true;
}
