/*
 * Supplies the identifier and category shared by the unit types, with a Cast and Link that do
 * nothing until a composed type overrides them.
 */
#include "GlobalData/TUsUnitImpl.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"

TUsUnitImpl::TUsUnitImpl(CDBTable& table, const CGlobalData& holder) {
    CNorvastID id;
    DbReadId(id, table, "UNIT_ID");
    SetId(id);
    ReadEnumField(m_category, table, "UNIT_CAT", holder.GetEnumTable<LUnitCategory>());
}

TUsUnitImpl::TUsUnitImpl(const TUsUnitData& data) : m_category(data.category) {
    // The identifier is stored through the base class's setter, not in a member here.
    SetId(data.id);
}

TUsUnitImpl::~TUsUnitImpl() = default;

IUsUnitExtension* TUsUnitImpl::Cast(EUsView) {
    return nullptr;
}

void TUsUnitImpl::Link(const CGlobalData&) {}

void TUsUnitImpl::GetData(TUsUnitData& out) const {
    out.id = GetId();
    out.category = m_category;
}
