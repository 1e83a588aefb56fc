/*
 * Keeps one player's fog as a packed bit map and moves it between memory and a stream. Reads and
 * writes of single cells share one byte and bit calculation, and changes go through SetFog, which
 * can also collect the cells a view has to redraw. Streaming settles the side first, because the
 * side fixes both the number of rows and the length of each. The free functions at the end go from
 * a player to its fog through the object map.
 */
#include "ScenLib/CNorvastMapFog.h"

#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <utility>

namespace {

// Room for any row a stream can hold, so that a wrong length is reported as such.
constexpr int32_t kRowReadCapacity = 256;

// A fog that was never streamed has side 0; any other side is a map side.
bool IsValidFogSide(int32_t side) {
    return side == 0 || CNorvastMap::IsValidSide(side);
}

} // namespace

CNorvastMapFog::CNorvastMapFog(const CNorvastID& id) : INorScenarioObject(id) {}

CNorvastMapFog::CNorvastMapFog(const CNorvastID& id, int32_t side, bool fogged) : INorScenarioObject(id) {
    if (!CNorvastMap::IsValidSide(side)) return;
    m_side = side;
    // Eight cells share a byte, so a side of 48 takes 48 * 6 = 288 bytes.
    m_bits.assign(static_cast<size_t>(side) * static_cast<size_t>(side / 8), fogged ? 0xFF : 0x00);
}

CNorvastMapFog::~CNorvastMapFog() = default;

bool CNorvastMapFog::IsInside(const CKyPoint& cell) const {
    return cell.x >= 0 && cell.x < m_side && cell.y >= 0 && cell.y < m_side;
}

bool CNorvastMapFog::GetFog(bool& fogged, const CKyPoint& cell) const {
    if (!IsInside(cell)) return false;
    // With side 48 a row has 6 bytes, so cell (13, 2) is in byte 2 * 6 + 1 = 13, at bit 13 % 8 =
    // 5.
    const size_t byte =
        static_cast<size_t>(cell.y) * static_cast<size_t>(RowBytes()) + static_cast<size_t>(cell.x / 8);
    fogged = (m_bits[byte] >> (cell.x % 8)) & 1;
    return true;
}

// Does no range check: the caller must have made sure that the cell is inside, or the index runs
// past the bit map.
void CNorvastMapFog::SetBit(const CKyPoint& cell, bool value) {
    uint8_t& byte = m_bits[static_cast<size_t>(cell.y) * static_cast<size_t>(RowBytes()) +
                           static_cast<size_t>(cell.x / 8)];
    const uint8_t mask = static_cast<uint8_t>(1u << (cell.x % 8));
    byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

bool CNorvastMapFog::SetFog(bool value, const CKyRect& rect, FogChangeSet* changes) {
    // Refused before any bit is touched, so a rectangle partly outside changes nothing. An empty
    // or reversed one within these limits passes, and the loops below then do no work.
    if (rect.x1 < 0 || rect.y1 < 0 || rect.y2 > m_side || rect.x2 > m_side) return false;
    if (rect == CKyRect(0, 0, m_side, m_side)) {
        for (uint8_t& byte : m_bits)
            byte = value ? 0xFF : 0x00;
    } else {
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            for (int32_t x = rect.x1; x < rect.x2; ++x) {
                const CKyPoint cell(x, y);
                bool present = false;
                GetFog(present, cell);
                // Cells that already hold the value are skipped, which keeps them out of the list
                // as changes of their own.
                if (present == value) continue;
                SetBit(cell, value);
                if (changes) changes->insert(FogChange{x, y, value});
            }
        }
    }
    if (!changes) return true;
    // The edges of the changed cells' neighbours change with them. Neighbours outside the map are
    // left out: the map view draws no cell there.
    const FogChangeSet copy = *changes;
    // Walks the copy because the loop inserts into the list itself; going over the growing list
    // could spread from neighbour to neighbour. Entries the caller left in the list from earlier
    // calls get their neighbours too.
    for (const FogChange& change : copy) {
        for (const CKyPoint& offset : kMapNeighbours) {
            const CKyPoint next(change.x + offset.x, change.y + offset.y);
            bool fogged = false;
            if (!GetFog(fogged, next)) continue;
            changes->insert(FogChange{next.x, next.y, fogged});
        }
    }
    return true;
}

bool CNorvastMapFog::SetFogCell(bool value, const CKyPoint& cell, FogChangeSet* changes) {
    return SetFog(value, CKyRect(cell.x, cell.y, cell.x + 1, cell.y + 1), changes);
}

void CNorvastMapFog::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    // A local copy, so a rejected side leaves the fog's own side in step with its bits.
    int32_t side = m_side;
    StreamListCount(env, kCountFog, m_id, &side);
    // The bit map is made from the side before any row comes: only a side of the map may make it.
    if (!IsValidFogSide(side)) ThrowScenarioFormatted("NorvastMap: Invalid map side '%d'", side);

    CStreamKeys keys;
    keys.AddId("FOG_ID", m_id);
    StreamOpener opener(env, scenstream::kFog, keys);
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    const bool reading = s.IsReading();
    const int32_t rowBytes = side / 8;
    // Rows read go to a bit map of their own: a fog that fails keeps what it held.
    KyVector<uint8_t> read;
    if (reading) read.assign(static_cast<size_t>(side) * static_cast<size_t>(rowBytes), 0);
    for (int32_t y = 0; y < side; ++y) {
        s.BegRecord();
        // When reading, the record's own row number replaces this one and decides where the bytes
        // go. Rows may therefore come in any order, a repeated row overwrites the earlier one, and
        // a row that never comes stays open.
        uint8_t row = static_cast<uint8_t>(y);
        s.StreamByte("POS_Y", &row);
        // Must come before the offset is used: with side 48, row 50 would start at byte 300 of
        // 288.
        if (row >= side) ThrowScenarioFormatted("FOGMAP: Invalid row '%d'", row);
        uint8_t data[kRowReadCapacity] = {};
        int32_t length = rowBytes;
        const size_t at = static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
        if (!reading) std::copy(m_bits.begin() + at, m_bits.begin() + at + rowBytes, data);
        s.StreamBinary("FOG", data, &length, kRowReadCapacity);
        // Checked before the copy, so a short or long row never enters the new bit map.
        if (length != rowBytes) ThrowScenarioError("CNorvastMapFog::StreamCells");
        if (reading) std::copy(data, data + rowBytes, read.begin() + at);
        s.EndRecord();
    }
    // Side and bits are replaced together, only after every row has passed its checks.
    if (reading) {
        m_side = side;
        m_bits = std::move(read);
    }
    opener.Close();
}

void CNorvastMapFog::FillSchemaSample() {
    // The side has to be set first, since RowBytes() on the next line is computed from it.
    m_side = CNorvastMap::kMinSide;
    m_bits.assign(static_cast<size_t>(m_side * RowBytes()), 0);
}

CNorvastMapFog* GetPlayerFog(const INorvastObjectMap* map, const CNorvastID& player) {
    const CNorPlayer* owner = GetPlayer(map, player);
    if (!owner || owner->GetFogId().IsEmpty()) return nullptr;
    return ScenarioObjectCast<CNorvastMapFog>(map->FindObject(owner->GetFogId()));
}

CNorvastMapFog* GetPlayerFogForChange(INorvastObjectMap* map, const CNorvastID& player) {
    // This look-up proves that the player exists and that its id leads to a fog, which the
    // unchecked dereference and static_cast below rely on.
    if (!GetPlayerFog(map, player)) return nullptr;
    return static_cast<CNorvastMapFog*>(map->FindObjectForChange(GetPlayer(map, player)->GetFogId()));
}

bool GetFogAt(const INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& cell) {
    const CNorvastMapFog* fog = GetPlayerFog(map, player);
    bool fogged = true;
    // The order matters: a missing fog ends the test before it is dereferenced, and GetFog has
    // filled `fogged` by the time it is read.
    return !fog || !fog->GetFog(fogged, cell) || fogged;
}
