/*
 * Checks and applies two changes to the scenario's records: the standing order of a stack
 * template, and a new entry in the list of destroyed stacks. The wrappers pass the request and its
 * mode to RunScenarioVisitor. The rules sit in CanApply, which reads the map; Apply fetches the
 * object again for change and tests little more than that it is there. Apply therefore counts on
 * CanApply having answered true for the same map state.
 */
#include "ScenLib/StackTemplateVisitors.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/Common/INorvastObjectMap.h"

namespace {

// A null map, an empty id or an id of another kind of object counts as not neutral, so a template
// without a sub-race escapes the neutral limits below.
bool IsNeutralSubRaceOf(const INorvastObjectMap* map, const CNorvastID& subRace) {
    if (!map || subRace.IsEmpty()) return false;
    const auto* object = dynamic_cast<const CNorSubRace*>(map->FindObject(subRace));
    return object && object->GetCategory() == LSubRaceCategory::L_NEUTRAL;
}

} // namespace

bool CVisitorChangeStackTemplateOrder::CanApply() const {
    const CNorStackTemplate* stackTemplate = GetStackTemplate(m_map, m_template);
    // An order without a value could never be saved.
    if (!stackTemplate || !m_order.IsResolved()) return false;
    const CNorvastID& subRace = stackTemplate->GetSubRace();
    const bool neutralSubRace = IsNeutralSubRaceOf(m_map, subRace);
    // Owner and sub-race are judged apart: a neutral owner bars L_NORMAL, while a neutral sub-race
    // bars defending a stack and securing a city.
    if (m_order == LOrderCategory::L_NORMAL && IsNeutralPlayer(stackTemplate->GetOwner(), m_map))
        return false;
    if (neutralSubRace &&
        (m_order == LOrderCategory::L_DEFEND_STACK || m_order == LOrderCategory::L_SECURE_CITY))
        return false;

    if (m_order == LOrderCategory::L_ATTACK_STACK) {
        const CNorStack* stack = GetStack(m_map, m_target);
        // Stacks of one sub-race may not be set on each other, except within the neutral sub-race,
        // where a neutral template may target a neutral stack.
        return stack && (stack->GetSubRace() != subRace || neutralSubRace);
    }
    if (m_order == LOrderCategory::L_DEFEND_STACK) {
        const CNorStack* stack = GetStack(m_map, m_target);
        return stack && stack->GetSubRace() == subRace;
    }
    // A target id is never kept unless it names an object of its kind.
    if (m_order == LOrderCategory::L_SECURE_CITY) return GetFortification(m_map, m_target) != nullptr;
    if (m_order == LOrderCategory::L_MOVE_TO_LOCATION || m_order == LOrderCategory::L_DEFEND_LOCATION)
        return GetLocation(m_map, m_target) != nullptr;
    // The remaining orders take no target, so L_NORMAL sent with a leftover stack id is refused
    // rather than stored.
    return m_target.IsEmpty();
}

bool CVisitorChangeStackTemplateOrder::Apply() {
    CNorStackTemplate* stackTemplate = GetStackTemplateForChange(m_map, m_template);
    return stackTemplate && stackTemplate->ChangeOrder(*this, m_order, m_target);
}

bool VisitorChangeStackTemplateOrder(const CNorvastID& stackTemplate, const LOrderCategory& order,
                                     const CNorvastID& target, INorvastObjectMap* map, int mode) {
    // The map comes first here though the constructor takes it last; the arguments after the mode
    // keep the constructor's order.
    return RunScenarioVisitor<CVisitorChangeStackTemplateOrder>(map, mode, stackTemplate, order, target);
}

bool CVisitorCreateStackDestroyed::CanApply() const {
    // The killer and the template are kept: each must be empty or name an object of its kind.
    return m_stack.GetType() == kIdTypeStack && GetStackDestroyed(m_map) &&
           (m_killer.IsEmpty() || GetPlayer(m_map, m_killer)) &&
           (m_sourceTemplate.IsEmpty() || GetStackTemplate(m_map, m_sourceTemplate));
}

bool CVisitorCreateStackDestroyed::Apply() {
    CNorStackDestroyed* destroyed = GetStackDestroyedForChange(m_map);
    if (!destroyed) return false;
    destroyed->AddDestroyedStack(*this, m_map, m_stack, m_killer, m_sourceTemplate);
    return true;
}

bool VisitorCreateStackDestroyed(const CNorvastID& stack, const CNorvastID& killer,
                                 const CNorvastID& sourceTemplate, INorvastObjectMap* map, int mode) {
    // All three ids share one type, so a swapped pair would still compile.
    return RunScenarioVisitor<CVisitorCreateStackDestroyed>(map, mode, stack, killer, sourceTemplate);
}
