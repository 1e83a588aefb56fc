/*
 * Creates an item for a stack or fortification, or destroys one, through the scenario visitors,
 * and refreshes the clients. A missing owner ends either effect silently.
 */
#include "Server/CEffectItem.h"

#include "Protocol/CmdMapMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "Server/INorMsgSender.h"

bool CEffectGiveItem::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetStack(&map, m_owner) && !GetFortification(&map, m_owner)) return true;
    // Read before the visitor runs, because the message below names the new item by this id and
    // the visitor only answers whether it was made.
    const CNorvastID item = map.GetNextId(kIdTypeItem);
    const bool made = VisitorCreateItem(m_owner, m_itemType, &map, kVisitorApply);
    sender.SendRefresh();
    if (!made) return true;
    CCmdGiveItemMsg given;
    given.items.insert(item);
    sender.SendTo(given, GetOwnerIdOf(&map, m_owner), true);
    return true;
}

bool CEffectDestroyItem::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!map.FindObject(m_owner)) return true;
    VisitorDestroyItem(m_owner, m_item, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}
