/*
 * Holds a six-place copy of a group's formation, where even places form the front row and each
 * pairs with the odd place after it as one lane. Callers fill the table, place or clear units,
 * optionally centre the rows, then copy the entries out; the map is only read to find a unit's
 * type. A big unit must have its entry on both places of its lane, which the checks and moves rely
 * on.
 */
#include "ScenLib/CUnitPosValidator.h"

#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"

#include <utility>

CUnitPosValidator::~CUnitPosValidator() = default;

void CUnitPosValidator::Assign(const Entry (&entries)[kPlaceCount]) {
    for (int32_t i = 0; i < kPlaceCount; ++i)
        m_entries[i] = entries[i];
}

CUnitPosValidator::Entry CUnitPosValidator::GetEntry(int32_t place) const {
    return place >= 0 && place < kPlaceCount ? m_entries[place] : Entry();
}

void CUnitPosValidator::GetEntries(Entry (&out)[kPlaceCount]) const {
    for (int32_t i = 0; i < kPlaceCount; ++i)
        out[i] = m_entries[i];
}

int32_t CUnitPosValidator::PartnerPosition(int32_t place) {
    if (place == 1 || place == 3 || place == 5) return place - 1;
    return place + 1;
}

int32_t CUnitPosValidator::CheckTypeAt(const CNorvastID& unitType, int32_t place) const {
    if (place < 0 || place >= kPlaceCount) return kPlaceOccupied;
    const bool big = IsBigUnitType(unitType);
    const int32_t partner = PartnerPosition(place);
    // Tested before the row, so a big unit aimed at place 1 while 0 is held gets kPartnerOccupied,
    // not kBigInBackRow.
    if (big && partner < kPlaceCount && HoldsType(partner)) return kPartnerOccupied;
    if (big && !IsFrontPosition(place)) return kBigInBackRow;
    if (HoldsType(place)) return kPlaceOccupied;
    return kAllowed;
}

int32_t CUnitPosValidator::CheckUnitAt(const CNorvastID& unit, int32_t place,
                                       const INorvastObjectMap* map) const {
    const CNorUnit* object = GetUnit(map, unit);
    if (!object) return kNotAUnit;
    return CheckTypeAt(object->GetTypeId(), place);
}

int32_t CUnitPosValidator::PlaceUnit(const CNorvastID& unit, int32_t place, const INorvastObjectMap* map) {
    const int32_t code = CheckUnitAt(unit, place, map);
    if (code != kAllowed) return code;
    // kAllowed already proves the unit exists and the place is within 0..5, so neither is tested
    // again.
    const CNorvastID type = GetUnit(map, unit)->GetTypeId();
    m_entries[place] = {unit, type};
    const int32_t partner = PartnerPosition(place);
    if (IsBigUnitType(type) && partner != place && partner < kPlaceCount) m_entries[partner] = {unit, type};
    return kAllowed;
}

bool CUnitPosValidator::ClearPosition(int32_t place) {
    if (place < 0 || place >= kPlaceCount || !HoldsType(place)) return false;
    // Read before the entry is emptied; either half clears the lane, so clearing 3 also empties 2.
    const bool big = IsBigUnitType(m_entries[place].second);
    m_entries[place] = Entry();
    const int32_t partner = PartnerPosition(place);
    if (big && partner < kPlaceCount) m_entries[partner] = Entry();
    return true;
}

// Only the unit at `from` is tested for size, and neither place is range-checked; ArrangeRow
// passes a `to` that is empty or equal to `from`.
void CUnitPosValidator::Swap(int32_t from, int32_t to) {
    if (from == to) return;
    const bool big = IsBigUnitType(m_entries[from].second);
    std::swap(m_entries[from], m_entries[to]);
    // A big unit keeps its front and back halves together.
    if (big) std::swap(m_entries[PartnerPosition(from)], m_entries[PartnerPosition(to)]);
}

void CUnitPosValidator::ArrangeRow(const int32_t (&row)[3], int32_t single, int32_t first, int32_t second) {
    int32_t occupied[3];
    int32_t count = 0;
    for (int32_t place : row)
        if (HoldsType(place)) occupied[count++] = place;
    // An empty or full row stays as it is.
    if (count == 1) {
        Swap(occupied[0], single);
    } else if (count == 2) {
        // The occupied places are in scanning order: the first move cannot reach the second one.
        Swap(occupied[0], first);
        // With 0 and 2 held, 0 stays and 2 moves to 4; with 2 and 4 held, 2 moves to 0 and 4
        // stays.
        Swap(occupied[1], second);
    }
}

void CUnitPosValidator::ArrangeRows() {
    ArrangeRow({0, 2, 4}, 2, 0, 4);
    ArrangeRow({1, 3, 5}, 3, 1, 5);
}
