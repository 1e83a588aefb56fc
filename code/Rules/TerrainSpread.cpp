#include "Rules/TerrainSpread.h"
#include "GlobalData/TLandmark.h"
#include "KyBase/refcount_ptr.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/ScenIdTypes.h"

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
      m_frontier(&m_alloc) {
    m_source = ObjectAt(start, kIdTypeFortification);
    if (m_source.IsEmpty()) m_source = ObjectAt(start, kIdTypeRod);
}

CNorvastID CTerrainSpread::ObjectAt(const CKyPoint& cell, int type) const {
    return m_plan ? m_plan->GetObjectAt(cell, type) : CNorvastID();
}

bool CTerrainSpread::IsVisited(int32_t x, int32_t y) const {
    return m_visited.find(CKyPoint(x, y)) != m_visited.end();
}

bool CTerrainSpread::IsEligible(const CKyPoint& cell) const {
    if (!m_grid || !m_plan || cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return false;
    LGroundCategory ground;
    if (!m_grid->GetGround(ground, cell, m_map) || ground == LGroundCategory::L_MOUNTAIN ||
        ground == LGroundCategory::L_WATER)
        return false;
    const CNorvastID rod = ObjectAt(cell, kIdTypeRod);
    if (!rod.IsEmpty() && rod != m_source) return false;
    if (!ObjectAt(cell, kIdTypeCrystal).IsEmpty()) return false;
    // Only the first crystal beside the cell, and the first rod beside that crystal, guard it.
    for (const CKyPoint& step : kTerrainSpreadRing) {
        const CKyPoint crystal = cell + step;
        if (ObjectAt(crystal, kIdTypeCrystal).IsEmpty()) continue;
        for (const CKyPoint& around : kTerrainSpreadRing) {
            const CNorvastID guard = ObjectAt(crystal + around, kIdTypeRod);
            if (guard.IsEmpty()) continue;
            if (guard != m_source) return false;
            break;
        }
        break;
    }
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
    size_t hole = 0;
    for (;;) {
        const size_t left = 2 * hole + 1;
        const size_t right = left + 1;
        if (left >= size) break;
        // On equal keys the right child moves up: which cells of a cut ring are taken depends on it.
        size_t child = left;
        if (right < size && !(m_frontier[left].key < m_frontier[right].key)) child = right;
        m_frontier[hole] = m_frontier[child];
        hole = child;
    }
    while (hole > 0) {
        const size_t parent = (hole - 1) / 2;
        if (m_frontier[parent].key <= last.key) break;
        m_frontier[hole] = m_frontier[parent];
        hole = parent;
    }
    m_frontier[hole] = last;
    return result;
}

void CTerrainSpread::PushNeighbours(const CKyPoint& cell, uint32_t key) {
    // In 64 bits: a start far off the map must not overflow.
    for (const CKyPoint& step : kTerrainSpreadSteps) {
        const int64_t x = int64_t{cell.x} + step.x;
        const int64_t y = int64_t{cell.y} + step.y;
        if (x >= 0 && y >= 0 && x < m_side && y < m_side)
            Push(Entry{key, static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
}

void CTerrainSpread::Run(KyVector<CKyPoint>& cells) {
    cells.clear();
    m_visited.clear();
    m_frontier.clear();
    if (!m_grid || !m_plan) return;
    m_visited.insert(m_start);
    const uint32_t ring = 1;
    PushNeighbours(m_start, ring + 1);
    while (!m_frontier.empty()) {
        const Entry entry = Pop();
        const CKyPoint cell(entry.x, entry.y);
        if (!m_visited.insert(cell).second) continue;
        if (!IsEligible(cell)) continue;
        LTerrainCategory terrain;
        if (m_grid->GetTerrain(terrain, cell, m_map) && terrain != m_terrain) {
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
