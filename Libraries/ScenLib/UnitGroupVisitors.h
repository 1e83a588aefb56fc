#pragma once
// The visitors that change unit groups, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

// Removes a unit from the group of its holder (a stack, a fortification or a ruin) and erases it
// with its spell effects. The two flags go to the group's CanRemoveUnit unchanged.
class CVisitorRmvUnitFromGroup : public CScenarioVisitor {
public:
    CVisitorRmvUnitFromGroup(const CNorvastID& unit, const CNorvastID& holder, bool flagA, bool flagB,
                             INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_holder(holder), m_flagA(flagA), m_flagB(flagB) {}
    // The holder has a group, the unit exists and the group lets it go.
    bool CanApply() override;
    // The group's removal, the unit's release and erasure, then its spell effects; a refusal stops
    // there, the steps done staying done.
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_holder;
    bool m_flagA;
    bool m_flagB;
};

bool VisitorRmvUnitFromGroup(const CNorvastID& unit, const CNorvastID& holder, bool flagA, bool flagB,
                             INorvastObjectMap* map, int mode);
