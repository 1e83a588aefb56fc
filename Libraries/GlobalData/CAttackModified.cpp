/*
 * Presents a borrowed attack with its initiative, power, damage and drain changed by percentages.
 * Each getter asks the base at the time of the call, applies its percentage and clamps the result,
 * so nothing computed is kept and one decorator can serve as the base of another.
 */
#include "GlobalData/CAttackModified.h"

#include "GlobalData/CUmModifier.h"

#include <cstdint>

CAttackModified::~CAttackModified() = default;

void CAttackModified::SetBase(const IAttack* base) {
    m_base = base;
    // The view keeps the identifier of the attack it modifies.
    SetId(base ? base->GetId() : g_emptyNorvastId);
}

void CAttackModified::SetPercentages(const CPercent& initiative, const CPercent& power,
                                     const CPercent& damage, const CPercent& drain) {
    m_initiative = initiative;
    m_power = power;
    m_damage = damage;
    m_drain = drain;
}

// Without a base the null attack answers, so the getters need no test of their own.
const IAttack& CAttackModified::Base() const {
    return m_base ? *m_base : CUmModifier::NullAttack();
}

int CAttackModified::GetInitiative() const {
    return UmClamp(m_initiative.Apply(Base().GetInitiative()), kAttackInitiativeMin, kAttackInitiativeMax);
}

CPercent& CAttackModified::GetPower(CPercent& out) const {
    CPercent base;
    Base().GetPower(base);
    out = CPercent(UmClamp(m_power.Apply(base.Get()), kAttackPowerMin, kAttackPowerMax));
    return out;
}

int CAttackModified::GetQtyDamage() const {
    // Every layer clamps, also over an attack whose base deals no damage.
    return UmClamp(m_damage.Apply(Base().GetQtyDamage()), kAttackDamageMin, kAttackDamageMax);
}

int CAttackModified::GetDrain(int damage) const {
    // Without damage there is no drain, and the base is not asked.
    if (damage <= 0) return 0;
    // Drains of stacked layers add up, each taken from the same damage. The sum is formed in 64
    // bits so that it cannot overflow before the clamp.
    int64_t drain = static_cast<int64_t>(Base().GetDrain(damage)) + m_drain.Of(damage);
    return static_cast<int>(UmClamp<int64_t>(drain, INT32_MIN, INT32_MAX));
}
