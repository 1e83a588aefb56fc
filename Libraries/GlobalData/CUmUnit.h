#pragma once
// The unit-group decorator: changes the soldier view (hit points, armour, regeneration and the
// immunities against one attack source and one attack class).
#include "GlobalData/CUmDecorator.h"

class CUmUnit : public CUmSoldierDecorator {
public:
    // The element values, as the rows of "GModifL.dbf" set them.
    struct Elements {
        bool hasHitPoints = false;
        CPercent hitPoints;
        bool hasRegen = false;
        CPercent regen;
        bool hasArmor = false;
        int32_t armor = 0;
        // Unresolved while not set.
        LAttackSource immunitySource;
        LImmuneCat immunitySourceCat;
        LAttackClass immunityClass;
        LImmuneCat immunityClassCat;
        CTextRef description;
    };

    // A decorator with the given values (for tools and tests).
    CUmUnit(const CNorvastID& modifierId, const Elements& elements);
    // Reads the modifier's rows of the filtered "GModifL.dbf".
    CUmUnit(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder);
    CUmUnit(const CUmUnit& other) = default;
    ~CUmUnit() override;

    const Elements& GetElements() const { return m_elements; }

    // IUsSoldier: what the unit group changes.
    int GetHitPoints() const override;
    CPercent& GetArmor(CPercent& out) const override;
    const CPercent& GetRegen() const override;
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override;
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override;

    // CUmModifier
    CUmModifier* Clone() const override;
    bool IsNegative() const override;
    bool IsPositive() const override;
    bool HasElement(int element) const override;
    int GetValue() const override;
    const char* GetModifierDescription() const override { return m_elements.description.GetText(); }

private:
    Elements m_elements;
};
