/*
 * Creates a stack on the map from a leader type and a list of unit types by place, optionally
 * dressed from a stack template. The leader is created first and moved to its place, the other
 * units join around it, and facing, owner, order, name and source template follow. Each step finds
 * the stack by the id reserved before creation. The messages come last, so that they describe the
 * finished stack, and the new id goes to the trigger list for later event checks.
 */
#include "Server/CEffectCreateStack.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/EffectSupport.h"
#include "Server/INorMsgSender.h"

#include <utility>

CEffectCreateStack::CEffectCreateStack(const CNorvastID& owner, const CNorvastID& subRace,
                                       const CNorvastID& leaderType, const UnitTypes& unitTypes,
                                       const CNorvastID& sourceTemplate, const CNorvastID& orderTarget,
                                       const LOrderCategory& order, const CKyPoint& position,
                                       std::string leaderName, int32_t facing, bool quiet)
    : m_owner(owner), m_subRace(subRace), m_leaderType(leaderType), m_unitTypes(unitTypes),
      m_sourceTemplate(sourceTemplate), m_orderTarget(orderTarget), m_order(order), m_position(position),
      m_leaderName(std::move(leaderName)), m_facing(facing), m_quiet(quiet) {}

// Gives the unit at `place` the modifiers the template holds for that same place, so the unit must
// already stand there. An empty place, in the template or the stack, is left alone.
void CEffectCreateStack::DressFromTemplate(INorvastObjectMap& map, const CNorvastID& stackId,
                                           int32_t place) const {
    const auto* stackTemplate = dynamic_cast<const CNorStackTemplate*>(map.FindObject(m_sourceTemplate));
    const CNorStack* stack = GetStack(&map, stackId);
    if (!stackTemplate || !stack || stackTemplate->GetUnitAtPosition(place).IsEmpty()) return;
    const CNorvastID unitId = stack->GetGroup().GetUnitIdByPosition(place);
    if (unitId.IsEmpty()) return;
    KyVector<CNorStackTemplate::Modifier> modifiers;
    stackTemplate->GetTemplateModifiers(modifiers, place);
    for (const auto& modifier : modifiers)
        AddModifierToUnit(&map, unitId, modifier.first);
    // Modifiers may raise the maximum, so the unit is filled up after they are added: with 100 hit
    // points and a new maximum of 130, the change is +30.
    if (const CNorUnit* unit = GetUnit(&map, unitId))
        VisitorChangeUnitHP(unitId, unit->GetHitPointMax() - unit->GetHitPoints(), &map, kVisitorApply);
}

bool CEffectCreateStack::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) {
    // A negative coordinate means no cell was found; the effect then ends as done, with nothing
    // created.
    const CKyPoint cell = FindCellForNewStack(&map, m_leaderType, m_position);
    if (cell.x < 0 || cell.y < 0) return true;
    const int32_t turn = EffectCurrentTurn(map);
    // The id is read before the creation, which does not hand it back, so no other stack may be
    // created between the two calls.
    const CNorvastID stackId = map.GetNextId(kIdTypeStack);
    // A refused creation ends the effect: nothing would be there to equip, order or announce.
    if (!VisitorCreateStack(m_leaderType, cell, turn, &map, kVisitorApply)) return true;
    triggers.push_back(stackId);

    // Finds the leader's place in the list and swaps it there from wherever creation put it. A
    // leader type listed at index 2 ends at place 2.
    int32_t leaderPlace = 0;
    while (leaderPlace < kPositions && m_unitTypes[leaderPlace] != m_leaderType)
        ++leaderPlace;
    if (const CNorStack* stack = GetStack(&map, stackId)) {
        const int32_t current = stack->GetGroup().GetUnitPosition(stack->GetLeader());
        VisitorSwapUnitPosition(current, stackId, leaderPlace, stackId, &map, kVisitorApply);
    }
    const bool dressed = !m_sourceTemplate.IsEmpty();
    // Must follow the swap, because the template's modifiers are chosen by place.
    if (dressed) DressFromTemplate(map, stackId, leaderPlace);
    for (int32_t place = 0; place < kPositions; ++place) {
        const CNorvastID& type = m_unitTypes[place];
        // The leader is already in the group, so its type is not added again; a place that is
        // already occupied is passed over too.
        if (type.IsEmpty() || type == m_leaderType) continue;
        const CNorStack* stack = GetStack(&map, stackId);
        if (!stack || !stack->GetGroup().GetUnitIdByPosition(place).IsEmpty()) continue;
        VisitorAddUnitToGroup(type, stackId, place, turn, false, &map, kVisitorApply);
        if (dressed) DressFromTemplate(map, stackId, place);
    }
    if (m_facing != -1) {
        if (CNorStack* stack = GetStackForChange(&map, stackId)) stack->SetFacing(m_facing);
    }
    VisitorChangeStackOwner(stackId, m_owner, m_subRace, &map, kVisitorApply);

    // The wanted order is first only checked. If it is refused, an attack on a stack becomes
    // L_BEZERK, even for a neutral owner; any other order becomes L_ROAM for a neutral owner and
    // L_NORMAL for the rest, with no target.
    if (VisitorChangeStackOrder(stackId, m_order, m_orderTarget, false, &map, kVisitorCheck)) {
        VisitorChangeStackOrder(stackId, m_order, m_orderTarget, false, &map, kVisitorApply);
    } else {
        LOrderCategory fallback = LOrderCategory::L_NORMAL;
        if (m_order == LOrderCategory::L_ATTACK_STACK)
            fallback = LOrderCategory::L_BEZERK;
        else if (IsNeutralPlayer(m_owner, &map))
            fallback = LOrderCategory::L_ROAM;
        VisitorChangeStackOrder(stackId, fallback, CNorvastID(), false, &map, kVisitorApply);
    }
    if (!m_leaderName.empty()) {
        if (const CNorStack* stack = GetStack(&map, stackId))
            VisitorChangeUnitName(stack->GetLeader(), m_leaderName.c_str(), &map, kVisitorApply);
    }
    if (dressed) VisitorSetStackSrcTemplate(stackId, m_sourceTemplate, &map, kVisitorApply);
    if (!m_quiet) sender.SendRefresh();

    const CNorStack* stack = GetStack(&map, stackId);
    CCmdCreateStackMsg created;
    // A quiet creation skips the refresh above and leaves this flag false; otherwise the refresh
    // is sent and the flag is true.
    created.noAnimation = !m_quiet;
    if (stack) {
        const CNorUnit* leader = GetUnit(&map, stack->GetLeader());
        const CGlobalData* globals = GlobalDataGet();
        const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
        // The message carries the leader's base type as given by the unit generator, not the type
        // id stored in the unit.
        if (leader && generator) created.leaderType = generator->GetBaseUnitType(leader->GetTypeId());
        created.facing = stack->GetFacing();
        created.cell = stack->GetPosition();
    }
    if (const CNorPlayer* owner = GetPlayer(&map, m_owner)) created.ownerRace = owner->GetRaceCategory();
    created.stack = stackId;
    created.owner = m_owner;
    sender.SendCommand(created, true);
    CCmdStackActionMsg action;
    action.stack = stackId;
    action.action = CCmdStackActionMsg::kActionGained;
    sender.SendTo(action, m_owner, true);

    // Only stacks made from a template are entered in the turn summary.
    if (sender.IsTurnSummaryOn() && dressed) AddCreatedStackEntry(&map, stackId);
    return true;
}
