#pragma once
// The city information of a race ("GCityInf.dbf"): for each village size 1..5 its scouting range,
// regeneration, protecting modifier, resource modifier and the cost of growing to the next size.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>

class CGlobalData;
class IDBenvironment;

class CVillageInfo {
public:
    static constexpr int kMinSize = 1;
    static constexpr int kMaxSize = 5;

    struct SizeInfo {
        int32_t scout = 0;
        CPercent regeneration;
        CNorvastID protection = g_invalidNorvastId;
        CPercent resourceModifier;
        CCurrency growth;
    };

    // Reads the rows of `race`; every size 1..5 exactly once, and size 5 grows for nothing.
    // Throws a KyDbException on the first failed check.
    CVillageInfo(const CNorvastID& race, const char* folder, IDBenvironment* env);

    const CNorvastID& GetRaceId() const { return m_race; }
    // The record of a size 1..5, null outside.
    const SizeInfo* GetSize(int size) const;
    // 0 outside 1..5.
    int32_t GetScout(int size) const;
    // 0 outside 1..5.
    CPercent GetRegeneration(int size) const;
    // The invalid identifier outside 1..5.
    const CNorvastID& GetProtection(int size) const;
    // 0 outside 1..5.
    CPercent GetResourceModifier(int size) const;
    // The invalid amount outside 1..5.
    CCurrency GetGrowth(int size) const;

    // The protection of sizes 1 to 4 must be a unit modifier; a capital-sized village (5) is
    // protected by other rules and is not checked.
    void Link(const CGlobalData& holder) const;

private:
    CNorvastID m_race;
    // Index 0 is size 1. The records are shared between copies of the information.
    refcount_ptr<SizeInfo> m_sizes[kMaxSize];
};
