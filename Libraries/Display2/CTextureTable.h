#pragma once
// What the renderer knows of its textures and palettes: the texture table (what each handle stands
// for, under ids that are never reused) and the palette store (the 256-colour palettes of 8-bit
// textures, each with the display's palette object made on first use).
#include "Display2/CDisplaySurface.h"
#include "Display2/CKyTextureHandle.h"
#include "KyBase/refcount_ptr.h"

#include <array>
#include <cstdint>
#include <map>

class IKyTexture;

struct CTextureRecord {
    IKyTexture* owner = nullptr;
    CKyPoint size;
    // 0 for a 16-bit texture.
    int32_t paletteId = 0;
    int32_t hint = 0;
    bool palettized = false;
    uint16_t blend = 255;
    // The frame that last put the texture on the frame texture list.
    int32_t listedFrame = 0;
};

class CTextureTable {
public:
    // A handle of a new record under the next id.
    CKyTextureHandle Add(const CTextureRecord& record);
    // Null for a handle without a record.
    CTextureRecord* Find(const CKyTextureHandle& texture) { return Find(texture.GetId()); }
    CTextureRecord* Find(uint32_t id);
    void Erase(uint32_t id) { m_records.erase(id); }
    bool UsesPalette(int32_t paletteId) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_records.size()); }
    void Clear() { m_records.clear(); }

private:
    std::map<uint32_t, CTextureRecord> m_records;
    uint32_t m_nextId = 1;
};

class CPaletteStore {
public:
    using Entries = std::array<uint8_t, 1024>;

    // Stores the palette under `id`, or under the next automatic id (-1, -2, ...) for 0; an id
    // present already keeps its palette. Answers the id.
    int32_t Add(int32_t id, const uint8_t* entries);
    bool Contains(int32_t id) const { return m_palettes.count(id) != 0; }
    // Null for an unknown id.
    const Entries* Find(int32_t id) const;
    // The display's palette object of the palette, kept once made; null for an unknown id.
    refcount_ptr<CDisplayPalette>* FindDevicePalette(int32_t id);
    bool Remove(int32_t id) { return m_palettes.erase(id) != 0; }
    // Drops the display's palette objects; they are made again on next use.
    void ReleaseDevicePalettes();
    void Clear() { m_palettes.clear(); }

private:
    struct Entry {
        Entries entries{};
        refcount_ptr<CDisplayPalette> device;
    };
    std::map<int32_t, Entry> m_palettes;
    // The automatic ids are the complements of this counter.
    int32_t m_automatic = 0;
};
