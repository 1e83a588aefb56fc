#include "ScenLib/CNorMountains.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CTileVariation.h"
#include "KyBase/KyRandom.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/MountainVisitors.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamLookup.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The piece sizes the program lays, largest first.
constexpr int32_t kPieceSizes[] = {5, 3, 2, 1};

// The grid of FillMountains: a blocked cell, the terrain codes of free cells, and between them the
// sizes of the pieces laid in this run.
constexpr uint8_t kMountainBlocked = 255;
constexpr uint8_t kCodeHuman = 100;
constexpr uint8_t kCodeDwarf = 101;
constexpr uint8_t kCodeHeretic = 102;
constexpr uint8_t kCodeUndead = 103;
constexpr uint8_t kCodeOther = 104;

bool IsFreeMountainCell(uint8_t code) {
    return code >= kCodeHuman && code <= kCodeOther;
}

uint8_t MountainTerrainCode(const LTerrainCategory& terrain) {
    if (!terrain.IsResolved()) return kCodeOther;
    if (terrain == LTerrainCategory::L_HU) return kCodeHuman;
    if (terrain == LTerrainCategory::L_DW) return kCodeDwarf;
    if (terrain == LTerrainCategory::L_HE) return kCodeHeretic;
    if (terrain == LTerrainCategory::L_UN) return kCodeUndead;
    return kCodeOther;
}

LRaceCategory MountainRaceOfCode(uint8_t code) {
    switch (code) {
    case kCodeHuman:
        return LRaceCategory::L_HUMAN;
    case kCodeDwarf:
        return LRaceCategory::L_DWARF;
    case kCodeHeretic:
        return LRaceCategory::L_HERETIC;
    case kCodeUndead:
        return LRaceCategory::L_UNDEAD;
    default:
        return LRaceCategory::L_NEUTRAL;
    }
}

int32_t MountainImages(int32_t size, const LRaceCategory& race) {
    const CGlobalData* globals = GlobalDataGet();
    const CTileVariation* tiles = globals ? globals->GetTileVariations() : nullptr;
    return tiles ? tiles->GetQuantity(size, RaceToTerrainCategory(race), LGroundCategory::L_MOUNTAIN) : 0;
}

// The cells of the rectangle being filled, row by row.
class MountainFillGrid {
public:
    explicit MountainFillGrid(const CKyRect& rect)
        : m_rect(rect),
          m_cells(static_cast<size_t>(rect.Width()) * static_cast<size_t>(rect.Height()), kMountainBlocked) {}

    uint8_t& At(int32_t x, int32_t y) {
        return m_cells[static_cast<size_t>(y - m_rect.y1) * static_cast<size_t>(m_rect.Width()) +
                       static_cast<size_t>(x - m_rect.x1)];
    }
    // The number of leading rows from (x, y) down whose first n cells are all free.
    int32_t FreeRows(int32_t x, int32_t y, int32_t n) {
        int32_t rows = 0;
        for (; rows < n; ++rows) {
            for (int32_t i = 0; i < n; ++i)
                if (!IsFreeMountainCell(At(x + i, y + rows))) return rows;
        }
        return rows;
    }
    // The code most of the square's cells hold; the lower one on a tie.
    uint8_t MostCommonCode(int32_t x, int32_t y, int32_t size) {
        int32_t counts[kCodeOther - kCodeHuman + 1] = {};
        for (int32_t dy = 0; dy < size; ++dy)
            for (int32_t dx = 0; dx < size; ++dx)
                ++counts[At(x + dx, y + dy) - kCodeHuman];
        const int32_t* most = std::max_element(std::begin(counts), std::end(counts));
        return static_cast<uint8_t>(kCodeHuman + (most - counts));
    }
    void Mark(int32_t x, int32_t y, int32_t size) {
        for (int32_t dy = 0; dy < size; ++dy)
            for (int32_t dx = 0; dx < size; ++dx)
                At(x + dx, y + dy) = static_cast<uint8_t>(size);
    }

private:
    CKyRect m_rect;
    std::vector<uint8_t> m_cells;
};

int32_t FittingPieceSize(int32_t n) {
    for (int32_t size : kPieceSizes)
        if (size <= n) return size;
    return 1;
}

} // namespace

CNorMountains::CNorMountains(const CNorvastID& id) : INorScenarioObject(id) {}

CNorMountains::~CNorMountains() = default;

const CMountainPiece* CNorMountains::FindMountain(int32_t number) const {
    auto it = m_pieces.find(number);
    return it == m_pieces.end() ? nullptr : &it->second;
}

void CNorMountains::CollectOverlapping(const CKyRect& rect, KyVector<int32_t>& numbers) const {
    for (const auto& entry : m_pieces)
        if (!entry.second.GetRect().Intersect(rect).IsEmpty()) numbers.push_back(entry.first);
}

bool CNorMountains::AddMountain(const CVisitorCreateMountain&, const CKyPoint& position,
                                const CScenSize& size, int32_t image, const LRaceCategory& race,
                                int32_t* number) {
    const CMountainPiece piece{m_next, position, size, image, race};
    if (piece.GetRect().IsEmpty() || m_next == INT32_MAX || FindMountain(m_next)) return false;
    KyVector<int32_t> overlapping;
    CollectOverlapping(piece.GetRect(), overlapping);
    if (!overlapping.empty()) return false;
    m_pieces.insert({m_next, piece});
    if (number) *number = m_next;
    ++m_next;
    return true;
}

bool CNorMountains::RemoveMountain(const CVisitorDestroyMountain&, int32_t number) {
    return m_pieces.erase(number) > 0;
}

bool CNorMountains::FillMountains(const CKyRect& wanted, INorvastObjectMap* map, KyVector<int32_t>* numbers) {
    const CNorvastMap* grid = GetNorvastMap(map);
    const CNorMountains* mountains = GetMountains(map);
    if (!grid || !mountains) return false;
    const CKyRect rect = wanted.Intersect(CKyRect(0, 0, grid->GetSide(), grid->GetSide()));
    if (rect.IsEmpty()) return true;

    MountainFillGrid cells(rect);
    for (int32_t y = rect.y1; y < rect.y2; ++y) {
        for (int32_t x = rect.x1; x < rect.x2; ++x) {
            LGroundCategory ground;
            const CKyPoint cell(x, y);
            if (!grid->GetGround(ground, cell, map) || !ground.IsResolved() ||
                !(ground == LGroundCategory::L_MOUNTAIN))
                continue;
            LTerrainCategory terrain;
            cells.At(x, y) = grid->GetTerrain(terrain, cell, map) ? MountainTerrainCode(terrain) : kCodeOther;
        }
    }
    KyVector<int32_t> present;
    mountains->CollectOverlapping(rect, present);
    for (int32_t number : present) {
        const CKyRect covered = mountains->FindMountain(number)->GetRect().Intersect(rect);
        for (int32_t y = covered.y1; y < covered.y2; ++y)
            for (int32_t x = covered.x1; x < covered.x2; ++x)
                cells.At(x, y) = kMountainBlocked;
    }

    for (int32_t size : kPieceSizes) {
        for (int32_t y = rect.y1; y < rect.y2; ++y) {
            int32_t x = rect.x1;
            while (x < rect.x2) {
                const uint8_t code = cells.At(x, y);
                if (!IsFreeMountainCell(code)) {
                    // A piece of this run is passed over along its whole row.
                    x += code >= 1 && code <= 5 ? code : 1;
                    continue;
                }
                int32_t n = std::min({size, rect.x2 - x, rect.y2 - y});
                n = std::max(cells.FreeRows(x, y, n), 1);
                const int32_t fitting = size == 1 ? 1 : FittingPieceSize(n);
                if (fitting != size) {
                    ++x;
                    continue;
                }
                const LRaceCategory race = MountainRaceOfCode(cells.MostCommonCode(x, y, size));
                const int32_t images = MountainImages(size, race);
                const int32_t image =
                    static_cast<int32_t>(RandomUniform(images > 0 ? static_cast<uint32_t>(images) : 0u));
                int32_t number = 0;
                if (!VisitorCreateMountain(CKyPoint(x, y), CScenSize{size, size}, image, race, &number, map,
                                           kVisitorApply)) {
                    ++x;
                    continue;
                }
                if (numbers) numbers->push_back(number);
                cells.Mark(x, y, size);
                x += size;
            }
        }
    }
    return true;
}

bool CNorMountains::RetileMountains(const KyVector<int32_t>& pieces, INorvastObjectMap* map,
                                    KyVector<int32_t>* numbers) {
    if (pieces.empty()) return true;
    const CNorMountains* mountains = GetMountains(map);
    if (!mountains) return false;
    bool any = false;
    CKyRect bounds;
    for (int32_t number : pieces) {
        const CMountainPiece* piece = mountains->FindMountain(number);
        if (!piece) continue;
        const CKyRect rect = piece->GetRect();
        if (!any) {
            bounds = rect;
            any = true;
            continue;
        }
        bounds = CKyRect(std::min(bounds.x1, rect.x1), std::min(bounds.y1, rect.y1),
                         std::max(bounds.x2, rect.x2), std::max(bounds.y2, rect.y2));
    }
    if (!any) return true;
    for (int32_t number : pieces)
        VisitorDestroyMountain(number, map, kVisitorApply);
    return FillMountains(bounds, map, numbers);
}

void CNorMountains::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kMountains, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    const bool reading = s.IsReading();
    int32_t count = static_cast<int32_t>(m_pieces.size());
    StreamListLength(env, kCountMountains, m_id, &count);

    auto streamPiece = [&s](CMountainPiece& piece) {
        s.BegRecord();
        s.StreamInt("ID_MOUNT", &piece.number);
        StreamSize(s, "SIZE_X", "SIZE_Y", &piece.size);
        StreamPoint(s, "POS_X", "POS_Y", &piece.position);
        s.StreamInt("IMAGE", &piece.image);
        StreamLookup(s, "RACE", piece.race, LoadedEnumTable<LRaceCategory>());
        s.EndRecord();
    };
    if (!reading) {
        for (auto& entry : m_pieces)
            streamPiece(entry.second);
        opener.Close();
        return;
    }
    // Pieces read go to a list of their own, which grows as records come: a count from the data
    // allocates nothing, and mountains that fail keep what they held.
    Pieces pieces;
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMountainPiece piece;
        streamPiece(piece);
        // The number must leave room for the next one; a piece covers a cell and lies within the
        // largest map.
        if (piece.number < 0 || piece.number == INT32_MAX) ThrowInvalidIntValue("ID_MOUNT", piece.number);
        if (piece.size.width < 1) ThrowInvalidIntValue("SIZE_X", piece.size.width);
        if (piece.size.height < 1) ThrowInvalidIntValue("SIZE_Y", piece.size.height);
        if (piece.position.x + piece.size.width > CNorvastMap::kMaxSide)
            ThrowInvalidIntValue("POS_X", piece.position.x);
        if (piece.position.y + piece.size.height > CNorvastMap::kMaxSide)
            ThrowInvalidIntValue("POS_Y", piece.position.y);
        pieces.insert({piece.number, piece});
        next = std::max(next, piece.number + 1);
    }
    opener.Close();
    m_pieces = std::move(pieces);
    m_next = next;
}

void CNorMountains::FillSchemaSample() {
    m_pieces.insert({0, CMountainPiece{}});
}

CNorvastID GetMountainsId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeMountains, 0);
}

CNorMountains* GetMountains(const INorvastObjectMap* map) {
    return map ? dynamic_cast<CNorMountains*>(map->FindObject(GetMountainsId(map->GetId()))) : nullptr;
}

CNorMountains* GetMountainsForChange(INorvastObjectMap* map) {
    if (!GetMountains(map)) return nullptr;
    return static_cast<CNorMountains*>(map->FindObjectForChange(GetMountainsId(map->GetId())));
}

void CollectMountainsIn(const CKyRect& rect, const INorvastObjectMap* map, KyVector<int32_t>& numbers) {
    if (const CNorMountains* mountains = GetMountains(map)) mountains->CollectOverlapping(rect, numbers);
}
