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
#include "ScenLib/CNorvastPlan.h"

#include <cstdint>

class CNorvastMap;
class CNorvastMapBlock;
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
    // A frontier entry in one word: x in bits 16-30, y in bits 1-15 and the parity of its key (the
    // ring number) in bit 0. The keys on the frontier are always the one being taken and the next,
    // so the parity orders them, and four bytes an entry keep the heap's moves cheap.
    using Entry = uint32_t;
    static constexpr int32_t kMaxEntrySide = 0x8000;

    // The entries of one row of a plan index, [first, end).
    struct RowRange {
        size_t first = 0;
        size_t end = 0;
        bool known = false;
    };
    // A row of the plan's index (a cell inside the plan), found when first asked.
    const RowRange& RowOf(int index, int32_t y) const;

    // A map block looked up once per spread; `known` tells an absent block from one not yet asked.
    // `words` are its cell words, row by row, when its origin is where the cell's block begins.
    struct BlockSlot {
        const CNorvastMapBlock* block = nullptr;
        const uint32_t* words = nullptr;
        bool known = false;
    };

    // What the spread asks of a cell's ground and terrain, per value of the word's kind bits
    // (terrain and ground): found through the block for the first cell of each kind.
    enum EKind : uint8_t { kKindUnknown = 0, kKindKnown = 1, kKindOpenGround = 2, kKindConvertible = 4 };
    uint8_t KindOf(const CNorvastMapBlock& block, const CKyPoint& cell) const;
    // The same for a cell inside the map, 0 when its block is missing.
    uint8_t KindAt(const CKyPoint& cell) const;

    // What the spread knows of each cell of the map (m_cells).
    enum ECell : uint8_t {
        kCellTaken = 1,   // taken off the frontier
        kCellBlocked = 2, // an element on it keeps the spread out
        kCellNearCrystal = 4,
        // The first rod, fortification and landmark on the cell are known: only the first counts.
        kCellRodSeen = 8,
        kCellFortificationSeen = 16,
        kCellLandmarkSeen = 32,
    };
    // Reads the plan's elements once into m_cells and empties the caches: the map may have changed
    // since an earlier run.
    void Prepare() const;
    void NoteElement(const CNorvastPlan::Entry& entry, CNorvastPlan::EIndex index) const;
    // The cell's kind when the spread may enter it, else 0.
    uint8_t EnterableKind(const CKyPoint& cell) const;
    // The first crystal beside the cell guards it.
    bool IsGuarded(const CKyPoint& cell) const;
    bool IsOpenFortification(const CNorvastID& fortification) const;
    bool IsOpenLandmark(const CNorvastID& landmark) const;

    // Takes the smallest entry off the frontier heap[0, count).
    static Entry Pop(Entry* heap, size_t& count);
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
    // The block slot of a cell inside the map, filled when first asked.
    const BlockSlot& BlockOf(const CKyPoint& cell) const;

    const INorvastObjectMap* m_map;
    CKyPoint m_start;
    int32_t m_limit;
    LTerrainCategory m_terrain;
    CNorvastID m_source;
    const CNorvastPlan* m_plan;
    const CNorvastMap* m_grid;
    int32_t m_side;
    CTerrainSpreadAllocator m_alloc;
    // Per cell of the map (y * side + x), ECell bits.
    mutable KyVector<uint8_t> m_cells;
    mutable bool m_prepared = false;
    KyVector<Entry> m_frontier;
    // The map's blocks, row by row, filled as the spread reaches them: the map is not changed while
    // a spread runs, and a look-up in the object map costs far more than reading a cell.
    mutable KyVector<BlockSlot> m_blocks;
    // Per kind bits of a cell word (EKind).
    mutable uint8_t m_kinds[64] = {};
    // Per cell of the map, kCrystalUnknown until asked.
    mutable KyVector<ECrystal> m_crystals;
    // Per index of the plan (area, point), its rows: a look-up searches the cell's row only.
    mutable KyVector<RowRange> m_rows[2];
    // The last fortification and landmark asked about and their verdicts: an element covers many
    // cells, which the plan lists one after another.
    mutable CNorvastID m_lastFortification;
    mutable bool m_lastFortificationOpen = false;
    mutable CNorvastID m_lastLandmark;
    mutable bool m_lastLandmarkOpen = false;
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
