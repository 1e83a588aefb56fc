#pragma once
// An attack seen through one attack decorator: initiative, power and damage raised or lowered by
// percentages within the attack value limits, and a drain added. Everything else is the base
// attack's answer. The base attack is borrowed and refreshed each time the unit's attack is asked
// for, so one decorator is only used by the thread that owns the unit.
#include "GlobalData/IAttack.h"

class CAttackModified : public IAttack {
public:
    CAttackModified() = default;
    CAttackModified(const CAttackModified& other) = default;
    ~CAttackModified() override;

    void SetBase(const IAttack* base);
    const IAttack* GetBase() const { return m_base; }
    void SetPercentages(const CPercent& initiative, const CPercent& power, const CPercent& damage,
                        const CPercent& drain);

    const char* GetName() const override { return Base().GetName(); }
    const char* GetDescription() const override { return Base().GetDescription(); }
    const LAttackClass& GetAttackClass() const override { return Base().GetAttackClass(); }
    const LAttackSource& GetAttackSource() const override { return Base().GetAttackSource(); }
    int GetInitiative() const override;
    CPercent& GetPower(CPercent& out) const override;
    const LAttackReach& GetAttackReach() const override { return Base().GetAttackReach(); }
    int GetQtyDamage() const override;
    int GetQtyHeal() const override { return Base().GetQtyHeal(); }
    int GetDrain(int damage) const override;
    int GetLevel() const override { return Base().GetLevel(); }
    const CNorvastID& GetAltAttackId() const override { return Base().GetAltAttackId(); }
    bool IsInfinite() const override { return Base().IsInfinite(); }
    // The base attack's record: the plain values, without the percentages.
    void GetData(CAttackData& out) const override { Base().GetData(out); }

private:
    const IAttack& Base() const;

    const IAttack* m_base = nullptr;
    CPercent m_initiative;
    CPercent m_power;
    CPercent m_damage;
    CPercent m_drain;
};
