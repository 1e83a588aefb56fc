#pragma once
// The count types: a process-wide two-way table between the number of a kind of counted list and
// its name. Only the dBASE count stream stores the type (by name); the others ignore it. The table
// is built on the first call of Get, which C++ makes safe when two threads arrive at once, and is
// only read afterwards.
#include "KyBase/KyMap.h"
#include "KyBase/b_s.h"

#include <cstdint>

enum EStreamCountType : int32_t {
    kCountMapObject = 0,
    kCountMap = 1,
    kCountText = 2,
    kCountKnownSpells = 3,
    kCountPlayerBuilding = 4,
    kCountFog = 5,
    kCountMapElementCount = 6,
    kCountMapElementSize = 7,
    kCountUnitModifiers = 8,
    kCountSiteVisit = 9,
    kCountRuinVisit = 10,
    kCountInventoryContent = 11,
    kCountSpellEffects = 12,
    kCountCastSpell = 13,
    kCountCastWand = 14,
    kCountDiplomacy = 15,
    kCountStackDestroyed = 16,
    kCountEffectUnfog = 17,
    kCountCountStream = 18,
    kCountTalismanCharges = 19,
    kCountMountains = 20,
    kCountStackTemplateModifiers = 21,
    kCountQuestLogs = 22,
    kCountTurnSummaryEntries = 23,
};

class CStreamCountTypes {
public:
    static const CStreamCountTypes& Get();

    // The name of a count type, or null for an unknown number.
    const char* GetName(int32_t type) const;
    // The number of the type of exactly this name (case-sensitive), or null.
    const int32_t* FindType(const char* name) const;

    // Adds a pair; refused (false) when the number or the name is present already.
    bool Insert(int32_t type, const char* name);

    CStreamCountTypes() = default;
    CStreamCountTypes(const CStreamCountTypes&) = delete;
    CStreamCountTypes& operator=(const CStreamCountTypes&) = delete;

private:
    struct BuiltIn {};
    explicit CStreamCountTypes(BuiltIn);

    KyMap<int32_t, b_s> m_names;
    KyMap<b_s, int32_t> m_types;
};
