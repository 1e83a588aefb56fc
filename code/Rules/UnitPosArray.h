#pragma once
// The places of a unit group as the position validator reads them: one entry per battle place 0..5,
// the unit and its type, both the empty id for a free place. Rules fill it from a group and hand it
// to CUnitPosValidator to ask where a new unit may stand.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CUnitPosValidator.h"

#include <cstdint>

class CNorUnitGroup;
class INorvastObjectMap;

class UnitPosArray {
public:
    static constexpr int32_t kPlaceCount = CUnitPosValidator::kPlaceCount;
    using Entry = CUnitPosValidator::Entry;

    // Every entry empty.
    UnitPosArray() = default;
    // Every entry `entry`.
    explicit UnitPosArray(const Entry& entry) { Fill(entry); }

    void Fill(const Entry& entry);
    // The entry back to (empty, empty); nothing outside 0..5.
    void Reset(int32_t place);
    void CopyFrom(const UnitPosArray& other);
    // Entry n: the unit at place n of the group and that unit's type.
    void FillFromGroup(const CNorUnitGroup& group, const INorvastObjectMap* map);

    // The empty entry outside 0..5.
    Entry Get(int32_t place) const;
    const Entry (&GetEntries() const)[kPlaceCount] { return m_entries; }

private:
    Entry m_entries[kPlaceCount];
};
