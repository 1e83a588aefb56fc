#pragma once
// The six-place table through which rules and visitors check where a unit may stand in a group: one
// entry per place, {unit id, unit type id}, a big unit's entry on both places of its lane. It is
// filled from a group's places, asked, changed and written back.
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <utility>

class INorvastObjectMap;

class CUnitPosValidator {
public:
    static constexpr int32_t kPlaceCount = 6;
    // The answers of the checks.
    enum ECode : int32_t {
        kAllowed = 0,
        kPartnerOccupied = 1, // the other place of a big unit's lane is taken
        kBigInBackRow = 2,    // a big unit on a back place
        kPlaceOccupied = 3,
        kNotAUnit = 4,
    };
    using Entry = std::pair<CNorvastID, CNorvastID>;

    CUnitPosValidator() = default;
    virtual ~CUnitPosValidator();

    void Assign(const Entry (&entries)[kPlaceCount]);
    // The empty entry outside 0..5.
    Entry GetEntry(int32_t place) const;
    void GetEntries(Entry (&out)[kPlaceCount]) const;

    // The checks for a type at a place, in this order: 1, 2, 3, else 0. A place outside 0..5 is
    // occupied (3).
    int32_t CheckTypeAt(const CNorvastID& unitType, int32_t place) const;
    // 4 when the id names no unit; else CheckTypeAt with its type.
    int32_t CheckUnitAt(const CNorvastID& unit, int32_t place, const INorvastObjectMap* map) const;
    // Places the unit when CheckUnitAt allows it; its code.
    int32_t PlaceUnit(const CNorvastID& unit, int32_t place, const INorvastObjectMap* map);
    // False when the place holds no unit type; else empties it, a big unit's lane whole.
    bool ClearPosition(int32_t place);
    // Centres the rows: one front unit goes to 2, two go to 0 and 4; one back unit to 3, two to 1
    // and 5. A big unit's halves move together.
    void ArrangeRows();

    static bool IsFrontPosition(int32_t place) { return place == 0 || place == 2 || place == 4; }
    // 1 -> 0, 3 -> 2, 5 -> 4, any other p -> p + 1.
    static int32_t PartnerPosition(int32_t place);

private:
    bool HoldsType(int32_t place) const { return !m_entries[place].second.IsEmpty(); }
    void Swap(int32_t from, int32_t to);
    void ArrangeRow(const int32_t (&row)[3], int32_t single, int32_t first, int32_t second);

    Entry m_entries[kPlaceCount];
};
