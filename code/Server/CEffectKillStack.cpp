/*
 * Removes the stacks that a subject id stands for. Apply collects them, clears the assist orders
 * aimed at them, and passes each to KillOne, which prepares its messages while the stack can still
 * be read, hands over the items, kills the stack, records the loss and then sends. The verified
 * variant looks at hit points first and runs the same Apply only when it finds a stack with all
 * units down.
 */
#include "Server/CEffectKillStack.h"

#include "GlobalData/IUsUnit.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CTurnSummary.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "Server/EffectSupport.h"
#include "Server/INorMsgSender.h"

#include <algorithm>
#include <vector>

CEffectKillStack::CEffectKillStack(const CNorvastID& killer, const CNorvastID& killerOwner,
                                   const CNorvastID& subject, bool quiet, bool firstOnly)
    : m_killer(killer), m_killerOwner(killerOwner), m_subject(subject), m_quiet(quiet),
      m_firstOnly(firstOnly) {}

void CEffectKillStack::KillOne(INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& stackId,
                               bool killerNotNeutral) const {
    const CNorStack* stack = GetStack(&map, stackId);
    if (!stack) return;
    const IUsUnit* leaderType = StackLeaderType(map, *stack);
    const bool illusion = leaderType && CastToIUsIllusion(leaderType);
    const bool summon = leaderType && CastToIUsSummon(leaderType);
    const bool byPlayer = !m_killer.IsEmpty() && killerNotNeutral;

    CCmdStackDestroyedMsg destroyed;
    destroyed.stack = stackId;
    destroyed.cell = stack->GetPosition();
    // A stack inside a fortification is reported at the entrance cell instead of its own position.
    if (stack->IsInside()) GetFortificationEntrance(stack->GetInside(), &map, destroyed.cell);
    destroyed.victorNotNeutral = byPlayer;
    destroyed.destroyed = !m_quiet;

    CCmdGiveItemMsg items;
    bool itemMessage = false;
    // Items move only to a killer that is still on the map. The list for the message is gathered
    // before the move takes them out of this inventory, and only when the killer's owner is not
    // neutral.
    if (!m_killer.IsEmpty() && map.FindObject(m_killer)) {
        if (killerNotNeutral) {
            const auto& held = stack->GetInventory().GetItems();
            for (auto item = held.rbegin(); item != held.rend(); ++item)
                items.items.insert(*item);
            itemMessage = !items.items.empty();
        }
        MoveAllItems(&map, stackId, m_killer);
    }
    // Looked up again after the item move instead of relying on the earlier pointer. The template
    // id is copied out now because the destroyed record is written after the kill.
    stack = GetStack(&map, stackId);
    const CNorvastID sourceTemplate = stack ? stack->GetSourceTemplate() : CNorvastID();
    // The summary entry is made before the kill, from the stack id; a stack led by a summon gets
    // none.
    if (sender.IsTurnSummaryOn() && !summon) AddKilledStackEntry(&map, stackId);
    VisitorKillStack(stackId, m_killer, m_killerOwner, EffectCurrentTurn(map), 1, m_quiet ? 0 : 1, &map,
                     kVisitorApply);
    VisitorCreateStackDestroyed(stackId, m_killerOwner, sourceTemplate, &map, kVisitorApply);

    // A player's kill of an illusion is announced with its own message in place of the ordinary
    // one.
    if (illusion && byPlayer) {
        CCmdStackIllusionMsg gone;
        gone.stack = stackId;
        gone.victor = m_killer;
        sender.SendCommand(gone, true);
    } else {
        sender.SendCommand(destroyed, true);
    }
    if (!m_quiet && itemMessage) sender.SendTo(items, m_killerOwner, true);
}

bool CEffectKillStack::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) {
    std::vector<CNorvastID> stacks;
    CollectStacksOf(stacks, map, m_subject, m_firstOnly);

    // Assisting stacks are gathered first and changed in a second loop, so no order is altered
    // while the iterator walks the map.
    std::vector<CNorvastID> assisting;
    for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        if (!stack) continue;
        const EffectiveOrder order = GetEffectiveOrder(*stack);
        if (order.order == LOrderCategory::L_ASSIST &&
            std::find(stacks.begin(), stacks.end(), order.target) != stacks.end())
            assisting.push_back(*walk.GetId());
    }
    // The order kind stays L_ASSIST; its target becomes the empty id.
    for (const CNorvastID& stack : assisting)
        VisitorChangeStackOrder(stack, LOrderCategory::L_ASSIST, CNorvastID(), true, &map, kVisitorApply);

    const bool killerNotNeutral = !IsNeutralPlayer(m_killerOwner, &map);
    for (const CNorvastID& stack : stacks)
        KillOne(map, sender, stack, killerNotNeutral);
    triggers.push_back(CNorvastID());
    return true;
}

bool CEffectKillStackVerified::Apply(INorvastObjectMap& map, INorMsgSender& sender,
                                     EffectTriggerList& triggers) {
    std::vector<CNorvastID> stacks;
    CollectStacksOf(stacks, map, m_subject, m_firstOnly);
    for (const CNorvastID& id : stacks) {
        const CNorStack* stack = GetStack(&map, id);
        if (!stack) continue;
        const auto& units = stack->GetGroup().GetUnits();
        // A unit id without an object counts as down, and so does a stack with no units, since
        // all_of is true for an empty range. Hit points of 10, 0 and 0 make this false.
        const bool allDown = std::all_of(units.begin(), units.end(), [&](const CNorvastID& unitId) {
            const CNorUnit* unit = GetUnit(&map, unitId);
            return !unit || unit->GetHitPoints() < 1;
        });
        if (allDown) CEffectKillStack::Apply(map, sender, triggers);
    }
    return true;
}
