#pragma once
// The attack-group decorator: changes the primary attack of the soldier view (damage, power,
// initiative and drain) through its CAttackModified; the second attack is never changed.
#include "GlobalData/CAttackModified.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/IUsUnit.h"

class CUmAttack : public IUsUnit, public IUsSoldier, public CUmModifier {
public:
    // The element values, as the rows of "GModifL.dbf" set them.
    struct Elements {
        bool hasDamage = false;
        CPercent damage;
        bool hasPower = false;
        CPercent power;
        bool hasInitiative = false;
        CPercent initiative;
        bool hasDrain = false;
        CPercent drain;
        CTextRef description;
    };

    CUmAttack(const CNorvastID& modifierId, const Elements& elements);
    // Reads the modifier's rows of the filtered "GModifL.dbf".
    CUmAttack(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder);
    // Copies the element values and the attack view with its percentages.
    CUmAttack(const CUmAttack& other) = default;
    ~CUmAttack() override;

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
    int GetHitPoints() const override { return Inner().GetHitPoints(); }
    CPercent& GetArmor(CPercent& out) const override { return Inner().GetArmor(out); }
    const CNorvastID& GetBaseUnitId() const override { return Inner().GetBaseUnitId(); }
    const LDeathAnimCategory& GetDeathAnim() const override { return Inner().GetDeathAnim(); }
    const CPercent& GetRegen() const override { return Inner().GetRegen(); }
    int GetXpNext() const override { return Inner().GetXpNext(); }
    int GetXpKilled() const override { return Inner().GetXpKilled(); }
    const LImmuneCat& GetImmunityByClass(const LAttackClass& attackClass) const override {
        return Inner().GetImmunityByClass(attackClass);
    }
    const LImmuneCat& GetImmunityBySource(const LAttackSource& source) const override {
        return Inner().GetImmunityBySource(source);
    }
    // The wrapped view's attack seen through this decorator; null when the wrapped view has none.
    IAttack* GetAttack() const override;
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
    void CopyPercentagesToAttack();

    Elements m_elements;
    // Refreshed with the wrapped attack on every GetAttack.
    mutable CAttackModified m_attack;
};
