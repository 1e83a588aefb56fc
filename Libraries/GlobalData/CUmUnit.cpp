/*
 * Answers the soldier questions of a unit through one unit-group modifier, each time starting from
 * the wrapped view's answer. Hit points and armour are changed and clamped, regeneration takes the
 * better of two values, and an immunity can only be raised. Because the inner call comes first,
 * the layers of a chain work from the unit type outward. The element values are set during
 * construction and only read afterwards.
 */
#include "GlobalData/CUmUnit.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/KyDbException.h"

namespace {

// The immunity rule of one decorator layer: the modifier raises the inner answer for the one
// source (or class) it names, never lowers it.
template <class Key>
const LImmuneCat& RaiseImmunity(const LImmuneCat& inner, const Key& asked, const Key& set,
                                const LImmuneCat& cat) {
    // Another source or class than the one named passes straight through, as does everything when
    // the modifier names none.
    if (!set.IsResolved() || !(set == asked)) return inner;
    const bool catResolved = cat.IsResolved();
    // The stronger category wins whichever side holds it: inner once with modifier always gives
    // always, and inner always with modifier once stays always. Testing always before once is what
    // keeps the second case from being lowered.
    if ((catResolved && cat == LImmuneCat::L_ALWAYS) || inner == LImmuneCat::L_ALWAYS)
        return LImmuneCat::L_ALWAYS;
    if ((catResolved && cat == LImmuneCat::L_ONCE) || inner == LImmuneCat::L_ONCE) return LImmuneCat::L_ONCE;
    return inner;
}

// One immunity element is reported under two bits, so the category must match as well. An
// unresolved value on either side answers false.
template <class Key>
bool ImmunityIs(const Key& set, const LImmuneCat& cat, const LImmuneCat& wanted) {
    return set.IsResolved() && cat.IsResolved() && wanted.IsResolved() && cat == wanted;
}

} // namespace

CUmUnit::CUmUnit(const CNorvastID& modifierId, const Elements& elements)
    : CUmSoldierDecorator(modifierId), m_elements(elements) {}

CUmUnit::CUmUnit(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder)
    : CUmSoldierDecorator(modifierId) {
    Elements& e = m_elements;
    ReadRows(rows, holder, e.description, [&](const LModifierElement& element) {
        if (element == LModifierElement::L_HP) {
            ReadPercentElement(rows, element, e.hasHitPoints, e.hitPoints, false);
        } else if (element == LModifierElement::L_REGENERATION) {
            // Unlike hit points, regeneration refuses negative rows. GetRegen keeps the larger
            // value, so a negative one could not lower a better inner answer.
            ReadPercentElement(rows, element, e.hasRegen, e.regen, true);
        } else if (element == LModifierElement::L_ARMOR) {
            ReadNumberElement(rows, element, e.hasArmor, e.armor);
        } else if (element == LModifierElement::L_IMMUNITY) {
            // The row carries a pair. The source selects the attacks and the category gives the
            // strength; without a resolved category RaiseImmunity leaves the inner answer alone.
            ReadEnumField(e.immunitySource, rows, "IMMUNITY", holder.GetEnumTable<LAttackSource>());
            ReadEnumField(e.immunitySourceCat, rows, "IMMUNECAT", holder.GetEnumTable<LImmuneCat>());
        } else if (element == LModifierElement::L_IMMUNITYCLASS) {
            ReadEnumField(e.immunityClass, rows, "IMMUNITYC", holder.GetEnumTable<LAttackClass>());
            ReadEnumField(e.immunityClassCat, rows, "IMMUNECATC", holder.GetEnumTable<LImmuneCat>());
        } else {
            return false;
        }
        return true;
    });
}

CUmUnit::~CUmUnit() = default;

int CUmUnit::GetHitPoints() const {
    return UmClamp(m_elements.hitPoints.Apply(Inner().GetHitPoints()), kUnitHitPointsMin, kUnitHitPointsMax);
}

CPercent& CUmUnit::GetArmor(CPercent& out) const {
    // The inner armour goes into a local, and `out` is written once with the clamped sum. The
    // modifier adds points, not a share: 30 with a value of 20 gives 50 before the clamp.
    CPercent inner;
    Inner().GetArmor(inner);
    int64_t armor = static_cast<int64_t>(inner.Get()) + m_elements.armor;
    out = CPercent(static_cast<int32_t>(UmClamp<int64_t>(armor, kUnitArmorMin, kUnitArmorMax)));
    return out;
}

const CPercent& CUmUnit::GetRegen() const {
    const CPercent& inner = Inner().GetRegen();
    // The larger value wins and nothing is summed: 10 inside and 15 here give 15. When this layer
    // wins, the reference points into this decorator and must not outlive it.
    return inner.Get() > m_elements.regen.Get() ? inner : m_elements.regen;
}

const LImmuneCat& CUmUnit::GetImmunityByClass(const LAttackClass& attackClass) const {
    return RaiseImmunity(Inner().GetImmunityByClass(attackClass), attackClass, m_elements.immunityClass,
                         m_elements.immunityClassCat);
}

const LImmuneCat& CUmUnit::GetImmunityBySource(const LAttackSource& source) const {
    return RaiseImmunity(Inner().GetImmunityBySource(source), source, m_elements.immunitySource,
                         m_elements.immunitySourceCat);
}

CUmModifier* CUmUnit::Clone() const {
    return new CUmUnit(*this);
}

bool CUmUnit::IsNegative() const {
    const Elements& e = m_elements;
    bool malus = e.armor < 0 || e.hitPoints.Get() < 0 || e.regen.Get() < 0;
    // Any named immunity makes the modifier count as a bonus instead, even beside lowered armour
    // or hit points.
    return malus && !e.immunitySource.IsResolved() && !e.immunityClass.IsResolved();
}

bool CUmUnit::IsPositive() const {
    const Elements& e = m_elements;
    return e.armor > 0 || e.hitPoints.Get() > 0 || e.regen.Get() > 0 || e.immunitySource.IsResolved() ||
           e.immunityClass.IsResolved();
}

bool CUmUnit::HasElement(int element) const {
    const Elements& e = m_elements;
    switch (element) {
    case kUmHitPoints:
        return e.hitPoints.Get() != 0;
    case kUmRegeneration:
        return e.regen.Get() != 0;
    case kUmArmor:
        return e.armor != 0;
    case kUmImmunityAlways:
        return ImmunityIs(e.immunitySource, e.immunitySourceCat, LImmuneCat::L_ALWAYS);
    case kUmImmunityOnce:
        return ImmunityIs(e.immunitySource, e.immunitySourceCat, LImmuneCat::L_ONCE);
    case kUmImmunityClassAlways:
        return ImmunityIs(e.immunityClass, e.immunityClassCat, LImmuneCat::L_ALWAYS);
    case kUmImmunityClassOnce:
        return ImmunityIs(e.immunityClass, e.immunityClassCat, LImmuneCat::L_ONCE);
    default:
        return false;
    }
}

int CUmUnit::GetValue() const {
    const Elements& e = m_elements;
    // The first non-zero value in this order wins, so armour shows only when hit points and
    // regeneration are both 0. For an immunity the number is that of the source or class, not of
    // its category.
    if (e.hitPoints.Get() != 0) return e.hitPoints.Get();
    if (e.regen.Get() != 0) return e.regen.Get();
    if (e.armor != 0) return e.armor;
    if (e.immunitySource.IsResolved() && e.immunitySource.GetValue() != 0) return e.immunitySource.GetValue();
    if (e.immunityClass.IsResolved() && e.immunityClass.GetValue() != 0) return e.immunityClass.GetValue();
    return 0;
}
