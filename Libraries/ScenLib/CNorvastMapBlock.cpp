/*
 * Keeps 32 map cells as packed words and converts them to and from enumeration constants and a
 * stream record. A cell's index comes from its distance to the block's origin, and its terrain and
 * ground bits are resolved through the loaded enumeration tables, so the answers depend on the
 * global data. The setters rebuild a word from terrain and ground alone, so UpdateCell has to
 * follow them to give the cell its image. Stream carries the same words as bytes, and on reading
 * CheckReadCells must accept them before the block keeps them.
 */
#include "ScenLib/CNorvastMapBlock.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CTileVariation.h"
#include "KyBase/KyRandom.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <array>

namespace {

// Room for any block a stream can hold, so that a wrong length is reported as such.
constexpr int32_t kBlockReadCapacity = 256;

// Without a loaded table the result is a default-built constant and not an error, so callers that
// depend on the value test IsResolved.
LTerrainCategory CellTerrainOf(uint32_t value) {
    const CEnumConstantTable<LTerrainCategory>* table = LoadedEnumTable<LTerrainCategory>();
    return table ? table->Find(static_cast<int32_t>(value)) : LTerrainCategory();
}

LGroundCategory CellGroundOf(uint32_t value) {
    const CEnumConstantTable<LGroundCategory>* table = LoadedEnumTable<LGroundCategory>();
    return table ? table->Find(static_cast<int32_t>(value)) : LGroundCategory();
}

bool CellHasGround(uint32_t cell, const LGroundCategory& ground) {
    // The cell's number is compared with the loaded constant's value, not with a fixed number. An
    // unresolved constant matches no cell.
    return ground.IsResolved() && static_cast<int32_t>(mapcell::Ground(cell)) == ground.GetValue();
}

// Plain and water ground have no tile images of their own.
bool HasNoTileImage(uint32_t cell) {
    return CellHasGround(cell, LGroundCategory::L_PLAIN) || CellHasGround(cell, LGroundCategory::L_WATER);
}

int32_t TileImageCount(int32_t index, const LTerrainCategory& terrain, const LGroundCategory& ground) {
    const CGlobalData* globals = GlobalDataGet();
    const CTileVariation* tiles = globals ? globals->GetTileVariations() : nullptr;
    // The count is 0 when there is no global data or no tile table.
    return tiles ? tiles->GetQuantity(index, terrain, ground) : 0;
}

} // namespace

// The origin is set only here and in the next constructor, from the identifier, so the two cannot
// disagree.
CNorvastMapBlock::CNorvastMapBlock(const CNorvastID& id) : INorScenarioObject(id), m_origin(id.GetPoint()) {
    m_cells.fill(mapcell::kNewCell);
}

// The words are not checked here; CheckReadCells runs only on a read, so the caller must pass
// valid terrain and ground pairs.
CNorvastMapBlock::CNorvastMapBlock(const CNorvastID& id, const Cells& cells)
    : INorScenarioObject(id), m_origin(id.GetPoint()), m_cells(cells) {}

CNorvastMapBlock::~CNorvastMapBlock() = default;

CNorvastID CNorvastMapBlock::BlockIdOf(int number, const CKyPoint& cell) {
    // The masks round down to multiples of 8 and 4, which are kWidth and kHeight and must change
    // with them. Cell (13, 6) gives (8, 4), as does any cell with x 8..15 and y 4..7.
    return CNorvastID::FromPoint(number, kType, CKyPoint(cell.x & ~7, cell.y & ~3));
}

int32_t CNorvastMapBlock::IndexOf(const CKyPoint& cell) const {
    // In the block at (8, 4), cell (13, 6) has dx 5 and dy 2, so its index is 2 * 8 + 5 = 21. The
    // range test matters because a dx of 8 would otherwise land in the next row.
    const int32_t dx = cell.x - m_origin.x;
    const int32_t dy = cell.y - m_origin.y;
    if (dx < 0 || dx >= kWidth || dy < 0 || dy >= kHeight) return -1;
    return dy * kWidth + dx;
}

bool CNorvastMapBlock::Contains(const CKyPoint& cell) const {
    return IndexOf(cell) >= 0;
}

bool CNorvastMapBlock::GetCellWord(uint32_t& word, const CKyPoint& cell) const {
    const int32_t index = IndexOf(cell);
    if (index < 0) return false;
    word = m_cells[static_cast<size_t>(index)];
    return true;
}

bool CNorvastMapBlock::GetTerrain(LTerrainCategory& terrain, const CKyPoint& cell) const {
    uint32_t word = 0;
    if (!GetCellWord(word, cell)) return false;
    // A value without a row gives an unresolved constant and still answers true; false means only
    // that the cell lies outside.
    terrain = CellTerrainOf(mapcell::Terrain(word));
    return true;
}

bool CNorvastMapBlock::GetGround(LGroundCategory& ground, const CKyPoint& cell) const {
    uint32_t word = 0;
    if (!GetCellWord(word, cell)) return false;
    ground = CellGroundOf(mapcell::Ground(word));
    return true;
}

bool CNorvastMapBlock::GetCellCode(int32_t& code, const CKyPoint& cell) const {
    uint32_t word = 0;
    if (!GetCellWord(word, cell)) return false;
    // Reading, the setters and UpdateCell all clear these bits, so a code other than 0 can come
    // only from words given to the constructor.
    code = CellHasGround(word, LGroundCategory::L_MOUNTAIN)
               ? 0
               : static_cast<int32_t>((word >> mapcell::kCodeShift) & mapcell::kCodeBits);
    return true;
}

bool CNorvastMapBlock::GetTileIndex(int32_t& index, const CKyPoint& cell) const {
    uint32_t word = 0;
    // `index` is left alone when the answer is false, so callers must not use it then.
    if (!GetCellWord(word, cell) || HasNoTileImage(word)) return false;
    index =
        CellHasGround(word, LGroundCategory::L_MOUNTAIN) ? 0 : static_cast<int32_t>(mapcell::TileIndex(word));
    return true;
}

bool CNorvastMapBlock::GetTileVariation(int32_t& variation, const CKyPoint& cell) const {
    uint32_t word = 0;
    if (!GetCellWord(word, cell) || HasNoTileImage(word)) return false;
    variation =
        CellHasGround(word, LGroundCategory::L_MOUNTAIN) ? 0 : static_cast<int32_t>(mapcell::Variation(word));
    return true;
}

bool CNorvastMapBlock::SetTerrain(const CScenarioVisitor&, const LTerrainCategory& terrain,
                                  const CKyPoint& cell) {
    const int32_t index = IndexOf(cell);
    if (index < 0 || !mapcell::CanHold(terrain)) return false;
    uint32_t& word = m_cells[static_cast<size_t>(index)];
    uint32_t ground = mapcell::Ground(word);
    // The terrain being set wins over the water: a water cell that is given L_HU becomes plain,
    // since CheckReadCells accepts water only with L_NE.
    if (!(terrain == LTerrainCategory::L_NE) && CellHasGround(word, LGroundCategory::L_WATER) &&
        mapcell::CanHold(LGroundCategory::L_PLAIN))
        ground = static_cast<uint32_t>(LGroundCategory::L_PLAIN.GetValue());
    // Make drops bits 6-31, so the old tile index and variation are gone until UpdateCell runs.
    word = mapcell::Make(static_cast<uint32_t>(terrain.GetValue()), ground);
    return true;
}

bool CNorvastMapBlock::SetGround(const CScenarioVisitor&, const LGroundCategory& ground,
                                 const CKyPoint& cell) {
    const int32_t index = IndexOf(cell);
    if (index < 0 || !mapcell::CanHold(ground)) return false;
    uint32_t& word = m_cells[static_cast<size_t>(index)];
    uint32_t terrain = mapcell::Terrain(word);
    // Here the ground wins: a cell of L_HU that is turned to water falls back to L_NE, which keeps
    // the same pair rule as SetTerrain.
    if (ground == LGroundCategory::L_WATER && mapcell::CanHold(LTerrainCategory::L_NE))
        terrain = static_cast<uint32_t>(LTerrainCategory::L_NE.GetValue());
    word = mapcell::Make(terrain, static_cast<uint32_t>(ground.GetValue()));
    return true;
}

bool CNorvastMapBlock::UpdateCell(const CScenarioVisitor&, const CKyPoint& cell, bool redraw) {
    const int32_t index = IndexOf(cell);
    if (index < 0) return false;
    uint32_t& word = m_cells[static_cast<size_t>(index)];
    // These grounds return before the random draw, and the mask also removes image bits left over
    // from an earlier ground.
    if (HasNoTileImage(word) || CellHasGround(word, LGroundCategory::L_MOUNTAIN)) {
        word &= mapcell::kKindMask;
        return true;
    }
    // A changed cell always shows the forest's first tile.
    const uint32_t tileIndex = 0;
    // True only for a word that still carries another index, such as one that was read; after
    // SetTerrain or SetGround the index is already 0.
    const bool indexChanged = mapcell::TileIndex(word) != tileIndex;
    // Clears bits 6-25 and keeps terrain, ground and the old variation, which stays unless it is
    // redrawn below.
    uint32_t updated =
        (word & ~(mapcell::kZeroMask | (mapcell::kTileIndexBits << mapcell::kTileIndexShift))) |
        (tileIndex << mapcell::kTileIndexShift);
    if (redraw || indexChanged) {
        // The number of images depends on terrain and ground, so both must be in the word before
        // this call.
        const int32_t images =
            TileImageCount(static_cast<int32_t>(tileIndex), CellTerrainOf(mapcell::Terrain(word)),
                           CellGroundOf(mapcell::Ground(word)));
        // Six bits hold the variation: a table with more images than that cannot be shown whole.
        const uint32_t variation = RandomModulo(images > 0 ? static_cast<uint32_t>(images) : 0u);
        // The old bits are cleared first because the new ones are or-ed in. The mask wraps a draw
        // above 63: 65 is stored as 1.
        updated = (updated & ~(mapcell::kVariationBits << mapcell::kVariationShift)) |
                  ((variation & mapcell::kVariationBits) << mapcell::kVariationShift);
    }
    word = updated;
    return true;
}

void CNorvastMapBlock::CountPlainCells(KyMap<LTerrainCategory, int32_t>& counts, int32_t& total) const {
    // The cells are counted per terrain value first: the value is resolved once, not once a cell.
    std::array<int32_t, mapcell::kTerrainMask + 1> perValue{};
    // Terrain() yields at most 7 and the array has 8 places, so the index is always in range.
    for (uint32_t word : m_cells)
        if (CellHasGround(word, LGroundCategory::L_PLAIN)) ++perValue[mapcell::Terrain(word)];
    for (uint32_t value = 0; value < perValue.size(); ++value) {
        // Skipping empty values keeps terrains without plain cells out of `counts`.
        if (perValue[value] == 0) continue;
        // Cells hold the values of the data's terrain table; the constant decides, not the number.
        const LTerrainCategory terrain = CellTerrainOf(value);
        const bool race =
            terrain.IsResolved() && (terrain == LTerrainCategory::L_HU || terrain == LTerrainCategory::L_DW ||
                                     terrain == LTerrainCategory::L_HE || terrain == LTerrainCategory::L_UN);
        // Several values can fold into L_NE, hence the addition: 5 cells of L_NE and 3 of a value
        // without a row add 8 there. Earlier blocks' counts are kept too, so the caller empties
        // the map before the first block.
        counts[race ? terrain : LTerrainCategory::L_NE] += perValue[value];
        total += perValue[value];
    }
}

// Works on m_cells in place and clears bits as it goes, so a throw can leave some words already
// altered; Stream keeps a copy to put back.
void CNorvastMapBlock::CheckReadCells() {
    const CEnumConstantTable<LTerrainCategory>* terrains = LoadedEnumTable<LTerrainCategory>();
    const CEnumConstantTable<LGroundCategory>* grounds = LoadedEnumTable<LGroundCategory>();
    // A cell's checks depend only on its kind (terrain and ground), and a block holds few kinds:
    // each kind is checked where it is first met, the cells after it answer from the bits below.
    static_assert(mapcell::kKindMask < 64);
    uint64_t checked = 0;
    uint64_t mountains = 0;
    for (uint32_t& word : m_cells) {
        const uint32_t kind = word & mapcell::kKindMask;
        // The kind is the bit number: terrain 2 with ground 1 is 2 + 8 = 10, so bit 10 tells
        // whether that pair has passed.
        if (!((checked >> kind) & 1)) {
            const LTerrainCategory terrain =
                terrains ? terrains->Find(static_cast<int32_t>(mapcell::Terrain(word))) : LTerrainCategory();
            // A table that is not loaded ends here as well, so blocks can be read only after the
            // enumerations.
            if (!terrain.IsResolved())
                ThrowScenarioFormatted("NorvastMap: Invalid terrain block '%d:%d'", m_origin.x, m_origin.y);
            const LGroundCategory ground =
                grounds ? grounds->Find(static_cast<int32_t>(mapcell::Ground(word))) : LGroundCategory();
            if (!ground.IsResolved())
                ThrowScenarioFormatted("NorvastMap: Invalid ground block '%d:%d'", m_origin.x, m_origin.y);
            if (ground == LGroundCategory::L_WATER && !(terrain == LTerrainCategory::L_NE))
                ThrowScenarioFormatted("NorvastMap: Invalid ground & terrain combination block '%d:%d'",
                                       m_origin.x, m_origin.y);
            // Reached only after the three checks, so a set bit means the kind is valid.
            checked |= uint64_t{1} << kind;
            if (ground == LGroundCategory::L_MOUNTAIN) mountains |= uint64_t{1} << kind;
        }
        // Mountain words lose their image bits, in line with the 0 that the getters report and
        // with UpdateCell.
        if ((mountains >> kind) & 1) word &= mapcell::kKindMask;
        // Bits 19-31 are kept for the other grounds, so the images stored in the stream survive
        // loading.
        word &= ~mapcell::kZeroMask;
    }
}

void CNorvastMapBlock::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kMapBlock, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;

    s.BegRecord();
    // The stream gets a copy, so a read cannot overwrite the identifier that m_origin was taken
    // from.
    CNorvastID blockId = m_id;
    s.StreamId("BLOCKID", &blockId);
    // The map keys the block by its identifier, and its origin comes from it.
    if (blockId != m_id) {
        char text[CNorvastID::kTextSize];
        ThrowInvalidValue("BLOCKID", blockId.ToString(text));
    }
    uint8_t data[kBlockReadCapacity] = {};
    int32_t length = kDataSize;
    if (s.IsWriting()) {
        // The byte order is fixed whatever the machine: cell 3 takes bytes 12-15, lowest byte
        // first.
        for (size_t i = 0; i < m_cells.size(); ++i)
            ky::PutLe32(data + 4 * i, m_cells[i]);
    }
    s.StreamBinary("BLOCKDATA", data, &length, kBlockReadCapacity);
    // The length must be 32 * 4 = 128 bytes. The check comes before the decoding, so a short block
    // is refused and not filled up with the buffer's zeros.
    if (length != kDataSize) ThrowScenarioError("CNorvastMapBlock::Stream");
    s.EndRecord();
    if (s.IsReading()) {
        Cells read;
        for (size_t i = 0; i < read.size(); ++i)
            read[i] = ky::GetLe32(data + 4 * i);
        // A block that fails keeps what it held.
        const Cells kept = m_cells;
        // CheckReadCells looks at m_cells, so the new words have to be in place before they are
        // checked.
        m_cells = read;
        try {
            CheckReadCells();
        } catch (...) {
            // The old words go back first, then the same exception continues to the caller.
            m_cells = kept;
            throw;
        }
    }
    opener.Close();
}
