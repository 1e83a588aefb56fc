/*
 * Answers the leader questions of a scenario unit through one stack-group modifier. Each changed
 * answer asks the wrapped view first, applies this layer's element value and clamps numbers, so
 * stacked modifiers build on each other's results. Either constructor fixes the element values,
 * from table rows or from a ready set, and the other methods only read them. The applicability
 * tests let an owner refuse a modifier before a clone is linked into a chain.
 */
#include "GlobalData/CUmStack.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/KyDbException.h"

CUmStack::CUmStack(const CNorvastID& modifierId, const Elements& elements)
    : CUmDecorator(modifierId), m_elements(elements) {}

CUmStack::CUmStack(const CNorvastID& modifierId, CDBTable& rows, const CGlobalData& holder)
    : CUmDecorator(modifierId) {
    Elements& e = m_elements;
    // Each row names one element. A row outside the stack group answers false, which makes
    // ReadRows throw, so such a record never becomes a stack modifier.
    ReadRows(rows, holder, e.description, [&](const LModifierElement& element) {
        if (element == LModifierElement::L_MOVE_ALLOWANCE) {
            ReadPercentElement(rows, element, e.hasMovement, e.movement, false);
        } else if (element == LModifierElement::L_SCOUTING_RANGE) {
            ReadNumberElement(rows, element, e.hasScout, e.scout);
        } else if (element == LModifierElement::L_LEADERSHIP) {
            ReadNumberElement(rows, element, e.hasLeadership, e.leadership);
        } else if (element == LModifierElement::L_MOVE_ABILITY) {
            ReadEnumField(e.moveGround, rows, "MOVE", holder.GetEnumTable<LGroundCategory>());
        } else if (element == LModifierElement::L_LEADER_ABILITY) {
            ReadEnumField(e.leaderAbility, rows, "ABILITY", holder.GetEnumTable<LLeaderAbility>());
        } else {
            return false;
        }
        return true;
    });
}

CUmStack::~CUmStack() = default;

int CUmStack::GetMovement() const {
    return UmClamp(m_elements.movement.Apply(Inner().GetMovement()), kUnitMoveMin, kUnitMoveMax);
}

bool CUmStack::CanMoveOn(const LGroundCategory& ground) const {
    // The modifier can only add a ground: an inner yes stands, and an unset ground matches
    // nothing.
    if (Inner().CanMoveOn(ground)) return true;
    return m_elements.moveGround.IsResolved() && m_elements.moveGround == ground;
}

int CUmStack::GetScout() const {
    // Summed in 64 bits so that a large table value cannot overflow before the clamp.
    int64_t scout = static_cast<int64_t>(Inner().GetScout()) + m_elements.scout;
    return static_cast<int>(UmClamp<int64_t>(scout, kUnitScoutMin, kUnitScoutMax));
}

int CUmStack::GetLeadership() const {
    int64_t leadership = static_cast<int64_t>(Inner().GetLeadership()) + m_elements.leadership;
    return static_cast<int>(UmClamp<int64_t>(leadership, kUnitLeadershipMin, kUnitLeadershipMax));
}

bool CUmStack::HasAbility(const LLeaderAbility& ability) const {
    if (Inner().HasAbility(ability)) return true;
    return m_elements.leaderAbility.IsResolved() && m_elements.leaderAbility == ability;
}

CUmModifier* CUmStack::Clone() const {
    return new CUmStack(*this);
}

bool CUmStack::CanApplyAtLeadership(const int* leadership) const {
    if (!leadership) return true;
    // Refuses a change the clamp in GetLeadership would swallow: -1 at the minimum or +1 at the
    // maximum. With a leadership value of 0 neither test applies.
    if (m_elements.leadership < 0 && *leadership == kUnitLeadershipMin) return false;
    if (m_elements.leadership > 0 && *leadership == kUnitLeadershipMax) return false;
    return true;
}

bool CUmStack::CanApplyToUnit(const IUsUnit* unit) const {
    // Asking the view rather than the bare type makes an ability granted by an earlier modifier
    // count as present, so the same grant is refused twice over.
    const IUsStackLeader* leader = QueryIUsStackLeader(unit);
    if (!leader) return false;
    return !m_elements.leaderAbility.IsResolved() || !leader->HasAbility(m_elements.leaderAbility);
}

bool CUmStack::CanApplyToCategory(const LUnitCategory& category) const {
    if (!category.IsResolved()) return false;
    return category == LUnitCategory::L_LEADER || category == LUnitCategory::L_NOBLE ||
           category == LUnitCategory::L_SUMMON || category == LUnitCategory::L_ILLUSION;
}

bool CUmStack::IsNegative() const {
    const Elements& e = m_elements;
    bool malus = e.scout < 0 || e.leadership < 0 || e.movement.Get() < 0;
    // A granted ground or ability is a gain, so it makes the answer false even beside a negative
    // number.
    return malus && !e.moveGround.IsResolved() && !e.leaderAbility.IsResolved();
}

bool CUmStack::IsPositive() const {
    const Elements& e = m_elements;
    return e.scout > 0 || e.leadership > 0 || e.movement.Get() > 0 || e.moveGround.IsResolved() ||
           e.leaderAbility.IsResolved();
}

bool CUmStack::HasElement(int element) const {
    // Judged by the values, not the has flags, so a set filled in by hand answers correctly
    // without them.
    const Elements& e = m_elements;
    switch (element) {
    case kUmMoveAllowance:
        return e.movement.Get() != 0;
    case kUmScoutingRange:
        return e.scout != 0;
    case kUmLeadership:
        return e.leadership != 0;
    case kUmMoveAbility:
        return e.moveGround.IsResolved();
    case kUmLeaderAbility:
        return e.leaderAbility.IsResolved();
    default:
        return false;
    }
}

int CUmStack::GetValue() const {
    const Elements& e = m_elements;
    // The order decides which value is shown: scout 2 with leadership 1 and no movement change
    // gives 2.
    if (e.movement.Get() != 0) return e.movement.Get();
    if (e.scout != 0) return e.scout;
    if (e.leadership != 0) return e.leadership;
    if (e.moveGround.IsResolved() && e.moveGround.GetValue() != 0) return e.moveGround.GetValue();
    if (e.leaderAbility.IsResolved() && e.leaderAbility.GetValue() != 0) return e.leaderAbility.GetValue();
    return 0;
}
