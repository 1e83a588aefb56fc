#include "GlobalData/CUnitTypeTable.h"

#include <algorithm>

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
