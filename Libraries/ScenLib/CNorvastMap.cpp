/*
 * Finds the map block that stores a cell and passes reads and changes on to it; the map object
 * itself holds only its side. The cell getters and setters go through FindBlock, which computes
 * the block's identifier from the cell and looks it up in the object map given to the call. A
 * change runs in two passes, first the new constants and then the tile images, because the block's
 * setters wipe the image bits. The free functions at the end find the map object by an identifier
 * made from the scenario's, and build a new map with its blocks.
 */
#include "ScenLib/CNorvastMap.h"

#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <memory>

const CKyPoint kMapNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

namespace {

// The block's own setter for each kind of constant.
bool SetBlockCell(CNorvastMapBlock& block, const CScenarioVisitor& visitor, const LTerrainCategory& terrain,
                  const CKyPoint& cell) {
    return block.SetTerrain(visitor, terrain, cell);
}

bool SetBlockCell(CNorvastMapBlock& block, const CScenarioVisitor& visitor, const LGroundCategory& ground,
                  const CKyPoint& cell) {
    return block.SetGround(visitor, ground, cell);
}

} // namespace

CNorvastMap::CNorvastMap(const CNorvastID& id) : INorScenarioObject(id) {}

CNorvastMap::CNorvastMap(const CNorvastID& id, int32_t side) : INorScenarioObject(id), m_side(side) {}

CNorvastMap::~CNorvastMap() = default;

bool CNorvastMap::IsValidSide(int32_t side) {
    // The range must be tested as well as the step: a side of 24 gives -24 % 24 == 0 and is
    // refused only by the minimum. A side of 100 gives 52 % 24 = 4 and fails on the step.
    // Multiples of 24 also divide by 8 and by 4, so whole blocks cover the map.
    return side >= kMinSide && side <= kMaxSide && (side - kMinSide) % kSideStep == 0;
}

bool CNorvastMap::IsInside(const CKyPoint& cell) const {
    // A map whose side is still 0 has no cell inside, so its lookups fail until the side is read.
    return cell.x >= 0 && cell.x < m_side && cell.y >= 0 && cell.y < m_side;
}

const CNorvastMapBlock* CNorvastMap::FindBlock(const CKyPoint& cell, const INorvastObjectMap* map) const {
    if (!map || !IsInside(cell)) return nullptr;
    // An object of another class under this identifier gives null, just as a missing block does.
    return dynamic_cast<const CNorvastMapBlock*>(
        map->FindObject(CNorvastMapBlock::BlockIdOf(map->GetId().GetNumber(), cell)));
}

CNorvastMapBlock* CNorvastMap::FindBlockForChange(const CKyPoint& cell, INorvastObjectMap* map) const {
    // The read lookup does the null, range and class checks first; the static_cast below relies on
    // them.
    if (!FindBlock(cell, map)) return nullptr;
    return static_cast<CNorvastMapBlock*>(
        map->FindObjectForChange(CNorvastMapBlock::BlockIdOf(map->GetId().GetNumber(), cell)));
}

bool CNorvastMap::GetTerrain(LTerrainCategory& terrain, const CKyPoint& cell,
                             const INorvastObjectMap* map) const {
    const CNorvastMapBlock* block = FindBlock(cell, map);
    // `terrain` keeps its old value when the answer is false. True does not promise a resolved
    // constant: a stored value without a table row still answers true.
    return block && block->GetTerrain(terrain, cell);
}

bool CNorvastMap::GetGround(LGroundCategory& ground, const CKyPoint& cell,
                            const INorvastObjectMap* map) const {
    const CNorvastMapBlock* block = FindBlock(cell, map);
    return block && block->GetGround(ground, cell);
}

bool CNorvastMap::GetTileIndex(int32_t& index, const CKyPoint& cell, const INorvastObjectMap* map) const {
    const CNorvastMapBlock* block = FindBlock(cell, map);
    return block && block->GetTileIndex(index, cell);
}

bool CNorvastMap::GetTileVariation(int32_t& variation, const CKyPoint& cell,
                                   const INorvastObjectMap* map) const {
    const CNorvastMapBlock* block = FindBlock(cell, map);
    return block && block->GetTileVariation(variation, cell);
}

// One body serves both kinds of constant: the type L picks the SetBlockCell overload.
template <class L>
bool CNorvastMap::SetCells(const CScenarioVisitor& visitor, const L& constant,
                           const KyVector<CKyPoint>& cells, MapPointSet& changed, INorvastObjectMap* map) {
    // The constant is tested before the first cell is touched, so a refusal cannot leave half the
    // list changed.
    if (!mapcell::CanHold(constant) || !map) return false;
    MapCellSet entered;
    for (const CKyPoint& cell : cells) {
        CNorvastMapBlock* block = FindBlockForChange(cell, map);
        if (!block || !SetBlockCell(*block, visitor, constant, cell)) continue;
        // The flag becomes UpdateCell's `redraw`. The setter has just zeroed the tile index, so
        // UpdateCell would see no index change and, without the flag, would leave the variation at
        // 0.
        entered.insert(MapCellEntry{cell.x, cell.y, true});
    }
    for (const MapCellEntry& entry : entered) {
        const CKyPoint cell(entry.x, entry.y);
        if (CNorvastMapBlock* block = FindBlockForChange(cell, map))
            block->UpdateCell(visitor, cell, entry.flag);
    }
    // `changed` is added to and not emptied, so a caller can gather the cells of several calls.
    for (const MapCellEntry& entry : entered)
        changed.insert(CKyPoint(entry.x, entry.y));
    // Also true when no listed cell could be changed; `changed` tells what was entered.
    return true;
}

bool CNorvastMap::SetTerrain(const CScenarioVisitor& visitor, const LTerrainCategory& terrain,
                             const KyVector<CKyPoint>& cells, MapPointSet& changed, INorvastObjectMap* map) {
    return SetCells(visitor, terrain, cells, changed, map);
}

bool CNorvastMap::SetGround(const CScenarioVisitor& visitor, const LGroundCategory& ground,
                            const KyVector<CKyPoint>& cells, MapPointSet& changed, INorvastObjectMap* map) {
    return SetCells(visitor, ground, cells, changed, map);
}

bool CNorvastMap::CollectFromBlocks(KyMap<LTerrainCategory, int32_t>& counts, int32_t& total,
                                    const INorvastObjectMap* map) const {
    // Both results are reset before the null check, so a false answer leaves them empty.
    counts.clear();
    total = 0;
    if (!map) return false;
    // Each step lands on the top-left cell of a block: a side of 48 gives 6 blocks across and 12
    // down, 72 lookups.
    for (int32_t y = 0; y < m_side; y += CNorvastMapBlock::kHeight) {
        for (int32_t x = 0; x < m_side; x += CNorvastMapBlock::kWidth) {
            if (const CNorvastMapBlock* block = FindBlock(CKyPoint(x, y), map))
                block->CountPlainCells(counts, total);
        }
    }
    return true;
}

bool CNorvastMap::IsSurroundedByWater(const CKyPoint& cell, const INorvastObjectMap* map) const {
    LGroundCategory ground;
    if (!GetGround(ground, cell, map) || !ground.IsResolved() || !(ground == LGroundCategory::L_WATER))
        return false;
    for (const CKyPoint& offset : kMapNeighbours) {
        const CKyPoint next = cell + offset;
        // Cells beyond the edge do not count against the water: the corner (0, 0) depends on three
        // neighbours only.
        if (!IsInside(next)) continue;
        // A neighbour that cannot be read is no water.
        if (!GetGround(ground, next, map) || !ground.IsResolved() || !(ground == LGroundCategory::L_WATER))
            return false;
    }
    return true;
}

void CNorvastMap::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    // The side goes through a local, so an invalid one throws before it can replace m_side.
    int32_t side = m_side;
    StreamListCount(env, kCountMap, m_id, &side);
    if (!IsValidSide(side)) ThrowScenarioFormatted("NorvastMap: Invalid map side '%d'", side);
    m_side = side;
}

void CNorvastMap::FillSchemaSample() {
    // A valid side is needed here, as Stream throws on the initial 0.
    m_side = kMinSide;
}

CNorvastID GetNorvastMapId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeMap, 0);
}

CNorvastMap* GetNorvastMap(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CNorvastMap>(map->FindObject(GetNorvastMapId(map->GetId()))) : nullptr;
}

CNorvastMap* GetNorvastMapForChange(INorvastObjectMap* map) {
    // Covers a null map, an absent object and one of another class before the static_cast.
    if (!GetNorvastMap(map)) return nullptr;
    return static_cast<CNorvastMap*>(map->FindObjectForChange(GetNorvastMapId(map->GetId())));
}

bool IsSurroundedByWater(const CKyPoint& cell, const INorvastObjectMap* map) {
    const CNorvastMap* grid = GetNorvastMap(map);
    return grid && grid->IsSurroundedByWater(cell, map);
}

bool InsertNewNorvastMap(INorvastObjectMap* map, int32_t side, const LTerrainCategory& terrain,
                         const LGroundCategory& ground) {
    // CheckReadCells throws for water under another terrain, so a map built that way could not be
    // read back.
    if (!map || !CNorvastMap::IsValidSide(side) || !mapcell::CanHold(terrain) || !mapcell::CanHold(ground) ||
        (ground == LGroundCategory::L_WATER && !(terrain == LTerrainCategory::L_NE)))
        return false;
    CNorvastMapBlock::Cells cells;
    // Make leaves the image bits zero, so new cells start with tile index 0 and variation 0,
    // without a random draw.
    cells.fill(
        mapcell::Make(static_cast<uint32_t>(terrain.GetValue()), static_cast<uint32_t>(ground.GetValue())));
    const int number = map->GetId().GetNumber();
    const CNorvastID mapId = GetNorvastMapId(map->GetId());
    // The map and all block positions are looked up before the first insertion, so finding one
    // present leaves the object map as it was.
    if (map->FindObject(mapId)) return false;
    for (int32_t y = 0; y < side; y += CNorvastMapBlock::kHeight)
        for (int32_t x = 0; x < side; x += CNorvastMapBlock::kWidth)
            if (map->FindObject(CNorvastMapBlock::BlockIdOf(number, CKyPoint(x, y)))) return false;
    auto grid = std::make_unique<CNorvastMap>(mapId, side);
    if (!map->InsertObject(grid.get())) return false;
    // Ownership is given up only after the insertion succeeded; on a refusal the unique_ptr still
    // deletes the object.
    grid.release();
    for (int32_t y = 0; y < side; y += CNorvastMapBlock::kHeight) {
        for (int32_t x = 0; x < side; x += CNorvastMapBlock::kWidth) {
            auto block = std::make_unique<CNorvastMapBlock>(
                CNorvastMapBlock::BlockIdOf(number, CKyPoint(x, y)), cells);
            if (!map->InsertObject(block.get())) return false;
            block.release();
        }
    }
    return true;
}
