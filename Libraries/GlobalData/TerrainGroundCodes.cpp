/*
 * Translates terrain and ground constants to short text codes and back, and builds tile image
 * codes and tile-variation hashes from them. Constant to code goes through maps cached per
 * function and refilled when the enumeration constants are resolved anew; code to constant
 * compares texts directly and needs no map.
 */
#include "GlobalData/TerrainGroundCodes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct TerrainCode {
    const LTerrainCategory& constant;
    const char* code;
};

struct GroundCode {
    const LGroundCategory& constant;
    const char* code;
};

const TerrainCode kTerrainCodes[] = {
    {LTerrainCategory::L_NE, "NE"}, {LTerrainCategory::L_HU, "HU"}, {LTerrainCategory::L_DW, "DW"},
    {LTerrainCategory::L_HE, "HE"}, {LTerrainCategory::L_UN, "UN"},
};

const GroundCode kGroundCodes[] = {
    {LGroundCategory::L_PLAIN, "P"},
    {LGroundCategory::L_FOREST, "F"},
    {LGroundCategory::L_WATER, "W"},
    {LGroundCategory::L_MOUNTAIN, "M"},
};

// Fills the map when it is empty or was filled before the constants were last resolved. While the
// constants are unresolved the map stays empty: they would all share the value -1.
template <class L, class Row, size_t N>
const KyMap<L, b_s>& CodeMap(KyMap<L, b_s>& map, uint32_t& filledAt, const Row (&rows)[N]) {
    uint32_t generation = EnumResolutionGeneration();
    // An empty map is tried again on each call, so one requested too early fills itself once the
    // constants are resolved.
    if (!map.empty() && filledAt == generation) return map;
    map.clear();
    for (const Row& row : rows)
        if (row.constant.IsResolved()) map.insert({row.constant, b_s(row.code)});
    filledAt = generation;
    return map;
}

// Compares a text with an upper-case code, upper-casing the text's letters.
bool IsCode(const char* text, const char* code) {
    size_t n = std::strlen(code);
    if (std::strlen(text) != n) return false;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 give where char is signed.
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(code[i]))
            return false;
    return true;
}

template <class L>
const char* CodeOf(const KyMap<L, b_s>& map, const L& constant) {
    // The returned text belongs to the map entry, so it is valid only until the map is refilled.
    auto it = map.find(constant);
    return it != map.end() ? it->second.c_str() : nullptr;
}

} // namespace

const KyMap<LTerrainCategory, b_s>& GetTerrainCodes() {
    static KyMap<LTerrainCategory, b_s> map;
    static uint32_t filledAt = 0;
    return CodeMap(map, filledAt, kTerrainCodes);
}

const KyMap<LGroundCategory, b_s>& GetGroundCodes() {
    static KyMap<LGroundCategory, b_s> map;
    static uint32_t filledAt = 0;
    return CodeMap(map, filledAt, kGroundCodes);
}

LTerrainCategory TerrainFromCode(const char* text) {
    if (!text) return LTerrainCategory();
    // The two water codes carry no terrain of their own, so reading back a built water tile gives
    // L_NE, not the terrain passed in.
    if (IsCode(text, "NE") || IsCode(text, "WA") || IsCode(text, "WT")) return LTerrainCategory::L_NE;
    if (IsCode(text, "DW")) return LTerrainCategory::L_DW;
    if (IsCode(text, "HE")) return LTerrainCategory::L_HE;
    if (IsCode(text, "UN")) return LTerrainCategory::L_UN;
    if (IsCode(text, "HU")) return LTerrainCategory::L_HU;
    return LTerrainCategory();
}

LGroundCategory GroundFromCode(const char* text) {
    if (!text) return LGroundCategory();
    for (const GroundCode& row : kGroundCodes)
        if (IsCode(text, row.code)) return row.constant;
    return LGroundCategory();
}

char* BuildTileCode(char* out, int first, int second, const LTerrainCategory& terrain,
                    const LGroundCategory& ground, bool waterVariant) {
    if (!out) return out;
    const char* groundCode = "P";
    // Mountain skips both lookups and keeps the defaults "NE" and "P"; a constant without a code
    // falls back to the same defaults.
    if (!(ground == LGroundCategory::L_MOUNTAIN))
        if (const char* code = CodeOf(GetGroundCodes(), ground)) groundCode = code;
    const char* terrainCode = "NE";
    if (ground == LGroundCategory::L_WATER)
        terrainCode = waterVariant ? "WT" : "WA";
    else if (!(ground == LGroundCategory::L_MOUNTAIN))
        if (const char* code = CodeOf(GetTerrainCodes(), terrain)) terrainCode = code;
    // Two letters, one letter and two pairs of digits fill seven characters plus the zero. Water
    // without the variant, with 7 and 120, gives "WAW0799"; without the clamp, 120 would take
    // three digits and push the last one out.
    std::snprintf(out, 8, "%.2s%.1s%02d%02d", terrainCode, groundCode, std::clamp(first, 0, 99),
                  std::clamp(second, 0, 99));
    return out;
}

int32_t TileVariationKeyHash(const LTerrainCategory& terrain, const LGroundCategory& ground, int32_t index) {
    // Unsigned arithmetic makes overflow wrap instead of being undefined. Terrain value 2, ground
    // value 1 and index 5 give 8192 + 256 + 5 = 8453.
    uint32_t hash = static_cast<uint32_t>(index) + static_cast<uint32_t>(terrain.GetValue()) * 4096u +
                    static_cast<uint32_t>(ground.GetValue()) * 256u;
    return static_cast<int32_t>(hash);
}
