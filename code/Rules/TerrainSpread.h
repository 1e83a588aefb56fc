#pragma once
// How a race's terrain spreads over the land round its cities and rods: a breadth-first flood over
// the map's cells from a start cell, ring by ring along four-connected eligible cells, collecting the
// cells not yet of the target terrain until a limit is reached; and the conversions that apply such
// a spread through the map-terrain visitor. Spreads run on the server thread and the client's UI
// thread at once: each keeps its working memory to itself and takes it from one process-wide pool.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyHeap.h"
#include "KyBase/KyVector.h"
#include "KyBase/PoolHeap.h"

#include <cstdint>

class CNorvastMap;
class CNorvastMapBlock;
class CNorvastPlan;
class INorvastObjectMap;

// The pool every spread takes its visited set and its frontier from: made with pages of 4096 bytes,
// growth of 4096 bytes and blocks of 36 bytes before main runs (a static initialiser of this
// library asks for it, so no thread can be first), and held by a counted pointer until exit.
PoolHeap& TerrainSpreadPool();

// The pool as an engine allocator, for the containers of a spread.
class CTerrainSpreadAllocator : public IKyAllocator {
public:
    void* Allocate(size_t size) override;
    void Deallocate(void* block, size_t size) override;
};

// The working record of one spread; it lives only during one call.
class CTerrainSpread {
public:
    // One frontier entry: the ring number (orthogonal steps from the start) and the cell. Only cells
    // of the map are pushed, and a map's side fits 16 bits (at most 144): eight bytes an entry keep
    // the heap's moves cheap.
    struct Entry {
        uint32_t key = 0;
        uint16_t x = 0;
        uint16_t y = 0;
    };

    // The source is the fortification covering the start cell, else the rod covering it, else none.
    CTerrainSpread(const INorvastObjectMap* map, const CKyPoint& start, int32_t limit,
                   const LTerrainCategory& terrain);
    CTerrainSpread(const CTerrainSpread&) = delete;
    CTerrainSpread& operator=(const CTerrainSpread&) = delete;

    // Clears `cells`, then appends every cell the spread converts, in the order they are taken. A
    // limit of 0 or less is never reached. Nothing without a map or a plan.
    void Run(KyVector<CKyPoint>& cells);

    // Whether the spread may enter the cell: inside the map, neither mountain nor water ground, no
    // rod but the source on it, no crystal on it nor a crystal beside it whose first rod beside it is
    // not the source, no fortification but the source or a neutral one, no mountain landmark.
    bool IsEligible(const CKyPoint& cell) const;
    const CNorvastID& GetSource() const { return m_source; }

private:
    // The entries of one row of a plan index, [first, end).
    struct RowRange {
        size_t first = 0;
        size_t end = 0;
        bool known = false;
    };
    // A row of the plan's index (a cell inside the plan), found when first asked.
    const RowRange& RowOf(int index, int32_t y) const;

    // A map block looked up once per spread; `known` tells an absent block from one not yet asked.
    struct BlockSlot {
        const CNorvastMapBlock* block = nullptr;
        bool known = false;
    };

    void PushNeighbours(const CKyPoint& cell, uint32_t key);
    void Push(const Entry& entry);
    Entry Pop();
    // What the plan's GetObjectAt answers, found faster (see m_rows).
    CNorvastID ObjectAt(const CKyPoint& cell, int type) const;
    // The cell's two occupancy bits of the plan (area index 2, point index 1); 0 outside the plan.
    uint32_t OccupancyOf(const CKyPoint& cell) const;
    // Whether any element covers the cell, from the plan's occupancy bits: most cells hold none, and
    // then no look-up by type can find one.
    bool IsCovered(const CKyPoint& cell) const;
    // A crystal on a cell, and whether it guards the cells around it: the first rod beside it is
    // there and is not the source.
    enum ECrystal : uint8_t { kCrystalUnknown, kNoCrystal, kCrystalFree, kCrystalGuarding };
    // Asked of the plan once per cell and spread: every cell is asked again as the neighbour of the
    // cells around it.
    ECrystal CrystalAt(const CKyPoint& cell) const;
    ECrystal FindCrystal(const CKyPoint& cell) const;
    // The block of a cell inside the map; null when the object map lacks it.
    const CNorvastMapBlock* BlockOf(const CKyPoint& cell) const;

    const INorvastObjectMap* m_map;
    CKyPoint m_start;
    int32_t m_limit;
    LTerrainCategory m_terrain;
    CNorvastID m_source;
    const CNorvastPlan* m_plan;
    const CNorvastMap* m_grid;
    int32_t m_side;
    CTerrainSpreadAllocator m_alloc;
    // Per cell of the map (y * side + x): taken off the frontier already.
    KyVector<uint8_t> m_visited;
    KyVector<Entry> m_frontier;
    // The map's blocks, row by row, filled as the spread reaches them: the map is not changed while
    // a spread runs, and a look-up in the object map costs far more than reading a cell.
    mutable KyVector<BlockSlot> m_blocks;
    // Per cell of the map, kCrystalUnknown until asked.
    mutable KyVector<ECrystal> m_crystals;
    // Per index of the plan (area, point), its rows: a look-up searches the cell's row only.
    mutable KyVector<RowRange> m_rows[2];
};

// Fills `cells` (cleared first) with the cells a spread of `terrain` from `start` converts, at most
// `limit` of them when the limit is above 0. Always true.
bool RunTerrainSpread(const INorvastObjectMap* map, KyVector<CKyPoint>& cells, const CKyPoint& start,
                      int32_t limit, const LTerrainCategory& terrain);

// The conversions. Each appends the cells it converted to `cells` when one is given, and answers
// false when an id names no object of its class or the map-terrain visitor refuses.
// Spreads from the centre and gives the collected cells the terrain (nothing when none is collected).
bool ConvertTerrain(INorvastObjectMap* map, const LTerrainCategory& terrain, const CKyPoint& centre,
                    int32_t limit, KyVector<CKyPoint>* cells);
// Centred on (x + w / 2, y + h / 2) of the fortification.
bool ConvertTerrainAroundFort(INorvastObjectMap* map, const LTerrainCategory& terrain,
                              const CNorvastID& fortification, int32_t limit, KyVector<CKyPoint>* cells);
// Centred on the rod's cell.
bool ConvertTerrainAroundRod(INorvastObjectMap* map, const LTerrainCategory& terrain, const CNorvastID& rod,
                             int32_t limit, KyVector<CKyPoint>* cells);
// Gives the rod's own cell the terrain.
bool ConvertRodCell(INorvastObjectMap* map, const LTerrainCategory& terrain, const CNorvastID& rod,
                    KyVector<CKyPoint>* cells);
// Appends every cell of the fortification's rectangle, row by row, each row x ascending; nothing for
// a null list or an id that names no fortification.
void ListFortificationCells(const INorvastObjectMap* map, const CNorvastID& fortification,
                            KyVector<CKyPoint>* cells);
