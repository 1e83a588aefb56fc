#pragma once
// The attack-group decorator: changes the primary attack of the soldier view (damage, power,
// initiative and drain) through its CAttackModified; the second attack is never changed.
#include "GlobalData/CAttackModified.h"
#include "GlobalData/CUmDecorator.h"

class CUmAttack : public CUmSoldierDecorator {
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

    // IUsSoldier: what the attack group changes. The wrapped view's attack seen through this
    // decorator; null when the wrapped view has none.
    IAttack* GetAttack() const override;

    // CUmModifier
    CUmModifier* Clone() const override;
    bool IsNegative() const override;
    bool IsPositive() const override;
    bool HasElement(int element) const override;
    int GetValue() const override;
    const char* GetModifierDescription() const override { return m_elements.description.GetText(); }

private:
    void CopyPercentagesToAttack();

    Elements m_elements;
    // Refreshed with the wrapped attack on every GetAttack.
    mutable CAttackModified m_attack;
};
