/*
 * Two stores keyed by id: the records behind texture handles, and the palettes' colours with their
 * device objects, which can be dropped while the colours stay.
 */
#include "Display2/CTextureTable.h"

#include <cstring>

CKyTextureHandle CTextureTable::Add(const CTextureRecord& record) {
    const uint32_t id = m_nextId++;
    m_records[id] = record;
    return CKyTextureHandle(record.size.x, record.size.y, id);
}

CTextureRecord* CTextureTable::Find(uint32_t id) {
    // Ids start at 1, so 0 stands for no texture.
    if (id == 0) return nullptr;
    const auto at = m_records.find(id);
    return at == m_records.end() ? nullptr : &at->second;
}

bool CTextureTable::UsesPalette(int32_t paletteId) const {
    for (const auto& [id, r] : m_records)
        if (r.palettized && r.paletteId == paletteId) return true;
    return false;
}

int32_t CPaletteStore::Add(int32_t id, const uint8_t* entries) {
    // The complement turns counter 0 into -1 and 1 into -2.
    if (id == 0) id = ~m_automatic++;
    const auto [at, added] = m_palettes.try_emplace(id);
    // Null entries leave a new palette all zero; otherwise 1024 bytes are read.
    if (added && entries) std::memcpy(at->second.entries.data(), entries, at->second.entries.size());
    return id;
}

const CPaletteStore::Entries* CPaletteStore::Find(int32_t id) const {
    const auto at = m_palettes.find(id);
    return at == m_palettes.end() ? nullptr : &at->second.entries;
}

// The pointer leads into the map and is valid until the palette is removed.
refcount_ptr<CDisplayPalette>* CPaletteStore::FindDevicePalette(int32_t id) {
    const auto at = m_palettes.find(id);
    return at == m_palettes.end() ? nullptr : &at->second.device;
}

void CPaletteStore::ReleaseDevicePalettes() {
    for (auto& [id, e] : m_palettes)
        e.device = {};
}
