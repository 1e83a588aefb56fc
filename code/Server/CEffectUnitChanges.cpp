/*
 * Changes units and stacks by running visitors on the map in apply mode, then has the sender tell
 * the clients. The effects look their targets up by id when they run, not when they are made, so a
 * target that has gone by then is skipped. Every Apply here returns true, whether or not something
 * changed.
 */
#include "Server/CEffectUnitChanges.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUmModifier.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/TUnitModifier.h"
#include "KyBase/KyRandom.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/INorMsgSender.h"

#include <array>
#include <utility>
#include <vector>

bool CEffectChangeHP::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // The visitor takes the change in hit points, so the sign flips: an amount of 15 passes -15,
    // and -15 passes 15.
    if (GetUnit(&map, m_unit)) VisitorChangeUnitHP(m_unit, -m_amount, &map, kVisitorApply);
    if (m_refresh) sender.SendRefresh();
    return true;
}

bool CEffectChangeOrder::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // An order aimed at an object that is not on the map is dropped for all the stacks; an empty
    // target passes, as an order may come without one.
    if (!m_target.IsEmpty() && !map.FindObject(m_target)) return true;
    std::vector<CNorvastID> stacks;
    CollectStacksOf(stacks, map, m_subject, m_firstOnly);
    for (const CNorvastID& id : stacks) {
        const CNorStack* stack = GetStack(&map, id);
        if (!stack) continue;
        // Order and target are copied for each stack, so a substitution below does not carry over
        // to the next one.
        LOrderCategory order = m_order;
        CNorvastID target = m_target;
        if (order == LOrderCategory::L_NORMAL && IsNeutralPlayer(stack->GetOwner(), &map))
            order = LOrderCategory::L_STAND;
        const auto* subRace = dynamic_cast<const CNorSubRace*>(map.FindObject(stack->GetSubRace()));
        // Stacks of a neutral subrace stand instead of defending a stack or securing a city, and
        // the target is cleared because the new order no longer refers to it.
        if (subRace && subRace->GetCategory() == LSubRaceCategory::L_NEUTRAL &&
            (order == LOrderCategory::L_DEFEND_STACK || order == LOrderCategory::L_SECURE_CITY)) {
            order = LOrderCategory::L_STAND;
            target = CNorvastID();
        }
        VisitorChangeStackOrder(id, order, target, false, &map, kVisitorApply);
        CCmdChangeOrderMsg changed;
        changed.stack = id;
        changed.order = order;
        changed.orderTarget = target;
        sender.SendCommand(changed, true);
    }
    sender.SendRefresh();
    return true;
}

bool CEffectMisfit::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorUnitGroup* group = GetUnitGroupOf(&map, m_holder);
    if (!group) return true;
    std::array<int32_t, 6> places = {0, 1, 2, 3, 4, 5};
    // Each entry swaps with one below it, so no position keeps its own place.
    for (uint32_t i = 1; i < places.size(); ++i)
        std::swap(places[i], places[RandomUniform(i)]);
    // Held by value, so the swaps below cannot alter the list being walked.
    const KyVector<CNorvastID> units = group->GetUnits();
    for (size_t i = 0; i < units.size() && i < places.size(); ++i) {
        const CNorUnitGroup* current = GetUnitGroupOf(&map, m_holder);
        if (!current) break;
        // Earlier swaps may have moved this unit, so its position is read afresh. With A at 0, B
        // at 1 and places[0] = 1, the first swap puts A at 1 and B at 0; B then starts from 0.
        const int32_t from = current->GetUnitPosition(units[i]);
        VisitorSwapUnitPosition(from, m_holder, places[i], m_holder, &map, kVisitorApply);
    }
    sender.SendRefresh();
    return true;
}

bool CEffectModifier::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorUnit* unit = GetUnit(&map, m_unit);
    if (!unit || !map.FindObjectForChange(m_unit)) return true;
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetModifiers() : nullptr;
    const auto* modifier = table ? dynamic_cast<const TUnitModifier*>(table->Find(m_modifier)) : nullptr;
    if (modifier && modifier->CanApplyTo(unit->GetType()))
        VisitorAddSpellEffect(m_unit, m_spell, m_caster, m_modifier, m_lastTurn, &map, kVisitorApply);
    // A modifier that touches movement can leave the stack with more moves than its leader now
    // allows. With 30 moves left and a leader value of 20, the excess of 10 goes to the visitor.
    // The leader value is read after the modifier was added, so it already counts.
    if (modifier && modifier->GetPrototype() && modifier->GetPrototype()->HasElement(kUmMoveAllowance)) {
        const CNorvastID holder = FindUnitHolder(&map, m_unit);
        if (const CNorStack* stack = GetStack(&map, holder)) {
            const int32_t most = stack->GetLeaderValue(&map);
            if (stack->GetMove() > most)
                VisitorChangeStackMoveAllowance(holder, stack->GetMove() - most, &map, kVisitorApply);
        }
    }
    sender.SendRefresh();
    return true;
}
