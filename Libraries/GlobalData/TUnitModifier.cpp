/*
 * Loads unit modifiers as prototypes. The row gives the id and group, the id selects the rows of
 * the second table, and the group picks the class built from them. Eligibility questions are
 * forwarded to the prototype, and CreateModifier clones it so that callers work on their own copy.
 */
#include "GlobalData/TUnitModifier.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmAttack.h"
#include "GlobalData/CUmStack.h"
#include "GlobalData/CUmUnit.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

TUnitModifier::TUnitModifier(CDBTable& table, const char* folder, IDBenvironment* env,
                             const CGlobalData& holder) {
    // The id must be read first, since OpenOwnedRows below selects by it.
    DbReadId(m_id, table, "MODIF_ID");
    ReadEnumField(m_group, table, "SOURCE", holder.GetEnumTable<LModifGroup>());

    CDBTable rows = OpenOwnedRows(env, folder, kElementsFileName, "BELONGS_TO", m_id);
    if (m_group == LModifGroup::L_ATTACK)
        m_prototype = std::make_unique<CUmAttack>(m_id, rows, holder);
    else if (m_group == LModifGroup::L_UNIT)
        m_prototype = std::make_unique<CUmUnit>(m_id, rows, holder);
    else if (m_group == LModifGroup::L_STACK)
        m_prototype = std::make_unique<CUmStack>(m_id, rows, holder);
    else {
        // A group other than these three throws, so a record built from a row always has a
        // prototype.
        char idText[CNorvastID::kTextSize];
        ThrowDbMissing(rows.GetName(), m_id.ToString(idText));
    }
}

TUnitModifier::TUnitModifier(const CNorvastID& id, const LModifGroup& group,
                             std::unique_ptr<CUmModifier> prototype)
    : m_group(group), m_prototype(std::move(prototype)) {
    // The id is a member of the base class, so it cannot be set in the initializer list.
    m_id = id;
}

TUnitModifier::~TUnitModifier() = default;

// The second constructor accepts a null prototype; the answer is then no.
bool TUnitModifier::CanApplyAtLeadership(const int* leadership) const {
    return m_prototype && m_prototype->CanApplyAtLeadership(leadership);
}

bool TUnitModifier::CanApplyToUnit(const IUsUnit* unit) const {
    return m_prototype && unit && m_prototype->CanApplyToUnit(unit);
}

bool TUnitModifier::CanApplyToCategory(const LUnitCategory& category) const {
    return m_prototype && m_prototype->CanApplyToCategory(category);
}

// The caller must take ownership of the raw pointer, as TStrategicSpell::Link does, and must
// expect null when there is no prototype.
CUmModifier* TUnitModifier::CreateModifier() const {
    return m_prototype ? m_prototype->Clone() : nullptr;
}

std::unique_ptr<CGlobalObjectTable> LoadUnitModifiers(const char* folder, IDBenvironment* env,
                                                      const CGlobalData& holder) {
    auto modifiers = std::make_unique<CGlobalObjectTable>();
    ReadGlobalObjectTable(*modifiers, env, folder, TUnitModifier::kFileName, [&](CDBTable& table) {
        return std::make_unique<TUnitModifier>(table, folder, env, holder);
    });
    return modifiers;
}
