#pragma once
// The common part of every unit type: its identifier (UNIT_ID) and unit category (UNIT_CAT).
#include "GlobalData/IUsUnit.h"

class CDBTable;

// The common part's fields, as the unit generator copies them.
struct TUsUnitData {
    CNorvastID id;
    LUnitCategory category;
};

class TUsUnitImpl : public IUsUnit {
public:
    // Empty identifier, unresolved category.
    TUsUnitImpl() = default;
    // Reads UNIT_ID and UNIT_CAT of the current row.
    TUsUnitImpl(CDBTable& table, const CGlobalData& holder);
    // Copies the fields without a check.
    explicit TUsUnitImpl(const TUsUnitData& data);
    ~TUsUnitImpl() override;

    // A bare common part offers no view.
    IUsUnitExtension* Cast(EUsView view) override;
    const LUnitCategory& GetCategory() const override { return m_category; }
    // The part's own link check: nothing.
    virtual void Link(const CGlobalData& holder);

    void GetData(TUsUnitData& out) const;

private:
    LUnitCategory m_category;
};
