/*
 * Decodes the PNG records of a pack into raw pixels once, then answers lookups by a composed name.
 * Load fills a new set and moves it into the caller's slot only when every such record has passed.
 * GetBorder hands out a pointer into the set, so replacing the slot's set ends the life of borders
 * taken from the old one.
 */
#include "ImgLib/GroundBorderTiles.h"

#include "ImgLib/ImgFiles/ImgFiles.h"
#include "KyBase/RawBuffer.h"
#include "KyPack/CNamedRecordDb.h"

#include <cstdio>
#include <cstring>

bool GroundBorderTiles::Load(const CNamedRecordDb& pack, const void* context,
                             std::unique_ptr<GroundBorderTiles>& slot) {
    auto set = std::make_unique<GroundBorderTiles>();
    KyList<b_s> names;
    pack.ListNames(names);
    b_s base;
    for (const b_s& name : names) {
        if (!IsPngRecordName(name.c_str(), &base)) continue;
        if (base.size() != kNameLength) return false;
        RawBuffer pixels(1);
        CKyPoint size;
        bool is8Bit = false;
        if (!LoadImageRecord(pixels, size, is8Bit, context, pack, name.c_str())) return false;
        if (size.x != kWidth || size.y != kHeight) return false;
        Entry entry;
        entry.is8Bit = is8Bit;
        entry.pixels.assign(pixels.Data(), pixels.Data() + kWidth * kHeight * (is8Bit ? 1 : 2));
        set->m_borders.try_emplace(base, std::move(entry));
    }
    slot = std::move(set);
    return true;
}

bool GroundBorderTiles::GetBorder(const char* code, int32_t borderCode, int32_t number, Border& out) const {
    char name[48];
    // "WA", 5 and 1 give "WA_05_01". A number of 100 or more makes the name longer than 8
    // characters, which no stored name is.
    std::snprintf(name, sizeof name, "%2s_%02d_%02d", code ? code : "", borderCode, number);
    auto it = m_borders.find(b_s(name));
    if (it == m_borders.end()) return false;
    out.pixels = it->second.pixels.data();
    out.is8Bit = it->second.is8Bit;
    return true;
}

void GroundBorderTiles::ListNames(KyList<b_s>& names) const {
    names.clear();
    for (const auto& entry : m_borders)
        names.push_back(entry.first);
}
