/*
 * Works on a fixed set of battle places: single-place calls check the index first, the others hand
 * over or overwrite the array whole.
 */
#include "Rules/UnitPosArray.h"

#include "ScenLib/CNorUnitGroup.h"

void UnitPosArray::Fill(const Entry& entry) {
    for (Entry& place : m_entries)
        place = entry;
}

void UnitPosArray::Reset(int32_t place) {
    if (place >= 0 && place < kPlaceCount) m_entries[place] = Entry();
}

void UnitPosArray::CopyFrom(const UnitPosArray& other) {
    for (int32_t place = 0; place < kPlaceCount; ++place)
        m_entries[place] = other.m_entries[place];
}

void UnitPosArray::FillFromGroup(const CNorUnitGroup& group, const INorvastObjectMap* map) {
    group.SnapshotPositions(m_entries, map);
}

// Answers by value, so a result stays as it was when the array is refilled.
UnitPosArray::Entry UnitPosArray::Get(int32_t place) const {
    return place >= 0 && place < kPlaceCount ? m_entries[place] : Entry();
}
