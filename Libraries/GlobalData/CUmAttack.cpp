/*
 * Overlays percentages on the primary attack of the wrapped soldier view. The element values come
 * either ready-made or from modifier rows, and both constructors end by copying them into the
 * attack view. GetAttack then binds that view to whatever attack the wrapped view gives at that
 * moment.
 */
#include "GlobalData/CUmAttack.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/KyDbException.h"

CUmAttack::CUmAttack(const CNorvastID& modifierId, const Elements& elements)
    : CUmSoldierDecorator(modifierId), m_elements(elements) {
    CopyPercentagesToAttack();
}

CUmAttack::CUmAttack(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder)
    : CUmSoldierDecorator(modifierId) {
    Elements& e = m_elements;
    // The lambda answers true for an element it has stored and false for one outside the attack
    // group, leaving that case to ReadRows.
    ReadRows(rows, holder, e.description, [&](const LModifierElement& element) {
        if (element == LModifierElement::L_QTY_DAMAGE)
            ReadPercentElement(rows, element, e.hasDamage, e.damage, false);
        else if (element == LModifierElement::L_POWER)
            ReadPercentElement(rows, element, e.hasPower, e.power, false);
        else if (element == LModifierElement::L_INITIATIVE)
            ReadPercentElement(rows, element, e.hasInitiative, e.initiative, false);
        else if (element == LModifierElement::L_ATTACK_DRAIN)
            ReadPercentElement(rows, element, e.hasDrain, e.drain, false);
        else
            return false;
        return true;
    });
    // Must follow ReadRows: the attack view holds its own percentages, set only by this call.
    CopyPercentagesToAttack();
}

CUmAttack::~CUmAttack() = default;

void CUmAttack::CopyPercentagesToAttack() {
    m_attack.SetPercentages(m_elements.initiative, m_elements.power, m_elements.damage, m_elements.drain);
}

IAttack* CUmAttack::GetAttack() const {
    // Asked anew each time because the wrapped view can change when the chain is relinked. The
    // answer points into this decorator and must not be used after its deletion.
    IAttack* base = Inner().GetAttack();
    m_attack.SetBase(base);
    return base ? &m_attack : nullptr;
}

CUmModifier* CUmAttack::Clone() const {
    return new CUmAttack(*this);
}

// Not the opposite of IsPositive: damage +20 with initiative -10 makes both true.
bool CUmAttack::IsNegative() const {
    const Elements& e = m_elements;
    return e.damage.Get() < 0 || e.power.Get() < 0 || e.initiative.Get() < 0;
}

bool CUmAttack::IsPositive() const {
    const Elements& e = m_elements;
    return e.damage.Get() > 0 || e.power.Get() > 0 || e.initiative.Get() > 0 || e.drain.Get() > 0;
}

// Tests the values, not the `has` flags, so a flagged element of 0 counts as absent.
bool CUmAttack::HasElement(int element) const {
    const Elements& e = m_elements;
    switch (element) {
    case kUmQtyDamage:
        return e.damage.Get() != 0;
    case kUmPower:
        return e.power.Get() != 0;
    case kUmInitiative:
        return e.initiative.Get() != 0;
    case kUmAttackDrain:
        return e.drain.Get() != 0;
    default:
        return false;
    }
}

// The first non-zero value in the order damage, power, initiative, drain: power 15 with initiative
// 50 gives 15.
int CUmAttack::GetValue() const {
    const Elements& e = m_elements;
    for (const CPercent* p : {&e.damage, &e.power, &e.initiative, &e.drain})
        if (p->Get() != 0) return p->Get();
    return 0;
}
