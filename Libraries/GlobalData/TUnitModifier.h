#pragma once
// A unit modifier of the global data (one row of "GModif.dbf"): its group decides which decorator
// it is, and its prototype, built from its rows of "GModifL.dbf", is cloned for every unit it acts
// on. Items, spells, leader upgrades and the protection of cities name modifiers by identifier.
#include "GlobalData/CUmModifier.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <memory>

class CDBTable;
class CGlobalData;
class IDBenvironment;
class IUsUnit;

class TUnitModifier : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "GModif.dbf";
    static constexpr const char* kElementsFileName = "GModifL.dbf";

    // Reads the current row of "GModif.dbf" and the modifier's rows of "GModifL.dbf" in `folder`.
    TUnitModifier(CDBTable& table, const char* folder, IDBenvironment* env, const CGlobalData& holder);
    // A record around a ready prototype (for tools and tests); the record takes it.
    TUnitModifier(const CNorvastID& id, const LModifGroup& group, std::unique_ptr<CUmModifier> prototype);
    ~TUnitModifier() override;

    // The prototype's answers.
    virtual bool CanApplyAtLeadership(const int* leadership) const;
    virtual bool CanApplyToUnit(const IUsUnit* unit) const;
    virtual bool CanApplyToCategory(const LUnitCategory& category) const;
    // A new unlinked clone of the prototype, owned by the caller.
    virtual CUmModifier* CreateModifier() const;

    // The same answers under the names the scenario and leader code use.
    bool CanApplyTo(const IUsUnit* unit) const { return CanApplyToUnit(unit); }
    bool AcceptsValue(const int* leadership) const { return CanApplyAtLeadership(leadership); }

    // For questions about a modifier that acts on no unit (HasElement, GetValue, GetDescription).
    const CUmModifier* GetPrototype() const { return m_prototype.get(); }
    const LModifGroup& GetGroup() const { return m_group; }

private:
    LModifGroup m_group;
    std::unique_ptr<CUmModifier> m_prototype;
};

// The modifiers table (slot 38): every row of "GModif.dbf" in `folder`. Throws a KyDbException at
// the first bad row.
std::unique_ptr<CGlobalObjectTable> LoadUnitModifiers(const char* folder, IDBenvironment* env,
                                                      const CGlobalData& holder);
