#include "Rules/TerrainSpread.h"
#include "GlobalData/TLandmark.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/ScenIdTypes.h"

#include <algorithm>

namespace {

constexpr uint32_t kTerrainSpreadPage = 4096;
constexpr uint32_t kTerrainSpreadGrowth = 4096;
constexpr uint32_t kTerrainSpreadBlock = 36;

// The spread's neighbours: south, north, east, west.
constexpr CKyPoint kTerrainSpreadSteps[4] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
// The crystal test's neighbours, row by row from the upper left.
constexpr CKyPoint kTerrainSpreadRing[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                            {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

refcount_ptr<PoolHeap>& TerrainSpreadPoolHolder() {
    // Destroyed at exit, after every static object made later; the spread runs on no thread then.
    static refcount_ptr<PoolHeap> holder = [] {
        refcount_ptr<PoolHeap> made(new PoolHeap);
        made->Create(kTerrainSpreadPage, kTerrainSpreadGrowth, kTerrainSpreadBlock);
        return made;
    }();
    return holder;
}

// Made during static initialisation, before main and any thread it starts.
[[maybe_unused]] const bool kTerrainSpreadPoolAtStart = (TerrainSpreadPoolHolder(), true);

} // namespace

PoolHeap& TerrainSpreadPool() {
    return *TerrainSpreadPoolHolder();
}

void* CTerrainSpreadAllocator::Allocate(size_t size) {
    return TerrainSpreadPool().Alloc(size);
}

void CTerrainSpreadAllocator::Deallocate(void* block, size_t) {
    TerrainSpreadPool().Free(block);
}

CTerrainSpread::CTerrainSpread(const INorvastObjectMap* map, const CKyPoint& start, int32_t limit,
                               const LTerrainCategory& terrain)
    : m_map(map), m_start(start), m_limit(limit), m_terrain(terrain), m_plan(GetNorvastPlan(map)),
      m_grid(GetNorvastMap(map)), m_side(m_grid ? m_grid->GetSide() : 0), m_visited(&m_alloc),
      m_frontier(&m_alloc), m_blocks(&m_alloc),
      m_crystals(&m_alloc), m_rows{KyVector<RowRange>(&m_alloc), KyVector<RowRange>(&m_alloc)} {
    m_source = ObjectAt(start, kIdTypeFortification);
    if (m_source.IsEmpty()) m_source = ObjectAt(start, kIdTypeRod);
}

uint32_t CTerrainSpread::OccupancyOf(const CKyPoint& cell) const {
    // The plan's layout: two bits per cell, four cells a byte, rows of kRowBytes; for k = x mod 4 the
    // area index's bit is 2 * 4^k and the point index's 4^k.
    const int32_t side = m_plan->GetSide();
    if (cell.x < 0 || cell.y < 0 || cell.x >= side || cell.y >= side) return 0;
    const uint8_t bits = m_plan->GetOccupancy()[cell.y * CNorvastPlan::kRowBytes + cell.x / 4];
    return (bits >> (2 * (cell.x % 4))) & 3u;
}

bool CTerrainSpread::IsCovered(const CKyPoint& cell) const {
    return OccupancyOf(cell) != 0;
}

CTerrainSpread::ECrystal CTerrainSpread::FindCrystal(const CKyPoint& cell) const {
    if (!IsCovered(cell) || ObjectAt(cell, kIdTypeCrystal).IsEmpty()) return kNoCrystal;
    // Only the first rod beside the crystal counts.
    for (const CKyPoint& around : kTerrainSpreadRing) {
        const CNorvastID guard = ObjectAt(cell + around, kIdTypeRod);
        if (!guard.IsEmpty()) return guard != m_source ? kCrystalGuarding : kCrystalFree;
    }
    return kCrystalFree;
}

CTerrainSpread::ECrystal CTerrainSpread::CrystalAt(const CKyPoint& cell) const {
    // A plan larger than the map: its cells beyond the map are not cached.
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return FindCrystal(cell);
    ECrystal& known = m_crystals[static_cast<size_t>(cell.y) * m_side + cell.x];
    if (known == kCrystalUnknown) known = FindCrystal(cell);
    return known;
}

const CNorvastMapBlock* CTerrainSpread::BlockOf(const CKyPoint& cell) const {
    const int32_t across = m_side / CNorvastMapBlock::kWidth;
    if (m_blocks.empty()) m_blocks.resize(static_cast<size_t>(across) * (m_side / CNorvastMapBlock::kHeight));
    BlockSlot& slot = m_blocks[static_cast<size_t>(cell.y / CNorvastMapBlock::kHeight) * across +
                               cell.x / CNorvastMapBlock::kWidth];
    if (!slot.known) {
        slot.block = m_grid->FindBlock(cell, m_map);
        slot.known = true;
    }
    return slot.block;
}

CNorvastID CTerrainSpread::ObjectAt(const CKyPoint& cell, int type) const {
    // The plan's own look-up, with the binary search over one row of the index rather than all of it.
    if (!m_plan) return CNorvastID();
    const CNorvastPlan::EIndex index = CNorvastPlan::GetIndexOfType(type) == CNorvastPlan::kAreaIndex
                                           ? CNorvastPlan::kAreaIndex
                                           : CNorvastPlan::kPointIndex;
    if (!(OccupancyOf(cell) & (index == CNorvastPlan::kAreaIndex ? 2u : 1u))) return CNorvastID();
    const KyVector<CNorvastPlan::Entry>& entries = m_plan->GetEntries(index);
    const RowRange& row = RowOf(index, cell.y);
    const auto end = entries.begin() + row.end;
    auto it = std::lower_bound(entries.begin() + row.first, end, cell.x,
                               [](const CNorvastPlan::Entry& entry, int32_t x) { return entry.GetX() < x; });
    // The first of the type among the cell's entries.
    for (; it != end && it->GetX() == cell.x; ++it)
        if (it->element.GetType() == type) return it->element;
    return CNorvastID();
}

const CTerrainSpread::RowRange& CTerrainSpread::RowOf(int index, int32_t y) const {
    KyVector<RowRange>& rows = m_rows[index];
    if (rows.empty()) rows.resize(static_cast<size_t>(m_plan->GetSide()));
    RowRange& row = rows[static_cast<size_t>(y)];
    if (!row.known) {
        // The entries are ordered by y, then by x.
        const KyVector<CNorvastPlan::Entry>& entries =
            m_plan->GetEntries(static_cast<CNorvastPlan::EIndex>(index));
        auto above = [](int32_t limit) {
            return [limit](const CNorvastPlan::Entry& entry) { return entry.GetY() < limit; };
        };
        row.first = static_cast<size_t>(std::partition_point(entries.begin(), entries.end(), above(y)) -
                                        entries.begin());
        row.end = static_cast<size_t>(
            std::partition_point(entries.begin() + row.first, entries.end(), above(y + 1)) - entries.begin());
        row.known = true;
    }
    return row;
}

bool CTerrainSpread::IsEligible(const CKyPoint& cell) const {
    if (!m_grid || !m_plan || cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return false;
    const CNorvastMapBlock* block = BlockOf(cell);
    LGroundCategory ground;
    if (!block || !block->GetGround(ground, cell) || ground == LGroundCategory::L_MOUNTAIN ||
        ground == LGroundCategory::L_WATER)
        return false;
    if (m_crystals.empty())
        m_crystals.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), kCrystalUnknown);
    if (IsCovered(cell)) {
        const CNorvastID rod = ObjectAt(cell, kIdTypeRod);
        if (!rod.IsEmpty() && rod != m_source) return false;
        if (CrystalAt(cell) != kNoCrystal) return false;
    }
    // Only the first crystal beside the cell guards it.
    for (const CKyPoint& step : kTerrainSpreadRing) {
        const CKyPoint around = cell + step;
        // The cache read here, the rest in CrystalAt: this runs eight times for every cell taken.
        const bool inside = around.x >= 0 && around.y >= 0 && around.x < m_side && around.y < m_side;
        ECrystal crystal =
            inside ? m_crystals[static_cast<size_t>(around.y) * m_side + around.x] : kCrystalUnknown;
        if (crystal == kCrystalUnknown) crystal = CrystalAt(around);
        if (crystal == kNoCrystal) continue;
        if (crystal == kCrystalGuarding) return false;
        break;
    }
    if (!IsCovered(cell)) return true;
    const CNorvastID fortification = ObjectAt(cell, kIdTypeFortification);
    if (!fortification.IsEmpty() && fortification != m_source) {
        const CFortification* object = GetFortification(m_map, fortification);
        if (!IsNeutralPlayer(object ? object->GetOwner() : CNorvastID(), m_map)) return false;
    }
    const CNorvastID landmarkId = ObjectAt(cell, kIdTypeLandmark);
    if (!landmarkId.IsEmpty()) {
        const CNorLandmark* landmark = GetLandmark(m_map, landmarkId);
        const TLandmark* type = landmark ? FindLandmarkType(landmark->GetLandmarkType()) : nullptr;
        if (type && type->IsMountain()) return false;
    }
    return true;
}

void CTerrainSpread::Push(const Entry& entry) {
    m_frontier.push_back(entry);
    size_t hole = m_frontier.size() - 1;
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (m_frontier[parent].key <= entry.key) break;
        m_frontier[hole] = m_frontier[parent];
        hole = parent;
    }
    m_frontier[hole] = entry;
}

CTerrainSpread::Entry CTerrainSpread::Pop() {
    const Entry result = m_frontier[0];
    const Entry last = m_frontier.back();
    m_frontier.pop_back();
    const size_t size = m_frontier.size();
    if (size == 0) return result;
    Entry* heap = m_frontier.data();
    size_t hole = 0;
    // On equal keys the right child moves up: which cells of a cut ring are taken depends on it.
    // Equal keys are common, so the choice is made without a branch.
    for (size_t right = 2; right < size; right = 2 * hole + 2) {
        const size_t child = right - static_cast<size_t>(heap[right - 1].key < heap[right].key);
        heap[hole] = heap[child];
        hole = child;
    }
    // A left child alone at the end.
    if (2 * hole + 1 < size) {
        heap[hole] = heap[2 * hole + 1];
        hole = 2 * hole + 1;
    }
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (heap[parent].key <= last.key) break;
        heap[hole] = heap[parent];
        hole = parent;
    }
    heap[hole] = last;
    return result;
}

void CTerrainSpread::PushNeighbours(const CKyPoint& cell, uint32_t key) {
    // In 64 bits: a start far off the map must not overflow.
    for (const CKyPoint& step : kTerrainSpreadSteps) {
        const int64_t x = int64_t{cell.x} + step.x;
        const int64_t y = int64_t{cell.y} + step.y;
        if (x >= 0 && y >= 0 && x < m_side && y < m_side)
            Push(Entry{key, static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
    }
}

void CTerrainSpread::Run(KyVector<CKyPoint>& cells) {
    cells.clear();
    m_frontier.clear();
    // Entries hold 16-bit cells; map sides go up to 144, so a larger one is no map to spread over.
    if (!m_grid || !m_plan || m_side > 0x10000) return;
    // What the caches hold is read afresh: the map may have changed since an earlier run.
    m_blocks.clear();
    m_crystals.clear();
    m_rows[0].clear();
    m_rows[1].clear();
    m_visited.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0);
    // A start off the map is never pushed, so it needs no mark.
    if (m_start.x >= 0 && m_start.y >= 0 && m_start.x < m_side && m_start.y < m_side)
        m_visited[static_cast<size_t>(m_start.y) * m_side + m_start.x] = 1;
    const uint32_t ring = 1;
    PushNeighbours(m_start, ring + 1);
    while (!m_frontier.empty()) {
        const Entry entry = Pop();
        const CKyPoint cell(entry.x, entry.y);
        uint8_t& visited = m_visited[static_cast<size_t>(entry.y) * m_side + entry.x];
        if (visited) continue;
        visited = 1;
        if (!IsEligible(cell)) continue;
        const CNorvastMapBlock* block = BlockOf(cell);
        LTerrainCategory terrain;
        if (block && block->GetTerrain(terrain, cell) && terrain != m_terrain) {
            cells.push_back(cell);
            if (m_limit > 0 && static_cast<int64_t>(cells.size()) == m_limit) return;
        }
        PushNeighbours(cell, entry.key + 1);
    }
}

bool RunTerrainSpread(const INorvastObjectMap* map, KyVector<CKyPoint>& cells, const CKyPoint& start,
                      int32_t limit, const LTerrainCategory& terrain) {
    CTerrainSpread spread(map, start, limit, terrain);
    spread.Run(cells);
    return true;
}

bool ConvertTerrain(INorvastObjectMap* map, const LTerrainCategory& terrain, const CKyPoint& centre,
                    int32_t limit, KyVector<CKyPoint>* cells) {
    return RunAsOneChange(map, [&] {
        KyVector<CKyPoint> spread;
        RunTerrainSpread(map, spread, centre, limit, terrain);
        if (spread.empty()) return true;
        MapPointSet changed;
        if (!VisitorMapTerrain(terrain, spread, &changed, map, kVisitorApply)) return false;
        if (cells) cells->insert(cells->end(), spread.begin(), spread.end());
        return true;
    });
}

bool ConvertTerrainAroundFort(INorvastObjectMap* map, const LTerrainCategory& terrain,
                              const CNorvastID& fortification, int32_t limit, KyVector<CKyPoint>* cells) {
    return RunAsOneChange(map, [&] {
        const CFortification* object = GetFortification(map, fortification);
        if (!object) return false;
        const CKyPoint& at = object->GetPosition();
        const CKyPoint& size = object->GetSize();
        return ConvertTerrain(map, terrain, CKyPoint(at.x + size.x / 2, at.y + size.y / 2), limit, cells);
    });
}

bool ConvertTerrainAroundRod(INorvastObjectMap* map, const LTerrainCategory& terrain, const CNorvastID& rod,
                             int32_t limit, KyVector<CKyPoint>* cells) {
    return RunAsOneChange(map, [&] {
        const CNorRod* object = GetRod(map, rod);
        if (!object) return false;
        return ConvertTerrain(map, terrain, object->GetPosition(), limit, cells);
    });
}

bool ConvertRodCell(INorvastObjectMap* map, const LTerrainCategory& terrain, const CNorvastID& rod,
                    KyVector<CKyPoint>* cells) {
    return RunAsOneChange(map, [&] {
        const CNorRod* object = GetRod(map, rod);
        if (!object) return false;
        const KyVector<CKyPoint> cell{object->GetPosition()};
        MapPointSet changed;
        if (!VisitorMapTerrain(terrain, cell, &changed, map, kVisitorApply)) return false;
        if (cells) cells->push_back(cell.front());
        return true;
    });
}

void ListFortificationCells(const INorvastObjectMap* map, const CNorvastID& fortification,
                            KyVector<CKyPoint>* cells) {
    const CFortification* object = cells ? GetFortification(map, fortification) : nullptr;
    if (!object) return;
    const CKyPoint& at = object->GetPosition();
    const CKyPoint& size = object->GetSize();
    for (int32_t y = at.y; y < at.y + size.y; ++y)
        for (int32_t x = at.x; x < at.x + size.x; ++x)
            cells->push_back(CKyPoint(x, y));
}
