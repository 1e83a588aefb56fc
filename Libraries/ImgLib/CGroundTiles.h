#pragma once
// The square ground tiles of every terrain set, decoded once from the PNG records of the ground
// pack and kept as 16-bit pixels in the display's format, by their 5-character name ("NE_00"), so
// that the ground engine paints its textures by copying memory. A filter decides which tiles the
// set takes: while the water is animated the water tiles ("WA..") stay out.
#include "KyBase/KyGeometry.h"
#include "KyBase/KyHashMap.h"
#include "KyBase/KyList.h"
#include "KyBase/b_s.h"

#include <cstdint>
#include <memory>
#include <vector>

class CNamedRecordDb;

class CGroundTiles {
public:
    class IFilter {
    public:
        virtual ~IFilter() = default;
        virtual bool Accept(const char* name) const = 0;
    };

    // What GetTile hands out: the set's own pixels (width x height values, row by row), valid while
    // the tile stays in the set.
    struct Tile {
        const uint16_t* pixels = nullptr;
        CKyPoint size;
    };

    // Tiles load at these sides only.
    static constexpr int32_t kSmallSide = 128;
    static constexpr int32_t kLargeSide = 192;
    static constexpr size_t kNameLength = 5;

    CGroundTiles() = default;
    CGroundTiles(const CGroundTiles&) = delete;
    CGroundTiles& operator=(const CGroundTiles&) = delete;

    // Adds every ".PNG" record of the pack that the filter accepts and the set lacks. Stops with false
    // at a record whose base name is not 5 characters, that does not decode, or whose width or height
    // is neither 128 nor 192; the tiles added before it stay. Records of other kinds are skipped.
    bool Load(const IFilter& filter, const CNamedRecordDb& pack, const void* context);
    // Drops every tile the filter rejects, then loads with it (adding the accepted ones missing).
    bool Refilter(const IFilter& filter, const CNamedRecordDb& pack, const void* context);
    // The tile "%2s_%02d" of a terrain code and a number; false when absent.
    bool GetTile(const char* code, int32_t number, Tile& out) const;
    // Empties the list, then appends every name in table order.
    void ListNames(KyList<b_s>& names) const;
    size_t GetCount() const { return m_tiles.size(); }

private:
    struct Entry {
        std::vector<uint16_t> pixels;
        CKyPoint size;
    };
    KyHashMap<b_s, Entry> m_tiles{203};
};

// Accepts every tile but the water tiles (names starting with "WA" in any case) while the water is
// animated.
class CGroundTilesFilter : public CGroundTiles::IFilter {
public:
    explicit CGroundTilesFilter(bool animatedWater) : m_animatedWater(animatedWater ? 1 : 0) {}
    bool Accept(const char* name) const override;

private:
    uint8_t m_animatedWater;
};

// Loads a new set through the filter; on success it replaces the slot's set (which is destroyed),
// on failure the new set is dropped and the slot stays as it was.
bool CreateGroundTiles(const CGroundTiles::IFilter& filter, const CNamedRecordDb& pack, const void* context,
                       std::unique_ptr<CGroundTiles>& slot);
