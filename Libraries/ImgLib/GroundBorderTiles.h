#pragma once
// The 64 x 32 border pictures of the ground, decoded once from the PNG records of the border pack
// and kept by their 8-character name ("WA_05_01"): palette and grey pictures as one byte a pixel,
// RGB pictures as 16-bit pixels in the display's format.
#include "KyBase/KyHashMap.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNamedRecordDb;

class GroundBorderTiles {
public:
    // What GetBorder hands out: the set's own bytes, 2048 of them when is8Bit, else 4096.
    struct Border {
        const uint8_t* pixels = nullptr;
        bool is8Bit = false;
    };

    static constexpr int32_t kWidth = 64;
    static constexpr int32_t kHeight = 32;
    static constexpr size_t kNameLength = 8;

    GroundBorderTiles() = default;
    GroundBorderTiles(const GroundBorderTiles&) = delete;
    GroundBorderTiles& operator=(const GroundBorderTiles&) = delete;

    // Builds a new set from every ".PNG" record of the pack; each must have a base name of 8
    // characters and decode to 64 x 32, else the new set is dropped, the slot stays as it was and the
    // answer is false. On success the new set replaces the slot's.
    static bool Load(const CNamedRecordDb& pack, const void* context,
                     std::unique_ptr<GroundBorderTiles>& slot);
    // The border "%2s_%02d_%02d" of a terrain code, a border code and a number; false when absent.
    bool GetBorder(const char* code, int32_t borderCode, int32_t number, Border& out) const;
    // Empties the list, then appends every name in table order.
    void ListNames(KyList<b_s>& names) const;
    size_t GetCount() const { return m_borders.size(); }

private:
    struct Entry {
        std::vector<uint8_t> pixels;
        bool is8Bit = false;
    };
    KyHashMap<b_s, Entry> m_borders{203};
};
