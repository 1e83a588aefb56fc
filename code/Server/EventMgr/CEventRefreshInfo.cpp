/*
 * Sends one default-built update command and reports success, leaving the map and the triggers
 * alone.
 */
#include "Server/EventMgr/CEventRefreshInfo.h"

#include "Protocol/CCmdFieldlessMsgs.h"
#include "Server/INorMsgSender.h"

bool CEventRefreshInfo::Apply(INorvastObjectMap&, INorMsgSender& sender, EffectTriggerList&) {
    CCmdUpdateObjMsg update;
    sender.SendCommand(update, true);
    return true;
}
