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
      m_grid(GetNorvastMap(map)), m_side(m_grid ? m_grid->GetSide() : 0), m_cells(&m_alloc),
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
    if (m_crystals.empty())
        m_crystals.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), kCrystalUnknown);
    ECrystal& known = m_crystals[static_cast<size_t>(cell.y) * m_side + cell.x];
    if (known == kCrystalUnknown) known = FindCrystal(cell);
    return known;
}

const CTerrainSpread::BlockSlot& CTerrainSpread::BlockOf(const CKyPoint& cell) const {
    // Cells inside the map: the divisions by the block's size are shifts.
    constexpr uint32_t kWidth = CNorvastMapBlock::kWidth;
    constexpr uint32_t kHeight = CNorvastMapBlock::kHeight;
    const uint32_t x = static_cast<uint32_t>(cell.x);
    const uint32_t y = static_cast<uint32_t>(cell.y);
    const uint32_t across = static_cast<uint32_t>(m_side) / kWidth;
    if (m_blocks.empty())
        m_blocks.resize(static_cast<size_t>(across) * (static_cast<uint32_t>(m_side) / kHeight));
    BlockSlot& slot = m_blocks[static_cast<size_t>(y / kHeight) * across + x / kWidth];
    if (!slot.known) {
        slot.block = m_grid->FindBlock(cell, m_map);
        const CKyPoint origin(static_cast<int32_t>(x - x % kWidth), static_cast<int32_t>(y - y % kHeight));
        slot.words =
            slot.block && slot.block->GetOrigin() == origin ? slot.block->GetCells().data() : nullptr;
        slot.known = true;
    }
    return slot;
}

uint8_t CTerrainSpread::KindAt(const CKyPoint& cell) const {
    const BlockSlot& slot = BlockOf(cell);
    if (slot.words) {
        const uint32_t x = static_cast<uint32_t>(cell.x);
        const uint32_t y = static_cast<uint32_t>(cell.y);
        const uint32_t word = slot.words[(y % CNorvastMapBlock::kHeight) * CNorvastMapBlock::kWidth +
                                         x % CNorvastMapBlock::kWidth];
        const uint8_t kind = m_kinds[word & mapcell::kKindMask];
        if (kind != kKindUnknown) return kind;
    }
    return slot.block ? KindOf(*slot.block, cell) : 0;
}

uint8_t CTerrainSpread::KindOf(const CNorvastMapBlock& block, const CKyPoint& cell) const {
    uint32_t word = 0;
    if (!block.GetCellWord(word, cell)) return kKindKnown;
    uint8_t& kind = m_kinds[word & mapcell::kKindMask];
    if (kind == kKindUnknown) {
        // The block's own reading of the cell: the constants of values without a row compare as
        // the tables say.
        LGroundCategory ground;
        LTerrainCategory terrain;
        kind = kKindKnown;
        if (block.GetGround(ground, cell) && !(ground == LGroundCategory::L_MOUNTAIN) &&
            !(ground == LGroundCategory::L_WATER))
            kind |= kKindOpenGround;
        if (block.GetTerrain(terrain, cell) && terrain != m_terrain) kind |= kKindConvertible;
    }
    return kind;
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

bool CTerrainSpread::IsOpenFortification(const CNorvastID& fortification) const {
    // A fortification covers whole rows of cells, which the plan lists one after another.
    if (fortification != m_lastFortification) {
        const CFortification* object = GetFortification(m_map, fortification);
        m_lastFortification = fortification;
        m_lastFortificationOpen = IsNeutralPlayer(object ? object->GetOwner() : CNorvastID(), m_map);
    }
    return m_lastFortificationOpen;
}

bool CTerrainSpread::IsOpenLandmark(const CNorvastID& landmarkId) const {
    if (landmarkId != m_lastLandmark) {
        const CNorLandmark* landmark = GetLandmark(m_map, landmarkId);
        const TLandmark* type = landmark ? FindLandmarkType(landmark->GetLandmarkType()) : nullptr;
        m_lastLandmark = landmarkId;
        m_lastLandmarkOpen = !(type && type->IsMountain());
    }
    return m_lastLandmarkOpen;
}

void CTerrainSpread::NoteElement(const CNorvastPlan::Entry& entry, CNorvastPlan::EIndex index) const {
    // What ObjectAt finds: an element is looked for in the index of its type (the point index for a
    // type of neither), and only where the cell's occupancy bit of that index is set.
    const int type = entry.element.GetType();
    const bool inArea = CNorvastPlan::GetIndexOfType(type) == CNorvastPlan::kAreaIndex;
    if (inArea != (index == CNorvastPlan::kAreaIndex)) return;
    const CKyPoint cell(entry.GetX(), entry.GetY());
    if (!(OccupancyOf(cell) & (inArea ? 2u : 1u))) return;
    if (type == kIdTypeCrystal) {
        // A crystal beyond the map can still guard the cells beside it.
        for (int32_t y = std::max(cell.y - 1, 0); y <= std::min(cell.y + 1, m_side - 1); ++y)
            for (int32_t x = std::max(cell.x - 1, 0); x <= std::min(cell.x + 1, m_side - 1); ++x)
                m_cells[static_cast<size_t>(y) * m_side + x] |= kCellNearCrystal;
    }
    if (cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return;
    uint8_t& state = m_cells[static_cast<size_t>(cell.y) * m_side + cell.x];
    auto first = [&state](uint8_t seen) {
        const bool isFirst = !(state & seen);
        state |= seen;
        return isFirst;
    };
    bool blocks = false;
    if (type == kIdTypeCrystal)
        blocks = true;
    else if (type == kIdTypeRod)
        blocks = first(kCellRodSeen) && entry.element != m_source;
    else if (type == kIdTypeFortification)
        blocks =
            first(kCellFortificationSeen) && entry.element != m_source && !IsOpenFortification(entry.element);
    else if (type == kIdTypeLandmark)
        blocks = first(kCellLandmarkSeen) && !IsOpenLandmark(entry.element);
    if (blocks) state |= kCellBlocked;
}

void CTerrainSpread::Prepare() const {
    m_blocks.clear();
    m_crystals.clear();
    m_rows[0].clear();
    m_rows[1].clear();
    std::fill(std::begin(m_kinds), std::end(m_kinds), kKindUnknown);
    m_lastFortification = CNorvastID();
    m_lastLandmark = CNorvastID();
    m_cells.assign(static_cast<size_t>(m_side) * static_cast<size_t>(m_side), 0);
    // Elements cover few cells: one pass over the plan's entries costs less than asking it per cell.
    for (const CNorvastPlan::EIndex index : {CNorvastPlan::kAreaIndex, CNorvastPlan::kPointIndex})
        for (const CNorvastPlan::Entry& entry : m_plan->GetEntries(index))
            NoteElement(entry, index);
    m_prepared = true;
}

bool CTerrainSpread::IsGuarded(const CKyPoint& cell) const {
    // Only the first crystal beside the cell counts.
    for (const CKyPoint& step : kTerrainSpreadRing) {
        const ECrystal crystal = CrystalAt(cell + step);
        if (crystal != kNoCrystal) return crystal == kCrystalGuarding;
    }
    return false;
}

uint8_t CTerrainSpread::EnterableKind(const CKyPoint& cell) const {
    const uint8_t state = m_cells[static_cast<size_t>(cell.y) * m_side + cell.x];
    if (state & kCellBlocked) return 0;
    const uint8_t kind = KindAt(cell);
    if (!(kind & kKindOpenGround) || ((state & kCellNearCrystal) && IsGuarded(cell))) return 0;
    return kind;
}

bool CTerrainSpread::IsEligible(const CKyPoint& cell) const {
    if (!m_grid || !m_plan || cell.x < 0 || cell.y < 0 || cell.x >= m_side || cell.y >= m_side) return false;
    if (!m_prepared) Prepare();
    return EnterableKind(cell) != 0;
}

namespace {

// The hole left at the root of a binary min-heap of `size` entries moves down to the smaller child,
// the right one on equal keys (which cells of a cut ring are taken depends on it), while both
// children exist; answers where it stops. Every key on the frontier is the root's or one more, so
// an entry's parity bit against the root's (kParity) tells the two apart: the left child is the
// smaller only when it holds the root's key and the right one does not. Equal keys are common, so
// the choice is made without a branch.
template <uint32_t kParity>
uint32_t TerrainSpreadLeftSmaller(uint32_t left, uint32_t right) {
    return kParity ? left & ~right & 1u : ~left & right & 1u;
}

template <uint32_t kParity>
size_t TerrainSpreadDescend(uint32_t* heap, size_t size) {
    size_t hole = 0;
    // Two levels a step while the hole has four grandchildren: their loads and both possible second
    // choices do not wait for the first choice.
    while (4 * hole + 6 < size) {
        const size_t left = 2 * hole + 1;
        const uint32_t* grand = heap + 2 * left + 1;
        const uint32_t first = TerrainSpreadLeftSmaller<kParity>(heap[left], heap[left + 1]);
        const uint32_t underLeft = TerrainSpreadLeftSmaller<kParity>(grand[0], grand[1]);
        const uint32_t underRight = TerrainSpreadLeftSmaller<kParity>(grand[2], grand[3]);
        const uint32_t second = (first & underLeft) | (~first & underRight & 1u);
        const size_t child = left + 1 - first;
        const size_t next = 2 * child + 2 - second;
        heap[hole] = heap[child];
        heap[child] = heap[next];
        hole = next;
    }
    for (size_t right = 2 * hole + 2; right < size; right = 2 * hole + 2) {
        const uint32_t left = heap[right - 1];
        const uint32_t taken = TerrainSpreadLeftSmaller<kParity>(left, heap[right]);
        const size_t child = right - taken;
        heap[hole] = heap[child];
        hole = child;
    }
    return hole;
}

} // namespace

CTerrainSpread::Entry CTerrainSpread::Pop(Entry* heap, size_t& count) {
    // The binary heap's pop: the root is the result, the last entry is taken out, the hole at the
    // root moves down to the bottom, and the last entry takes its place and rises above greater keys.
    const Entry result = heap[0];
    const size_t size = --count;
    const Entry last = heap[size];
    if (size == 0) return result;
    const Entry parity = result & 1u;
    size_t hole = parity ? TerrainSpreadDescend<1>(heap, size) : TerrainSpreadDescend<0>(heap, size);
    // A left child alone at the end.
    if (2 * hole + 1 < size) {
        heap[hole] = heap[2 * hole + 1];
        hole = 2 * hole + 1;
    }
    // Only an entry of the root's key rises, and only above entries of the next key.
    if (!((last ^ parity) & 1u)) {
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (!((heap[parent] ^ parity) & 1u)) break;
            heap[hole] = heap[parent];
            hole = parent;
        }
    }
    heap[hole] = last;
    return result;
}

void CTerrainSpread::Run(KyVector<CKyPoint>& cells) {
    cells.clear();
    // Entries hold 15-bit cells; map sides go up to 144, so a larger one is no map to spread over.
    if (!m_grid || !m_plan || m_side > kMaxEntrySide) return;
    Prepare();
    // The frontier is [0, count) of m_frontier, with room for the four entries a cell pushes.
    size_t count = 0;
    if (m_frontier.size() < 64) m_frontier.resize(64);
    Entry* heap = m_frontier.data();
    // A pushed key is one more than the key just taken and so no smaller than any key on the
    // frontier: it stays where it is appended.
    auto push = [&heap, &count](int32_t x, int32_t y, uint32_t parity) {
        heap[count++] = static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 1 | parity;
    };
    // The start's neighbours take key 2, the next ring 3 and so on. In 64 bits: a start far off the
    // map must not overflow.
    uint32_t ring = 1;
    // A start off the map is never pushed, so it needs no mark.
    if (m_start.x >= 0 && m_start.y >= 0 && m_start.x < m_side && m_start.y < m_side)
        m_cells[static_cast<size_t>(m_start.y) * m_side + m_start.x] |= kCellTaken;
    for (const CKyPoint& step : kTerrainSpreadSteps) {
        const int64_t x = int64_t{m_start.x} + step.x;
        const int64_t y = int64_t{m_start.y} + step.y;
        if (x >= 0 && y >= 0 && x < m_side && y < m_side)
            push(static_cast<int32_t>(x), static_cast<int32_t>(y), (ring + 1) & 1u);
    }
    while (count > 0) {
        const Entry entry = Pop(heap, count);
        // The root holds the ring being taken, or the next one once that is used up.
        ring += (entry ^ ring) & 1u;
        const int32_t x = static_cast<int32_t>(entry >> 16);
        const int32_t y = static_cast<int32_t>((entry >> 1) & 0x7FFFu);
        uint8_t& state = m_cells[static_cast<size_t>(y) * m_side + x];
        if (state & kCellTaken) continue;
        state |= kCellTaken;
        const CKyPoint cell(x, y);
        const uint8_t kind = EnterableKind(cell);
        if (!kind) continue;
        if (kind & kKindConvertible) {
            cells.push_back(cell);
            if (m_limit > 0 && static_cast<int64_t>(cells.size()) == m_limit) return;
        }
        if (count + 4 > m_frontier.size()) {
            m_frontier.resize(2 * m_frontier.size());
            heap = m_frontier.data();
        }
        // South, north, east, west.
        const uint32_t parity = (ring + 1) & 1u;
        if (y + 1 < m_side) push(x, y + 1, parity);
        if (y > 0) push(x, y - 1, parity);
        if (x + 1 < m_side) push(x + 1, y, parity);
        if (x > 0) push(x - 1, y, parity);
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
