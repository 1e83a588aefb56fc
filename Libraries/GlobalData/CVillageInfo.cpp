/*
 * Loads one race's record for each village size and serves the values by size. The constructor
 * either fills every slot or throws, so the getters need only a range check and fall back to a
 * neutral value outside it. Link is a separate, later step because it looks the protections up in
 * the holder's modifiers.
 */
#include "GlobalData/CVillageInfo.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/KyDbException.h"

CVillageInfo::CVillageInfo(const CNorvastID& race, const char* folder, IDBenvironment* env) : m_race(race) {
    char idText[CNorvastID::kTextSize];
    b_s condition;
    BuildFieldCondition(condition, "RACE_ID", race.ToString(idText));
    b_s filter;
    AndConditions(filter, "", condition.c_str());
    CDBTable table = OpenGlobalDbTable(env, folder, "GCityInf.dbf", filter.c_str());
    for (; !table.Eof(); table.Next()) {
        int32_t size = 0;
        DbReadInt(size, table, "SIZE");
        // Must come before the size is used as an index: size 0 would give index -1, and size 6
        // index 5, one past the end.
        if (size < kMinSize || size > kMaxSize) ThrowDbInvalidFieldInt(size, "SIZE", table);
        refcount_ptr<SizeInfo>& slot = m_sizes[size - 1];
        // A filled slot means that this race already had a row for the same size.
        if (slot) ThrowGenericException(table.GetName());
        refcount_ptr<SizeInfo> info(new SizeInfo);
        DbReadInt(info->scout, table, "SCOUT");
        DbReadPercent(info->regeneration, table, "REGEN_F");
        DbReadId(info->protection, table, "PROTECTION");
        DbReadPercent(info->resourceModifier, table, "RES_M");
        DbReadCurrency(info->growth, table, "GROWTH");
        slot = info;
    }
    // Repeated and out-of-range sizes have already thrown, so this finds the gaps: rows 1, 2, 4
    // and 5 leave m_sizes[2] null. It also guarantees that the dereference of the last slot below
    // is valid.
    for (const refcount_ptr<SizeInfo>& slot : m_sizes)
        if (!slot) ThrowGenericException(table.GetName());
    if (!m_sizes[kMaxSize - 1]->growth.IsZero()) ThrowDbInvalidValue("cost size 5", table.GetName());
}

// The single place where the getters' size becomes an index, size 3 reading m_sizes[2]; the
// getters rely on its null answer for their range check.
const CVillageInfo::SizeInfo* CVillageInfo::GetSize(int size) const {
    return size >= kMinSize && size <= kMaxSize ? m_sizes[size - 1].get() : nullptr;
}

int32_t CVillageInfo::GetScout(int size) const {
    const SizeInfo* info = GetSize(size);
    return info ? info->scout : 0;
}

CPercent CVillageInfo::GetRegeneration(int size) const {
    const SizeInfo* info = GetSize(size);
    return info ? info->regeneration : CPercent();
}

const CNorvastID& CVillageInfo::GetProtection(int size) const {
    const SizeInfo* info = GetSize(size);
    // The result is a reference, so the fallback has to be an object that outlives the call, not a
    // temporary.
    return info ? info->protection : g_invalidNorvastId;
}

CPercent CVillageInfo::GetResourceModifier(int size) const {
    const SizeInfo* info = GetSize(size);
    return info ? info->resourceModifier : CPercent();
}

CCurrency CVillageInfo::GetGrowth(int size) const {
    const SizeInfo* info = GetSize(size);
    return info ? info->growth : CCurrency();
}

void CVillageInfo::Link(const CGlobalData& holder) const {
    // Checked only when the modifiers are part of the loaded data.
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    if (!modifiers) return;
    for (int size = kMinSize; size < kMaxSize; ++size) {
        const CNorvastID& protection = GetProtection(size);
        if (!modifiers->Find(protection)) {
            char text[CNorvastID::kTextSize];
            ThrowDbFormatted("VillageInfo: Invalid protection '%s'", protection.ToString(text));
        }
    }
}
