/*
 * Ends a town's riot, tells the clients the town and its entrance cell, and hands the removal's
 * result to the chain.
 */
#include "Server/CEffectRmvRiot.h"

#include "Protocol/CmdMapMsgs.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/VillageVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectRmvRiot::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // A missing object or one that is not a village is skipped with true, so the chain goes on.
    if (!dynamic_cast<const CNorVillage*>(map.FindObject(m_town))) return true;
    const bool removed = VisitorRemoveCityRiot(m_town, &map, kVisitorApply);
    CCmdRmvRiotMsg message;
    message.village = m_town;
    GetFortificationEntrance(m_town, &map, message.cell);
    sender.SendCommand(message, true);
    return removed;
}
