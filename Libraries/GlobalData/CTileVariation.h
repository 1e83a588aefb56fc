#pragma once
// How many picture variations exist for each combination of terrain, ground and variation index
// ("GTileDbi.dbf"); the map view picks its ground tiles from it. Kept in the engine's hash map, so
// iteration follows its bucket order: 203 buckets to start, rebuilt with twice the count plus one
// when the entries exceed three quarters of the buckets.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyHashMap.h"

#include <cstdint>
#include <memory>

class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

struct TileVariationKey {
    LTerrainCategory terrain;
    LGroundCategory ground;
    int32_t index = 0;

    // The constants compare by value.
    friend bool operator==(const TileVariationKey& a, const TileVariationKey& b) {
        return a.terrain == b.terrain && a.ground == b.ground && a.index == b.index;
    }
};

struct TileVariationKeyHasher {
    uint32_t operator()(const TileVariationKey& key) const;
};

class CTileVariation {
public:
    using Map = KyHashMap<TileVariationKey, int32_t, TileVariationKeyHasher>;

    // An empty table.
    CTileVariation();
    // Reads every row of "GTileDbi.dbf" in `folder`, then checks that every required combination
    // has its pictures (CheckComplete). Throws a KyDbException on a row that cannot be read and on
    // the first incomplete combination.
    CTileVariation(const char* folder, IDBenvironment* env);
    virtual ~CTileVariation();
    CTileVariation(const CTileVariation&) = delete;
    CTileVariation& operator=(const CTileVariation&) = delete;

    // Kept for the slot layout of the table's operations; does nothing.
    virtual void Reserved();

    // The quantity stored for the key, 0 when it is absent.
    int32_t GetQuantity(int32_t index, const LTerrainCategory& terrain, const LGroundCategory& ground) const;
    // Stores a quantity, replacing an earlier one of the same key.
    void SetQuantity(int32_t index, const LTerrainCategory& terrain, const LGroundCategory& ground,
                     int32_t quantity);

    // Every terrain needs plains (indices 0..81), forest (0) and mountains (0..5), the neutral one
    // also water (0..81), each with a quantity of at least 1. Throws
    // "TileVariation: Missing tiles for %s, %s" for the first combination that fails, checking
    // Neutral, Dwarf, Heretic, Human, Undead, each in the order plains, forest, water, mountains.
    void CheckComplete() const;

    size_t Size() const { return m_map.size(); }
    // Iteration in the hash map's order.
    Map::const_iterator begin() const { return m_map.begin(); }
    Map::const_iterator end() const { return m_map.end(); }
    const Map& GetMap() const { return m_map; }

private:
    Map m_map;
};

// Builds the table of the fifth load step (slot 45).
std::unique_ptr<CTileVariation> LoadTileVariations(CGlobalDataTables& tables, const char* folder,
                                                   IDBenvironment* env, CGlobalData& holder);
