#include "GlobalData/CUnitTypeTable.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitSubTables.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUsGuardian.h"
#include "GlobalData/TUsIllusion.h"
#include "GlobalData/TUsRacialLeader.h"
#include "GlobalData/TUsRacialNoble.h"
#include "GlobalData/TUsRacialSoldier.h"
#include "GlobalData/TUsSummon.h"

CUnitTypeTable::CUnitTypeTable(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    // The companion tables live only while the types are built.
    CUnitSubTables subTables(folder, env, holder);
    CDBTable table = OpenGlobalDbTable(env, folder, kFileName, "");
    for (; !table.Eof(); table.Next()) {
        std::unique_ptr<IUsUnit> unit = CreateUnitType(table, subTables, holder);
        if (!AddLoaded(unit.get())) ThrowDbDuplicateRecord(table.GetName(), unit->GetId());
        unit.release();
    }
    FinishLoading();
}

CUnitTypeTable::~CUnitTypeTable() = default;

IUsUnit* CUnitTypeTable::FindOrAdd(const CNorvastID& id, const MakeUnit& make) {
    return static_cast<IUsUnit*>(CSharedObjectTable::FindOrAdd(
        id, [&make]() -> std::unique_ptr<INorObject> { return make ? make() : nullptr; }));
}

void CUnitTypeTable::FinishLoading() {
    CSharedObjectTable::FinishLoading();
    m_count = static_cast<int>(LoadedSize());
}

uint16_t CUnitTypeTable::GetIndex(const CNorvastID& id) const {
    // The ordinal is the position in the loaded part, which is in identifier order and fixed once
    // loading is finished; positions that do not fit below kNoOrdinal get none.
    if (!IsLoadingFinished()) return kNoOrdinal;
    const Pair* begin = LoadedBegin();
    const Pair* end = LoadedEnd();
    const Pair* at =
        std::lower_bound(begin, end, id, [](const Pair& p, const CNorvastID& k) { return p.first < k; });
    if (at == end || at->first != id) return kNoOrdinal;
    auto ordinal = static_cast<size_t>(at - begin);
    return ordinal < kNoOrdinal ? static_cast<uint16_t>(ordinal) : kNoOrdinal;
}

IUsUnit* CUnitTypeTable::FindByIndex(int ordinal) const {
    if (ordinal < 0 || ordinal >= m_count || ordinal >= kNoOrdinal) return nullptr;
    return static_cast<IUsUnit*>(LoadedBegin()[ordinal].second);
}

void CUnitTypeTable::LinkAll(const CGlobalData& holder) const {
    // Generated types are never linked: only the loaded part is walked.
    for (const Pair* pair = LoadedBegin(); pair != LoadedEnd(); ++pair)
        if (IUsGlobal* global = QueryIUsGlobal(static_cast<IUsUnit*>(pair->second))) global->Link(holder);
}

std::unique_ptr<IUsUnit> CreateUnitType(CDBTable& table, const CUnitSubTables& subTables,
                                        const CGlobalData& holder) {
    LUnitCategory category;
    ReadEnumField(category, table, "UNIT_CAT", holder.GetEnumTable<LUnitCategory>());
    if (category == LUnitCategory::L_SOLDIER)
        return std::make_unique<TUsRacialSoldier>(table, subTables, holder);
    if (category == LUnitCategory::L_LEADER)
        return std::make_unique<TUsRacialLeader>(table, subTables, holder);
    if (category == LUnitCategory::L_NOBLE) return std::make_unique<TUsRacialNoble>(table, subTables, holder);
    if (category == LUnitCategory::L_SUMMON) return std::make_unique<TUsSummon>(table, subTables, holder);
    if (category == LUnitCategory::L_ILLUSION) return std::make_unique<TUsIllusion>(table, subTables, holder);
    if (category == LUnitCategory::L_GUARDIAN) return std::make_unique<TUsGuardian>(table, subTables, holder);
    // A category of the table that is none of the six builds no type: the row is refused.
    ThrowDbInvalidFieldInt(category.GetValue(), "UNIT_CAT", table);
}

std::unique_ptr<CUnitTypeTable> LoadUnitTypes(const char* folder, IDBenvironment* env,
                                              const CGlobalData& holder) {
    return std::make_unique<CUnitTypeTable>(folder, env, holder);
}
