/*
 * Loads the tile quantities into a hash map and refuses a table with gaps. The loading constructor
 * reads each row, turns its two codes into categories and stores the quantity through SetQuantity,
 * then runs CheckComplete over the whole map. A failure in either phase throws out of the
 * constructor, so no partly loaded table reaches a caller.
 */
#include "GlobalData/CTileVariation.h"

#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TerrainGroundCodes.h"

namespace {

// The longest terrain or ground code a row may hold.
constexpr size_t kMaxCodeLength = 3;

// A code field of a row. A row whose field cannot be read or holds a longer text names no
// combination the map could use; it fails the load with a clear message instead of being stored
// under a key nobody can look up.
b_s ReadCode(CDBTable& table, const char* field) {
    b_s code;
    if (!table.ReadString(field, code)) ThrowDbFieldReadError(field, table);
    if (code.size() > kMaxCodeLength) ThrowDbInvalidFieldValue(code.c_str(), field, table);
    return code;
}

// One ground's requirement. `lastIndex` is inclusive, so 81 asks for 82 indices and 0 for one;
// `neutralOnly` limits the check to the neutral terrain. `word` is used in the error message only.
struct RequiredTiles {
    const LGroundCategory& ground;
    const char* word;
    int32_t lastIndex;
    bool neutralOnly;
};

struct TerrainWord {
    const LTerrainCategory& terrain;
    const char* word;
};

} // namespace

// Hashes the same three fields that operator== compares; the two must stay in step, or equal keys
// could land in different buckets and be missed.
uint32_t TileVariationKeyHasher::operator()(const TileVariationKey& key) const {
    return static_cast<uint32_t>(TileVariationKeyHash(key.terrain, key.ground, key.index));
}

CTileVariation::CTileVariation() = default;

CTileVariation::CTileVariation(const char* folder, IDBenvironment* env) {
    CDBTable table = OpenGlobalDbTableAll(env, folder, "GTileDbi.dbf");
    for (; !table.Eof(); table.Next()) {
        b_s terrain = ReadCode(table, "TERRAIN");
        b_s ground = ReadCode(table, "GROUND");
        int32_t index = 0;
        int32_t quantity = 0;
        DbReadInt(index, table, "NDX");
        DbReadInt(quantity, table, "QTY");
        // A later row with the same key silently replaces the earlier quantity; repeated rows are
        // not an error here.
        SetQuantity(index, TerrainFromCode(terrain.c_str()), GroundFromCode(ground.c_str()), quantity);
    }
    CheckComplete();
}

CTileVariation::~CTileVariation() = default;

void CTileVariation::Reserved() {}

int32_t CTileVariation::GetQuantity(int32_t index, const LTerrainCategory& terrain,
                                    const LGroundCategory& ground) const {
    // Uses find rather than the subscript, so asking for an absent key does not add an entry.
    auto it = m_map.find(TileVariationKey{terrain, ground, index});
    return it != m_map.end() ? it->second : 0;
}

void CTileVariation::SetQuantity(int32_t index, const LTerrainCategory& terrain,
                                 const LGroundCategory& ground, int32_t quantity) {
    m_map[TileVariationKey{terrain, ground, index}] = quantity;
}

// A complete table holds at least 527 entries: 82 + 1 + 82 + 6 = 171 for the neutral terrain and
// 82 + 1 + 6 = 89 for each of the four others.
void CTileVariation::CheckComplete() const {
    const TerrainWord terrains[] = {
        {LTerrainCategory::L_NE, "Neutral"}, {LTerrainCategory::L_DW, "Dwarf"},
        {LTerrainCategory::L_HE, "Heretic"}, {LTerrainCategory::L_HU, "Human"},
        {LTerrainCategory::L_UN, "Undead"},
    };
    const RequiredTiles grounds[] = {
        {LGroundCategory::L_PLAIN, "Plains", 81, false},
        {LGroundCategory::L_FOREST, "Forest", 0, false},
        {LGroundCategory::L_WATER, "Water", 81, true},
        {LGroundCategory::L_MOUNTAIN, "Mountains", 5, false},
    };
    for (const TerrainWord& t : terrains) {
        const bool neutral = t.terrain == LTerrainCategory::L_NE;
        for (const RequiredTiles& g : grounds) {
            if (g.neutralOnly && !neutral) continue;
            // GetQuantity answers 0 for an absent key, so one comparison catches both a missing
            // row and a stored quantity below 1.
            for (int32_t index = 0; index <= g.lastIndex; ++index)
                if (GetQuantity(index, t.terrain, g.ground) < 1)
                    ThrowDbFormatted("TileVariation: Missing tiles for %s, %s", t.word, g.word);
        }
    }
}

std::unique_ptr<CTileVariation> LoadTileVariations(CGlobalDataTables&, const char* folder,
                                                   IDBenvironment* env, CGlobalData&) {
    return std::make_unique<CTileVariation>(folder, env);
}
