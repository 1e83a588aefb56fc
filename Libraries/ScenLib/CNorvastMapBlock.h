#pragma once
// Eight columns by four rows of map cells: the unit in which the map's cells are stored and
// streamed. Each cell is one 32-bit word:
//   bits 0-2    terrain: the value of an LTerrainCategory constant
//   bits 3-5    ground: the value of an LGroundCategory constant (7 in a cell never set)
//   bits 6-18   zero (bits 6-12 read as the cell code)
//   bits 19-25  tile index: the variation index of the tile images (0 for a changed cell)
//   bits 26-31  tile variation: which image of (tile index, terrain, ground) the map view shows
// The block's identifier is the position identifier of its top-left cell, so the block of a cell
// is found from the cell alone.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyMap.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <array>
#include <cstdint>

class CScenarioVisitor;

// The fields of a cell word.
namespace mapcell {
inline constexpr uint32_t kTerrainMask = 0x7u;
inline constexpr int kGroundShift = 3;
inline constexpr uint32_t kGroundMask = 0x7u << kGroundShift;
// Terrain and ground together.
inline constexpr uint32_t kKindMask = 0x3Fu;
inline constexpr int kCodeShift = 6;
inline constexpr uint32_t kCodeBits = 0x7Fu;
// Bits 6-18, zero in every cell that was read or changed.
inline constexpr uint32_t kZeroMask = 0x7FFC0u;
inline constexpr int kTileIndexShift = 19;
inline constexpr uint32_t kTileIndexBits = 0x7Fu;
inline constexpr int kVariationShift = 26;
inline constexpr uint32_t kVariationBits = 0x3Fu;
// The largest value three bits hold: terrain and ground values above it cannot be stored.
inline constexpr int32_t kMaxKindValue = 7;
// What a block that was never set holds: terrain 0 and ground 7.
inline constexpr uint32_t kNewCell = 7u << kGroundShift;

constexpr uint32_t Terrain(uint32_t cell) {
    return cell & kTerrainMask;
}
constexpr uint32_t Ground(uint32_t cell) {
    return (cell & kGroundMask) >> kGroundShift;
}
constexpr uint32_t TileIndex(uint32_t cell) {
    return (cell >> kTileIndexShift) & kTileIndexBits;
}
constexpr uint32_t Variation(uint32_t cell) {
    return (cell >> kVariationShift) & kVariationBits;
}
constexpr uint32_t Make(uint32_t terrain, uint32_t ground) {
    return (terrain & kTerrainMask) | ((ground << kGroundShift) & kGroundMask);
}
// A loaded terrain or ground constant whose value three bits hold.
template <class L>
bool CanHold(const L& constant) {
    return constant.IsResolved() && constant.GetValue() >= 0 && constant.GetValue() <= kMaxKindValue;
}
} // namespace mapcell

class CNorvastMapBlock : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeMapBlock;
    static constexpr int32_t kWidth = 8;
    static constexpr int32_t kHeight = 4;
    static constexpr int32_t kCellCount = kWidth * kHeight;
    // "BLOCKDATA": the cell words, little-endian, row by row.
    static constexpr int32_t kDataSize = kCellCount * 4;
    using Cells = std::array<uint32_t, kCellCount>;

    // Every cell is new (terrain 0, ground 7); the origin is the identifier's position.
    explicit CNorvastMapBlock(const CNorvastID& id);
    // The cells of a scenario built in code, as they are.
    CNorvastMapBlock(const CNorvastID& id, const Cells& cells);
    ~CNorvastMapBlock() override;

    // The identifier of the block that holds `cell` in scenario `number`: the position identifier
    // of the cell with its low three bits of x and two of y cleared.
    static CNorvastID BlockIdOf(int number, const CKyPoint& cell);

    const CKyPoint& GetOrigin() const { return m_origin; }
    bool Contains(const CKyPoint& cell) const;
    const Cells& GetCells() const { return m_cells; }
    // The word of a cell of the block; false outside it.
    bool GetCellWord(uint32_t& word, const CKyPoint& cell) const;

    // The constant of the cell's terrain or ground value in its table (unresolved when the value
    // has no row); false outside the block.
    bool GetTerrain(LTerrainCategory& terrain, const CKyPoint& cell) const;
    bool GetGround(LGroundCategory& ground, const CKyPoint& cell) const;
    // Bits 6-12; 0 on mountain ground. False outside the block.
    bool GetCellCode(int32_t& code, const CKyPoint& cell) const;
    // Bits 19-25 and 26-31; 0 on mountain ground. False outside the block and on plain and water
    // ground, which have no tile images of their own.
    bool GetTileIndex(int32_t& index, const CKyPoint& cell) const;
    bool GetTileVariation(int32_t& variation, const CKyPoint& cell) const;

    // The cell takes the terrain, keeps its ground (water becomes plain under any terrain but L_NE)
    // and loses every other bit. False outside the block and for a constant that cannot be stored.
    bool SetTerrain(const CScenarioVisitor& visitor, const LTerrainCategory& terrain, const CKyPoint& cell);
    // The cell takes the ground, keeps its terrain (L_NE under water) and loses every other bit.
    bool SetGround(const CScenarioVisitor& visitor, const LGroundCategory& ground, const CKyPoint& cell);
    // Recomputes the image bits of a changed cell: plain, water and mountain ground keep only
    // terrain and ground; any other ground gets tile index 0 and, when `redraw` is set or the index
    // changed, a tile variation drawn with RandomModulo from the number of its images.
    bool UpdateCell(const CScenarioVisitor& visitor, const CKyPoint& cell, bool redraw);

    // Adds the block's cells of plain ground to `total` and to the count of their terrain: L_HU,
    // L_DW, L_HE and L_UN each for itself, any other value (or one without a row) for L_NE.
    void CountPlainCells(KyMap<LTerrainCategory, int32_t>& counts, int32_t& total) const;

    // Stream "SMapBlck.dbf", one record: "BLOCKID" and "BLOCKDATA".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;

private:
    // The index of a cell of the block, or -1.
    int32_t IndexOf(const CKyPoint& cell) const;
    // Checks the words read and clears what a read cell must not hold.
    void CheckReadCells();

    CKyPoint m_origin;
    Cells m_cells;
};
