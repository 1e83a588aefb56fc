#pragma once
// The map of a scenario: a square of 48, 72, 96, 120 or 144 cells a side whose cells live in the
// map blocks (CNorvastMapBlock) of the object map. The map object holds the side and answers for
// the cells: the rules, the path search, the server, the computer players and the map view read
// them through it, and the map visitors change ground and terrain through it.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyMap.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/MapCellSet.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class CNorvastMapBlock;
class CScenarioVisitor;

class CNorvastMap : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeMap;
    static constexpr int32_t kMinSide = 48;
    static constexpr int32_t kMaxSide = 144;
    static constexpr int32_t kSideStep = 24;

    // Side 0 until it is read.
    explicit CNorvastMap(const CNorvastID& id);
    // A map of a scenario built in code.
    CNorvastMap(const CNorvastID& id, int32_t side);
    ~CNorvastMap() override;

    // 48, 72, 96, 120 and 144.
    static bool IsValidSide(int32_t side);

    int32_t GetSide() const { return m_side; }
    // 0 <= x < side and 0 <= y < side.
    bool IsInside(const CKyPoint& cell) const;
    // side / 8 blocks across, side / 4 down.
    int32_t GetBlockCount() const { return (m_side / 8) * (m_side / 4); }

    // The block that holds the cell, for reading or for change; null outside the map and when the
    // object map lacks the block.
    const CNorvastMapBlock* FindBlock(const CKyPoint& cell, const INorvastObjectMap* map) const;
    CNorvastMapBlock* FindBlockForChange(const CKyPoint& cell, INorvastObjectMap* map) const;

    // False outside the map and when the cell's block is missing; else the block's answer.
    bool GetTerrain(LTerrainCategory& terrain, const CKyPoint& cell, const INorvastObjectMap* map) const;
    bool GetGround(LGroundCategory& ground, const CKyPoint& cell, const INorvastObjectMap* map) const;
    bool GetTileIndex(int32_t& index, const CKyPoint& cell, const INorvastObjectMap* map) const;
    bool GetTileVariation(int32_t& variation, const CKyPoint& cell, const INorvastObjectMap* map) const;

    // Sets the terrain (ground) of the listed cells inside the map, then recomputes their images in
    // row order and adds them to `changed`. Cells outside the map and cells whose block is missing
    // are left out. False, with nothing changed, for a constant that is not loaded or whose value
    // a cell cannot hold.
    bool SetTerrain(const CScenarioVisitor& visitor, const LTerrainCategory& terrain,
                    const KyVector<CKyPoint>& cells, MapPointSet& changed, INorvastObjectMap* map);
    bool SetGround(const CScenarioVisitor& visitor, const LGroundCategory& ground,
                   const KyVector<CKyPoint>& cells, MapPointSet& changed, INorvastObjectMap* map);

    // The cells of plain ground, per terrain (L_HU, L_DW, L_HE, L_UN, everything else L_NE) and in
    // all, over the blocks in row order; missing blocks count nothing. `counts` is emptied first.
    bool CollectFromBlocks(KyMap<LTerrainCategory, int32_t>& counts, int32_t& total,
                           const INorvastObjectMap* map) const;

    // The cell is water and so is each of its eight neighbours inside the map.
    bool IsSurroundedByWater(const CKyPoint& cell, const INorvastObjectMap* map) const;

    // The side through the count stream (count type MAP); it must be one of the five sides.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    template <class L>
    bool SetCells(const CScenarioVisitor& visitor, const L& constant, const KyVector<CKyPoint>& cells,
                  MapPointSet& changed, INorvastObjectMap* map);

    int32_t m_side = 0;
};

// The eight neighbours of a cell in the order every neighbour walk of the map follows: (-1, -1),
// (0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0).
extern const CKyPoint kMapNeighbours[8];

// Category and number of the scenario identifier, type MP, counter 0.
CNorvastID GetNorvastMapId(const CNorvastID& scenarioId);
// The map of the object map, for reading or for change; null when absent or of another class.
CNorvastMap* GetNorvastMap(const INorvastObjectMap* map);
CNorvastMap* GetNorvastMapForChange(INorvastObjectMap* map);
// Through the object map's map; false without one.
bool IsSurroundedByWater(const CKyPoint& cell, const INorvastObjectMap* map);

// Inserts a map of `side` and every one of its blocks, each cell of the terrain and ground given,
// into an object map that holds none of them. False, and nothing inserted, for a side that is no
// map side, for constants a cell cannot hold (water only with L_NE) and when any is present.
bool InsertNewNorvastMap(INorvastObjectMap* map, int32_t side, const LTerrainCategory& terrain,
                         const LGroundCategory& ground);
