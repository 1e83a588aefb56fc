#pragma once
// Hiring units: the player fills the free places of its garrisons, a melee fighter where there is
// none, a large unit where there is none, and random units for the rest; the two fortifications
// farthest from the capital and those with a visiting stack score higher.
#include "ai/Strat/IAiStratAction.h"

#include <vector>

// The first place 0..5 at which the add-unit check takes the type into the fortification's
// garrison; 6 when none does.
int32_t AiFirstFreePosition(const INorvastObjectMap* map, const CNorvastID& unitType,
                            const CNorvastID& fortification);

// The unit types to hire into the fortification's garrison, one per free place at most (a type may
// come several times); the picks draw with the C runtime's generator.
std::vector<CNorvastID> AiUnitsToHire(const INorvastObjectMap* map, const CNorvastID& player,
                                      const CNorvastID& fortification);

// Its share is 100 % on turn 1, else the attitude record's "B_UNITS" (0 without a record).
class CAiHireUnitList : public CAiStratActionListSimple {
public:
    using CAiStratActionListSimple::CAiStratActionListSimple;
    int Kind() const override { return kAiHireUnits; }
    AiStratShare GetShare(const INorvastObjectMap* map) const override;
    void Generate(AiStratEvals& evals, INorvastObjectMap* map, IAiStratInternal& services) override;
};

// Never skipped by the memory: its target is the empty id.
class CAiHireUnitEval : public IAiStratActionEval {
public:
    CAiHireUnitEval(const CNorvastID& fortification, const CNorvastID& unitType, bool far, bool hasMelee)
        : m_fortification(fortification), m_unitType(unitType), m_far(far), m_hasMelee(hasMelee) {}
    int Kind() const override { return kAiHireUnits; }
    const CNorvastID* GetTargetId() const override { return &m_none; }
    void MakeActions(AiScoredActions& actions, INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_none;
    CNorvastID m_fortification;
    CNorvastID m_unitType;
    bool m_far;
    bool m_hasMelee;
};

class CAiHireUnit : public CAiStratActionSimple {
public:
    CAiHireUnit(const CNorvastID& fortification, const CNorvastID& unitType)
        : CAiStratActionSimple(fortification), m_unitType(unitType) {}
    int Kind() const override { return kAiHireUnits; }
    CNorvastID GetSubjectId() const override { return m_unitType; }
    const char* Describe() const override { return "hire unit"; }
    bool Execute(INorvastObjectMap* map, IAiStratInternal& services) override;

private:
    CNorvastID m_unitType;
};
