/*
 * Fills two maps, number to name and name to number, from one fixed list of rows, and answers
 * lookups in either direction. Both maps are written only by Insert, which keeps them exact
 * inverses. Get hands out the one shared table as const, so its users can look up but not insert.
 */
#include "ScenLib/CStreamCountTypes.h"

namespace {

struct CountTypeRow {
    int32_t type;
    const char* name;
};

// In the order of insertion.
constexpr CountTypeRow kCountTypeRows[] = {
    {kCountMapObject, "MAP_OBJECT"},
    {kCountMap, "MAP"},
    {kCountText, "TEXT"},
    {kCountKnownSpells, "KNOWN_SPELLS"},
    {kCountPlayerBuilding, "PLAYER_BUILDING"},
    {kCountFog, "FOG"},
    {kCountMapElementSize, "MAPEL_SIZE"},
    {kCountMapElementCount, "MAPEL_COUNT"},
    {kCountUnitModifiers, "UNIT_MODIFS"},
    {kCountSiteVisit, "SITE_VISIT"},
    {kCountRuinVisit, "RUIN_VISIT"},
    {kCountInventoryContent, "INVENTORY_CONTENT"},
    {kCountSpellEffects, "SPELLEFFECTS"},
    {kCountCastSpell, "CASTSPELL"},
    {kCountCastWand, "CASTWAND"},
    {kCountDiplomacy, "DIPLO"},
    {kCountTalismanCharges, "TALISMAN_CHARGES"},
    {kCountStackDestroyed, "STACK_DESTROYED"},
    {kCountEffectUnfog, "EFFECT_UNFOG"},
    {kCountCountStream, "COUNTSTREAM"},
    {kCountMountains, "MOUNTAINS"},
    {kCountStackTemplateModifiers, "STK_TEMPL_MODIFS"},
    {kCountQuestLogs, "QUEST_LOGS"},
    {kCountTurnSummaryEntries, "TURNSUMMARY_ENTRIES"},
};

} // namespace

CStreamCountTypes::CStreamCountTypes(BuiltIn) {
    // Insert's answer is not looked at: a row repeating an earlier number or name would be left
    // out silently.
    for (const CountTypeRow& row : kCountTypeRows)
        Insert(row.type, row.name);
}

const CStreamCountTypes& CStreamCountTypes::Get() {
    static const CStreamCountTypes table{BuiltIn{}};
    return table;
}

const char* CStreamCountTypes::GetName(int32_t type) const {
    auto it = m_names.find(type);
    return it == m_names.end() ? nullptr : it->second.c_str();
}

const int32_t* CStreamCountTypes::FindType(const char* name) const {
    if (!name) return nullptr;
    auto it = m_types.find(b_s(name));
    // Null means unknown, which a plain number could not show, as 0 is the valid type MAP_OBJECT.
    return it == m_types.end() ? nullptr : &it->second;
}

bool CStreamCountTypes::Insert(int32_t type, const char* name) {
    // Both maps are checked before either is written: a new name for number 0 is refused without
    // entering m_types.
    if (!name || m_names.find(type) != m_names.end() || m_types.find(b_s(name)) != m_types.end())
        return false;
    m_names.insert({type, b_s(name)});
    m_types.insert({b_s(name), type});
    return true;
}
