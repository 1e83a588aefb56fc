/*
 * Lets a stack drop or pick up a bag and tells the players the outcome. A drop has the rules
 * prepare the cell, looks the bag up on the plan and opens it for the owner. A pick-up goes
 * through the rules, is announced with its cell, and lists the items to an owner who is not
 * neutral.
 */
#include "Server/CEffectBag.h"

#include "Protocol/CmdMapMsgs.h"
#include "Rules/ItemRules.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/INorMsgSender.h"

bool CEffectDropBag::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    if (!stack) return true;
    const CNorvastID owner = stack->GetOwner();
    const bool placed = PrepareDropBag(&map, m_stack, m_cell);
    const CNorvastPlan* plan = GetNorvastPlan(&map);
    const CNorvastID bag = placed && plan ? plan->GetObjectAt(m_cell, kIdTypeBag) : CNorvastID();
    sender.SendRefresh();
    if (bag.IsEmpty()) return true;
    CCmdOpenBagMsg open;
    open.bag = bag;
    open.stack = m_stack;
    sender.SendTo(open, owner, true);
    return true;
}

bool CEffectTakeBag::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* stack = GetStack(&map, m_stack);
    const CNorBag* bag = GetBag(&map, m_bag);
    if (!stack || !bag) return true;
    const CNorvastID owner = stack->GetOwner();
    const CKyPoint cell = bag->GetPosition();
    // Cell and items are copied out first, because the messages need them after the bag has been
    // taken.
    const KyVector<CNorvastID> items = bag->GetInventory().GetItems();
    if (!ApplyTakeBag(&map, m_stack, m_bag)) {
        sender.SendRefresh();
        return true;
    }
    CCmdPickupBagMsg pickup;
    pickup.stack = m_stack;
    pickup.cell = cell;
    sender.SendCommand(pickup, true);
    if (!IsNeutralPlayer(owner, &map)) {
        CCmdGiveItemMsg given;
        // Counts down on an unsigned index: three items give 2, 1, 0, and an empty list gives no
        // pass.
        for (size_t i = items.size(); i-- > 0;)
            given.items.insert(items[i]);
        sender.SendTo(given, owner, true);
    }
    return true;
}
