#pragma once
// The plumbing the unit-modifier decorators share. A decorator is a unit view of its own that
// answers one extension view itself (the view its group changes) and forwards every other view,
// the category and the unit identifier to the view it wraps. The soldier decorators (unit and
// attack group) further forward every soldier operation their group does not change.
#include "GlobalData/CUmModifier.h"
#include "GlobalData/IUsUnit.h"

template <class View, EUsView kView>
class CUmDecorator : public IUsUnit, public View, public CUmModifier {
public:
    // IUsUnit
    IUsUnitExtension* Cast(EUsView view) override {
        if (view == kView) return static_cast<View*>(this);
        return GetPrev() ? GetPrev()->Cast(view) : nullptr;
    }
    const LUnitCategory& GetCategory() const override {
        static const LUnitCategory unresolved;
        return GetPrev() ? GetPrev()->GetCategory() : unresolved;
    }
    CUmModifier* AsModifier() override { return this; }
    const CUmModifier* AsModifier() const override { return this; }

    // CUmModifier
    void UpdateUnitId() override { SetId(GetPrev() ? GetPrev()->GetId() : g_emptyNorvastId); }
    IUsUnit* AsUnit() override { return this; }
    const IUsUnit* AsUnit() const override { return this; }

protected:
    explicit CUmDecorator(const CNorvastID& modifierId) : CUmModifier(modifierId) {}
    CUmDecorator(const CUmDecorator&) = default;

    // The changed view of the wrapped view, or neutral answers when there is none.
    const View& Inner() const {
        const IUsUnit* prev = GetPrev();
        if constexpr (kView == EUsView::kSoldier) {
            const IUsSoldier* soldier = QueryIUsSoldier(prev);
            return soldier ? *soldier : NullSoldier();
        } else {
            static_assert(kView == EUsView::kStackLeader, "decorators change the soldier or the leader view");
            const IUsStackLeader* leader = QueryIUsStackLeader(prev);
            return leader ? *leader : NullStackLeader();
        }
    }
};

// A decorator of the soldier view: acts on every unit that has one, at any leadership.
class CUmSoldierDecorator : public CUmDecorator<IUsSoldier, EUsView::kSoldier> {
public:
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
    bool CanApplyAtLeadership(const int*) const override { return true; }
    bool CanApplyToUnit(const IUsUnit* unit) const override { return QueryIUsSoldier(unit) != nullptr; }
    bool CanApplyToCategory(const LUnitCategory&) const override { return true; }

protected:
    using CUmDecorator::CUmDecorator;
};
