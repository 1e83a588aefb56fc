#pragma once
// The units table of the global data (slot 37): every unit type of "GUnits.dbf" by identifier, the
// ordinal of each loaded type (its position in identifier order at the end of loading) and their
// count. The unit generator adds generated types while a game runs; they have no ordinal and do not
// change the count. Look-ups, insertions and iteration are safe across threads (CSharedObjectTable).
#include "GlobalData/CSharedObjectTable.h"
#include "GlobalData/IUsUnit.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGlobalData;

class CUnitTypeTable : public CSharedObjectTable {
public:
    static constexpr const char* kFileName = "GUnits.dbf";
    // What GetIndex answers for an identifier without an ordinal.
    static constexpr uint16_t kNoOrdinal = 0xFFFF;
    using MakeUnit = std::function<std::unique_ptr<IUsUnit>()>;

    // An empty table, filled through AddLoaded and closed by FinishLoading (as LoadUnitTypes
    // builds the table of "GUnits.dbf").
    CUnitTypeTable() = default;
    ~CUnitTypeTable() override;

    IUsUnit* Find(const CNorvastID& id) const { return static_cast<IUsUnit*>(CSharedObjectTable::Find(id)); }
    // For the unit generator: false for null or an identifier already present.
    bool Add(IUsUnit* unit) { return CSharedObjectTable::Add(unit); }
    // The type of `id`, or the one `make` builds and this call inserts, checked and inserted in one
    // step (see CSharedObjectTable::FindOrAdd).
    IUsUnit* FindOrAdd(const CNorvastID& id, const MakeUnit& make);
    // Loading: a loaded type (it gets an ordinal when loading finishes).
    bool AddLoaded(IUsUnit* unit) { return CSharedObjectTable::AddLoaded(unit); }
    // Ends loading: compacts the loaded types and numbers them in identifier order.
    void FinishLoading();

    // The ordinal of a loaded type; kNoOrdinal for any other identifier.
    uint16_t GetIndex(const CNorvastID& id) const;
    // The loaded type of that ordinal; null outside 0..count-1.
    IUsUnit* FindByIndex(int ordinal) const;
    // The number of loaded types.
    int GetCount() const { return m_count; }

    // Link of every loaded type in identifier order, through its IUsGlobal view.
    void LinkAll(const CGlobalData& holder) const;

private:
    int m_count = 0;
};
