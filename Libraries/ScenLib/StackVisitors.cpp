/*
 * Checks and applies changes to a stack that already exists: its movement, owner, orders, leader
 * upgrades, creation level, battle count, visibility and source template. The wrappers at the end
 * pass a request and its mode to RunScenarioVisitor. CanApply reads the map and holds the rules;
 * Apply fetches the stack for change and counts on those rules having been met. A change of owner
 * reaches beyond the one stack: it runs the order visitors for the stacks and templates that
 * defend it, as a check on the const map and for real on the changeable one.
 */
#include "ScenLib/StackVisitors.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CLordLeaderUpg.h"
#include "GlobalData/TUnitModifier.h"
#include "KyBase/KyVector.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/LeaderUpgradeChoices.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackTemplateVisitors.h"

#include <algorithm>

namespace {

// An unresolved order matches nothing; testing that first keeps the comparison from being made on
// an order without a value.
bool StackOrderIs(const LOrderCategory& order, const LOrderCategory& constant) {
    return order.IsResolved() && order == constant;
}

// The map must not be null here. An id that names no sub-race, or one whose category is
// unresolved, counts as not neutral.
bool StackSubRaceIsNeutral(const INorvastObjectMap* map, const CNorvastID& subRace) {
    const auto* object = dynamic_cast<const CNorSubRace*>(map->FindObject(subRace));
    return object && object->GetCategory().IsResolved() &&
           object->GetCategory() == LSubRaceCategory::L_NEUTRAL;
}

// Another existing stack than `self`.
const CNorStack* OtherStackOf(const INorvastObjectMap* map, const CNorvastID& self,
                              const CNorvastID& target) {
    // A stack may not attack, defend or assist itself, so its own id is answered like a missing
    // stack.
    return target == self ? nullptr : GetStack(map, target);
}

// The order a defender falls back to: standing for a neutral owner, else normal.
LOrderCategory DefenderFallbackOrder(const INorvastObjectMap* map, const CNorvastID& owner) {
    // The choice mirrors the order visitors' CanApply, which refuses L_NORMAL to a neutral owner;
    // a fixed L_NORMAL would make the reset fail for neutral defenders.
    return IsNeutralPlayer(owner, map) ? LOrderCategory::L_STAND : LOrderCategory::L_NORMAL;
}

// The stacks, then the stack templates, of another sub-race than `stack`'s that defend it get their
// fallback order, in map order: checked on a const map, applied on a changeable one; the first
// refusal answers false.
template <class Map>
bool ResetDefendersOfStack(Map* map, const CNorvastID& stack) {
    const CNorStack* self = GetStack(map, stack);
    if (!self) return false;
    // This is the sub-race the stack has at the time of the call, so the result depends on whether
    // the owner has been changed yet.
    const CNorvastID subRace = self->GetSubRace();
    // The ids are collected first and the orders changed afterwards, so no order changes while the
    // iterator is still walking the map.
    KyVector<CNorvastID> defenders;
    for (iterator_omap it(map, CNorStack::kType); !it.IsEnd(); it.Next()) {
        const CNorStack* other = GetStack(map, *it.GetId());
        if (!other || other->GetId() == stack) continue;
        // Defenders of the stack's own sub-race are left out: L_DEFEND_STACK is still a valid
        // order for them.
        if (StackOrderIs(other->GetOrder(), LOrderCategory::L_DEFEND_STACK) &&
            other->GetOrderTarget() == stack && other->GetSubRace() != subRace)
            defenders.push_back(other->GetId());
    }
    for (const CNorvastID& defender : defenders) {
        const CNorStack* other = GetStack(map, defender);
        // The last argument picks the standing order, not the AI order. The empty target is
        // required, as neither fallback order accepts one.
        if (!other || !CheckOrApplyScenarioVisitor<CVisitorChangeStackOrder>(
                          map, defender, DefenderFallbackOrder(map, other->GetOwner()), CNorvastID(), false))
            return false;
    }
    // Templates hold a standing order of the same kind but are changed by their own visitor, hence
    // the second pass. It is reached once no stack has refused.
    KyVector<CNorvastID> templates;
    for (iterator_omap it(map, kIdTypeStackTemplate); !it.IsEnd(); it.Next()) {
        const CNorStackTemplate* other = GetStackTemplate(map, *it.GetId());
        if (other && StackOrderIs(other->GetOrder(), LOrderCategory::L_DEFEND_STACK) &&
            other->GetOrderTarget() == stack && other->GetSubRace() != subRace)
            templates.push_back(other->GetId());
    }
    for (const CNorvastID& id : templates) {
        const CNorStackTemplate* other = GetStackTemplate(map, id);
        if (!other || !CheckOrApplyScenarioVisitor<CVisitorChangeStackTemplateOrder>(
                          map, id, DefenderFallbackOrder(map, other->GetOwner()), CNorvastID()))
            return false;
    }
    return true;
}

} // namespace

bool CVisitorChangeStackMoveAllowance::CanApply() const {
    return GetStack(m_map, m_stack) != nullptr;
}

bool CVisitorChangeStackMoveAllowance::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    // Any amount beyond the movement range is the same as the range: kept small, it cannot overflow.
    const int32_t delta = static_cast<int32_t>(std::clamp<int64_t>(-int64_t{m_amount}, -1000, 1000));
    return stack && stack->ChangeMoveAllowance(m_map, *this, delta);
}

bool CVisitorChangeStackOwner::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack || m_owner.IsEmpty() || !GetPlayer(m_map, m_owner)) return false;
    // A sub-race must be one of the new owner's; the empty id leaves the stack without one.
    if (!m_subRace.IsEmpty()) {
        const auto* subRace = dynamic_cast<const CNorSubRace*>(m_map->FindObject(m_subRace));
        if (!subRace || subRace->GetPlayer() != m_owner) return false;
    }
    // The defenders are looked at when the stack has a sub-race now, the same condition that Apply
    // reads before it changes anything.
    return stack->GetSubRace().IsEmpty() || ResetDefendersOfStack(m_map.Get(), m_stack);
}

bool CVisitorChangeStackOwner::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    // Must be read before ChangeOwner, which gives the stack its new sub-race; asked afterwards,
    // the answer would be about the new one.
    const bool hadSubRace = !stack->GetSubRace().IsEmpty();
    if (!stack->ChangeOwner(m_map, *this, m_owner, m_subRace)) return false;
    // The reset has to follow the change, since it picks defenders whose sub-race differs from the
    // stack's current one. If A and its defender B are both of sub-race 1 and A moves to 2, B now
    // differs and gets its fallback order; before the move B would have been passed over.
    return !hadSubRace || ResetDefendersOfStack(m_map.Get(), m_stack);
}

// Two stages: first whether this stack may take such an order at all, which differs for standing
// and AI orders, then whether the target fits the order, which is the same for both.
bool CVisitorChangeStackOrder::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack || !m_order.IsResolved()) return false;
    const bool neutralOwner = IsNeutralPlayer(stack->GetOwner(), m_map);
    if (m_aiOrder) {
        // An AI order is accepted while the standing order is L_NORMAL, so it cannot be laid over
        // another standing order. An unresolved standing order refuses it too.
        if (neutralOwner || !StackOrderIs(stack->GetOrder(), LOrderCategory::L_NORMAL)) return false;
    } else {
        if (neutralOwner && m_order == LOrderCategory::L_NORMAL) return false;
        if ((m_order == LOrderCategory::L_DEFEND_STACK || m_order == LOrderCategory::L_SECURE_CITY) &&
            StackSubRaceIsNeutral(m_map, stack->GetSubRace()))
            return false;
    }
    const CNorvastID& subRace = stack->GetSubRace();
    if (m_order == LOrderCategory::L_ATTACK_STACK) {
        const CNorStack* target = OtherStackOf(m_map, m_stack, m_target);
        // The target must be of another sub-race, unless this stack's sub-race is neutral: neutral
        // stacks may be set on each other.
        return target && (target->GetSubRace() != subRace || StackSubRaceIsNeutral(m_map, subRace));
    }
    if (m_order == LOrderCategory::L_DEFEND_STACK) {
        const CNorStack* target = OtherStackOf(m_map, m_stack, m_target);
        return target && target->GetSubRace() == subRace;
    }
    // A kept target must name an object of its kind: a request may carry a stale or forged id.
    if (m_order == LOrderCategory::L_SECURE_CITY) return GetFortification(m_map, m_target) != nullptr;
    if (m_order == LOrderCategory::L_MOVE_TO_LOCATION || m_order == LOrderCategory::L_DEFEND_LOCATION)
        return GetLocation(m_map, m_target) != nullptr;
    if (m_order == LOrderCategory::L_ASSIST) {
        // Assisting without a named stack is allowed. A named one must be of the same sub-race and
        // have L_NORMAL as both its orders, so a stack that is itself assisting cannot be chosen:
        // if B assists C by its AI order, A is refused B as a target.
        if (m_target.IsEmpty()) return true;
        const CNorStack* target = OtherStackOf(m_map, m_stack, m_target);
        return target && target->GetSubRace() == subRace &&
               StackOrderIs(target->GetOrder(), LOrderCategory::L_NORMAL) &&
               StackOrderIs(target->GetAiOrder(), LOrderCategory::L_NORMAL);
    }
    // Unlike L_SECURE_CITY above, this order may go without a city; an id that is given must still
    // name a fortification.
    if (m_order == LOrderCategory::L_DEFEND_CITY)
        return m_target.IsEmpty() || GetFortification(m_map, m_target) != nullptr;
    // The orders left over take no target, and a stray id refuses the request.
    return m_target.IsEmpty();
}

bool CVisitorChangeStackOrder::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    return m_aiOrder ? stack->ChangeAiOrder(m_map, *this, m_order, m_target)
                     : stack->ChangeOrder(m_map, *this, m_order, m_target);
}

bool CVisitorInvisibleStack::CanApply() const {
    return GetStack(m_map, m_stack) != nullptr;
}

bool CVisitorInvisibleStack::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    stack->SetInvisible(m_invisible);
    return true;
}

// A free upgrade skips the count and the list of choices, but like a paid one it needs a leader,
// an owner who is not neutral and a modifier that fits the leader's unit type.
bool CVisitorLeaderUpgrade::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    if (!stack || stack->GetLeader().IsEmpty() || IsNeutralPlayer(stack->GetOwner(), m_map)) return false;
    const CNorUnit* leader = GetUnit(m_map, stack->GetLeader());
    if (!leader) return false;
    if (!m_free) {
        if (stack->GetUpgradeCount() <= 0) return false;
        KyVector<const LeaderUpgrade*> choices;
        // The modifier must be among the choices collected for this leader and owner, so a request
        // cannot name just any modifier of the global data.
        if (!CollectLeaderUpgradeChoices(m_map, choices, stack->GetLeader(), stack->GetOwner())) return false;
        if (std::none_of(choices.begin(), choices.end(), [this](const LeaderUpgrade* choice) {
                return choice && choice->modifier == m_modifier;
            }))
            return false;
    }
    if (m_modifier.IsEmpty()) return false;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    // The cast gives null when the id names another kind of record; missing global data or a
    // missing table also ends in a refusal.
    const auto* record = table ? dynamic_cast<const TUnitModifier*>(table->Find(m_modifier)) : nullptr;
    return record && record->CanApplyTo(leader->GetType());
}

bool CVisitorLeaderUpgrade::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    // The modifier goes on before the count is lowered, so a refused modifier costs the stack no
    // upgrade. A free upgrade leaves the count alone.
    if (!stack || !AddModifierToUnit(m_map, stack->GetLeader(), m_modifier)) return false;
    return m_free || stack->ChangeUpgradeCount(m_map, *this, false);
}

bool CVisitorLeaderUpgradeCount::CanApply() const {
    const CNorStack* stack = GetStack(m_map, m_stack);
    // Asking for the count the stack already has is refused, so a false answer does not have to
    // mean a bad stack.
    return stack && stack->GetUpgradeCount() != m_count && !stack->GetLeader().IsEmpty() &&
           !IsNeutralPlayer(stack->GetOwner(), m_map);
}

bool CVisitorLeaderUpgradeCount::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    // The count moves through ChangeUpgradeCount, up on true and down on false: from 2 to 5 takes
    // three raises, from 5 to 2 three lowerings. The loop relies on each accepted call bringing
    // the count nearer. A refusal ends it with the steps already made kept.
    while (stack->GetUpgradeCount() != m_count)
        if (!stack->ChangeUpgradeCount(m_map, *this, stack->GetUpgradeCount() < m_count)) return false;
    return true;
}

bool CVisitorChangeStackCreationLevel::CanApply() const {
    // Both limits are themselves valid levels.
    return m_level >= CNorStack::kMinCreationLevel && m_level <= CNorStack::kMaxCreationLevel &&
           GetStack(m_map, m_stack) != nullptr;
}

bool CVisitorChangeStackCreationLevel::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    return stack && stack->ChangeCreationLevel(*this, m_level);
}

bool CVisitorIncrementStackBattleNumber::CanApply() const {
    return GetStack(m_map, m_stack) != nullptr;
}

bool CVisitorIncrementStackBattleNumber::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    // Held at the largest count rather than wrapping.
    if (stack->GetBattleCount() < INT32_MAX) stack->SetBattleCount(stack->GetBattleCount() + 1);
    return true;
}

bool CVisitorSetStackBattleNumber::CanApply() const {
    return GetStack(m_map, m_stack) != nullptr;
}

bool CVisitorSetStackBattleNumber::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    stack->SetBattleCount(m_number);
    return true;
}

bool CVisitorSetStackSrcTemplate::CanApply() const {
    // The empty id is accepted and leaves the stack without a source template; any other must name
    // a template on the map.
    return GetStack(m_map, m_stack) && (m_template.IsEmpty() || GetStackTemplate(m_map, m_template));
}

bool CVisitorSetStackSrcTemplate::Apply() {
    CNorStack* stack = GetStackForChange(m_map, m_stack);
    if (!stack) return false;
    stack->SetSourceTemplate(m_template);
    return true;
}

bool VisitorChangeStackMoveAllowance(const CNorvastID& stack, int32_t amount, INorvastObjectMap* map,
                                     int mode) {
    return RunScenarioVisitor<CVisitorChangeStackMoveAllowance>(map, mode, stack, amount);
}

bool VisitorChangeStackOwner(const CNorvastID& stack, const CNorvastID& owner, const CNorvastID& subRace,
                             INorvastObjectMap* map, int mode) {
    // Stack, owner and sub-race are all ids of one type, so the compiler will not notice if two
    // are swapped; keep their order when editing.
    return RunScenarioVisitor<CVisitorChangeStackOwner>(map, mode, stack, owner, subRace);
}

bool VisitorChangeStackOrder(const CNorvastID& stack, const LOrderCategory& order, const CNorvastID& target,
                             bool aiOrder, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorChangeStackOrder>(map, mode, stack, order, target, aiOrder);
}

bool VisitorInvisibleStack(const CNorvastID& stack, bool invisible, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorInvisibleStack>(map, mode, stack, invisible);
}

bool VisitorLeaderUpgrade(const CNorvastID& stack, const CNorvastID& modifier, bool free,
                          INorvastObjectMap* map, int mode) {
    // With free set, the caller takes on the question of whether the upgrade was earned, as the
    // count and the choices are not consulted.
    return RunScenarioVisitor<CVisitorLeaderUpgrade>(map, mode, stack, modifier, free);
}

bool VisitorLeaderUpgradeCount(const CNorvastID& stack, int32_t count, INorvastObjectMap* map, int mode) {
    // The count is the total wanted, not a difference to add.
    return RunScenarioVisitor<CVisitorLeaderUpgradeCount>(map, mode, stack, count);
}

bool VisitorChangeStackCreationLevel(const CNorvastID& stack, int32_t level, INorvastObjectMap* map,
                                     int mode) {
    return RunScenarioVisitor<CVisitorChangeStackCreationLevel>(map, mode, stack, level);
}

bool VisitorIncrementStackBattleNumber(const CNorvastID& stack, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorIncrementStackBattleNumber>(map, mode, stack);
}

bool VisitorSetStackBattleNumber(const CNorvastID& stack, int32_t number, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorSetStackBattleNumber>(map, mode, stack, number);
}

bool VisitorSetStackSrcTemplate(const CNorvastID& stack, const CNorvastID& stackTemplate,
                                INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorSetStackSrcTemplate>(map, mode, stack, stackTemplate);
}
