#pragma once
// The stack-group decorator: changes the leader view (movement, scouting range, leadership, one
// more ground to move on and one more leader ability).
#include "GlobalData/CUmDecorator.h"

class CUmStack : public CUmDecorator<IUsStackLeader, EUsView::kStackLeader> {
public:
    // The element values, as the rows of "GModifL.dbf" set them.
    struct Elements {
        bool hasMovement = false;
        CPercent movement;
        bool hasScout = false;
        int32_t scout = 0;
        bool hasLeadership = false;
        int32_t leadership = 0;
        // Unresolved while not set.
        LGroundCategory moveGround;
        LLeaderAbility leaderAbility;
        CTextRef description;
    };

    CUmStack(const CNorvastID& modifierId, const Elements& elements);
    // Reads the modifier's rows of the filtered "GModifL.dbf".
    CUmStack(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder);
    CUmStack(const CUmStack& other) = default;
    ~CUmStack() override;

    const Elements& GetElements() const { return m_elements; }

    // IUsStackLeader
    int GetMovement() const override;
    const char* GetAbilityText() const override { return Inner().GetAbilityText(); }
    bool CanMoveOn(const LGroundCategory& ground) const override;
    int GetScout() const override;
    int GetLeadership() const override;
    int GetNegotiate() const override { return Inner().GetNegotiate(); }
    bool HasAbility(const LLeaderAbility& ability) const override;

    // CUmModifier
    CUmModifier* Clone() const override;
    bool CanApplyAtLeadership(const int* leadership) const override;
    bool CanApplyToUnit(const IUsUnit* unit) const override;
    bool CanApplyToCategory(const LUnitCategory& category) const override;
    bool IsNegative() const override;
    bool IsPositive() const override;
    bool HasElement(int element) const override;
    int GetValue() const override;
    // The same as GetValue, under the name the leader screens use.
    int GetElementValue() const { return GetValue(); }
    const char* GetModifierDescription() const override { return m_elements.description.GetText(); }

private:
    Elements m_elements;
};
