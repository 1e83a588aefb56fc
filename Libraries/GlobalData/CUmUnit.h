#pragma once
// The unit-group decorator: changes the soldier view (hit points, armour, regeneration and the
// immunities against one attack source and one attack class).
#include "GlobalData/CUmModifier.h"
#include "GlobalData/IUsUnit.h"

class CUmUnit : public IUsUnit, public IUsSoldier, public CUmModifier {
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

    // IUsUnit
    IUsUnitExtension* Cast(EUsView view) override;
    const LUnitCategory& GetCategory() const override;

    // IUsSoldier
    const char* GetName() const override { return Inner().GetName(); }
    const char* GetDescription() const override { return Inner().GetDescription(); }
    const CNorvastID& GetRaceId() const override { return Inner().GetRaceId(); }
    const LSubRaceCategory& GetSubRace() const override { return Inner().GetSubRace(); }
    const LUnitBranch& GetBranch() const override { return Inner().GetBranch(); }
    bool IsSizeSmall() const override { return Inner().IsSizeSmall(); }
    bool IsSexMale() const override { return Inner().IsSexMale(); }
    int GetLevel() const override { return Inner().GetLevel(); }
    int GetHitPoints() const override;
    CPercent& GetArmor(CPercent& out) const override;
    const CNorvastID& GetBaseUnitId() const override { return Inner().GetBaseUnitId(); }
    const LDeathAnimCategory& GetDeathAnim() const override { return Inner().GetDeathAnim(); }
    const CPercent& GetRegen() const override;
    int GetXpNext() const override { return Inner().GetXpNext(); }
    int GetXpKilled() const override { return Inner().GetXpKilled(); }
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override;
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override;
    IAttack* GetAttack() const override { return Inner().GetAttack(); }
    IAttack* GetAttack2() const override { return Inner().GetAttack2(); }
    bool AttacksTwice() const override { return Inner().AttacksTwice(); }
    const CCurrency& GetEnrollCost() const override { return Inner().GetEnrollCost(); }
    const CCurrency& GetReviveCost() const override { return Inner().GetReviveCost(); }
    const CCurrency& GetHealCost() const override { return Inner().GetHealCost(); }
    const CCurrency& GetTrainingCost() const override { return Inner().GetTrainingCost(); }
    const CNorvastID& GetDynUpgrade1() const override { return Inner().GetDynUpgrade1(); }
    int GetDynUpgradeLevel() const override { return Inner().GetDynUpgradeLevel(); }
    const CNorvastID& GetDynUpgrade2() const override { return Inner().GetDynUpgrade2(); }
    bool IsWaterOnly() const override { return Inner().IsWaterOnly(); }

    // CUmModifier
    CUmModifier* Clone() const override;
    bool CanApplyAtLeadership(const int* leadership) const override;
    bool CanApplyToUnit(const IUsUnit* unit) const override;
    bool CanApplyToCategory(const LUnitCategory& category) const override;
    bool IsNegative() const override;
    bool IsPositive() const override;
    bool HasElement(int element) const override;
    int GetValue() const override;
    const char* GetModifierDescription() const override { return m_elements.description.GetText(); }
    void UpdateUnitId() override;
    IUsUnit* AsUnit() override { return this; }
    const IUsUnit* AsUnit() const override { return this; }

private:
    // The soldier view of the wrapped view, or neutral answers when there is none.
    const IUsSoldier& Inner() const;

    Elements m_elements;
};
