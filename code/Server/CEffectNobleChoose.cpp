/*
 * Sends the owner of a thief's stack the actions it may pick against a target and changes nothing
 * on the map; a missing stack or target sends nothing and still answers true.
 */
#include "Server/CEffectNobleChoose.h"

#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "Server/INorMsgSender.h"

bool CEffectNobleChoose::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorStack* thief = GetStack(&map, m_thief);
    if (!thief || !map.FindObject(m_target)) return true;
    CCmdNobleActionMsg choose;
    choose.stack = m_thief;
    choose.owner = thief->GetOwner();
    choose.target = m_target;
    for (const LNobleActionCat& action : m_actions)
        choose.actions.push_back(action);
    sender.SendTo(choose, thief->GetOwner(), true);
    return true;
}
