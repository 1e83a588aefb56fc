#pragma once
// The map element plan of a scenario: which map elements (cities, sites, ruins, stacks, bags ...)
// cover each cell, so that a cell can be asked what stands on it without a walk over all objects.
// Each element type belongs to one of two indexes, the area index (objects that cover an area) or
// the point index (stacks, bags, tombs, rods). Each index is a vector with one entry per covered
// cell, ordered by y and then by x; two occupancy bits per cell (one per index) answer at once
// whether anything covers it.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

#include <cstdint>

class IMapElement;

class CNorvastPlan : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypePlan;
    // The occupancy bytes are laid out for the largest map: 144 rows of 36 bytes, four cells a byte.
    static constexpr int32_t kMaxSide = 144;
    static constexpr int32_t kRowBytes = 36;

    enum EIndex : int32_t {
        kAreaIndex = 0,
        kPointIndex = 1,
        kNoIndex = -1, // not a map element
    };

    struct Entry {
        // x in the high 16 bits and y in the low 16 bits, both signed.
        uint32_t key = 0;
        CNorvastID element;

        int32_t GetX() const { return static_cast<int16_t>(key >> 16); }
        int32_t GetY() const { return static_cast<int16_t>(key & 0xFFFFu); }
        static uint32_t MakeKey(int32_t x, int32_t y) {
            return (static_cast<uint32_t>(static_cast<uint16_t>(x)) << 16) | static_cast<uint16_t>(y);
        }
    };

    // A plan of side 0: every cell lies outside until it is read or made with a side.
    explicit CNorvastPlan(const CNorvastID& id);
    // An empty plan for a map of `side` cells; a side that is not a map size leaves 0.
    CNorvastPlan(const CNorvastID& id, int32_t side);
    ~CNorvastPlan() override;

    // The index of an identifier type, kNoIndex for a type that is not a map element.
    static EIndex GetIndexOfType(int type);
    // One of the map sizes 48, 72, 96, 120, 144.
    static bool IsMapSide(int32_t side);

    int32_t GetSide() const { return m_side; }
    // The 144 x 36 occupancy bytes: cell (x, y) owns two bits of byte y * 36 + x / 4, for
    // k = x mod 4 the bit 2 * 4^k (area index) and the bit 4^k (point index).
    const uint8_t* GetOccupancy() const { return m_bits; }
    const KyVector<Entry>& GetEntries(EIndex index) const;

    bool IsInside(const CKyPoint& cell) const;
    // The rectangle x0, y0, x1, y1 with exclusive ends.
    bool IsRectInside(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
    // Either occupancy bit of the cell is set; false outside.
    bool HasElementAt(const CKyPoint& cell) const;
    // The first element of this type among the cell's entries (an entry goes in before the others of
    // its cell); empty when none. A type that is not a map element is looked up in the point index.
    CNorvastID GetObjectAt(const CKyPoint& cell, int type) const;
    // GetObjectAt of the identifier's type finds exactly this element.
    bool IsObjectAt(const CKyPoint& cell, const CNorvastID& element) const;
    // IsObjectAt holds for every cell of the rectangle at `position` of `size` (true for one of no
    // cells): a row's cells follow one another in the index, so a row takes one search.
    bool IsObjectOnRect(const CKyPoint& position, const CKyPoint& size, const CNorvastID& element) const;
    // An entry of the cell, in the point index and then in the area index, has one of the `count`
    // types of `types`.
    bool HasElementOfTypes(const CKyPoint& cell, const int* types, int32_t count) const;
    // Empties `elements`, then appends the cell's elements of the point index and then of the area
    // index; false outside the map.
    bool GetObjectsAt(KyVector<CNorvastID>& elements, const CKyPoint& cell) const;
    // Calls visit(element, index) for the cell's entries in GetObjectsAt's order, without a list:
    // the route search asks this for every cell it meets. Nothing outside the map.
    template <class Visit>
    void VisitObjectsAt(const CKyPoint& cell, Visit&& visit) const {
        if (!IsInside(cell)) return;
        const uint32_t key = Entry::MakeKey(cell.x, cell.y);
        for (EIndex index : {kPointIndex, kAreaIndex}) {
            const KyVector<Entry>& entries = GetEntries(index);
            for (auto it = LowerBound(entries, cell.x, cell.y); it != entries.end() && it->key == key; ++it)
                visit(it->element, index);
        }
    }

    // Adds an entry for every cell of the element, and sets the occupancy bits of its cells inside
    // the map. Without `skipChecks` the element must lie inside the map and no cell of it may hold
    // an element of the same type already. False, and nothing changed, for a null element, one that
    // is no scenario object, one whose type is not a map element, or a refused check.
    bool AddElement(const IMapElement* element, bool skipChecks);
    // Removes the element's entries; the occupancy bit of a cell inside the map is cleared when no
    // entry of the index is left there. Without `skipChecks` the element must lie inside the map.
    bool RemoveElement(const IMapElement* element, bool skipChecks);

    // Stream "SMapEl.dbf": the side and the number of entries through the count stream, then one
    // record per entry, those of the area index first. Reading sorts both indexes and rebuilds the
    // occupancy bits.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Takes the other plan's side and entries as a copy through Stream would, without the records.
    // False, nothing changed, where that copy would not give the same plan or would fail: a side that
    // is no map size, an entry outside the map, in the wrong index or out of order.
    bool CopyFrom(const CNorvastPlan& other);
    // Every entry of the area index lies inside the element it names; every entry of the point index
    // that names an element lies at exactly its position. An entry naming no object of the map, or
    // an object that is no map element, is invalid.
    bool IsValid(INorvastObjectMap* map) override;

private:
    // The first entry of the cell or after it, in the vector's order.
    static KyVector<Entry>::const_iterator LowerBound(const KyVector<Entry>& entries, int32_t x, int32_t y);
    static bool HasCellEntry(const KyVector<Entry>& entries, int32_t x, int32_t y);
    bool GetBit(int32_t x, int32_t y, EIndex index) const;
    void SetBit(int32_t x, int32_t y, EIndex index, bool on);
    void RebuildBits();
    KyVector<Entry>& EntriesOf(EIndex index) { return index == kAreaIndex ? m_area : m_point; }

    int32_t m_side = 0;
    uint8_t m_bits[kMaxSide * kRowBytes] = {};
    KyVector<Entry> m_area;
    KyVector<Entry> m_point;
};

// Category and number of the scenario identifier, type PN, counter 0.
CNorvastID GetNorvastPlanId(const CNorvastID& scenarioId);
// The plan of the map, for reading or for change; null when absent or of another class.
CNorvastPlan* GetNorvastPlan(const INorvastObjectMap* map);
CNorvastPlan* GetNorvastPlanForChange(INorvastObjectMap* map);

// The validity checks of map elements against the map's plan: the plan holds the element's
// identifier, for its type, at its position (one cell) or at every cell of its rectangle. False
// without a plan and for an element of no size.
bool IsElementOnPlanCell(const INorvastObjectMap* map, const CNorvastID& id, const IMapElement& element);
bool IsElementOnPlanRect(const INorvastObjectMap* map, const CNorvastID& id, const IMapElement& element);
