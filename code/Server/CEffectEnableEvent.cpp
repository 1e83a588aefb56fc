/*
 * Looks the event up before the visitor is run, so a stale id skips the switch but not the
 * refresh.
 */
#include "Server/CEffectEnableEvent.h"

#include "ScenLib/CNorEvent.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/EventVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectEnableEvent::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (::GetEvent(&map, m_event)) VisitorEnableEvent(m_event, m_enable, &map, kVisitorApply);
    sender.SendRefresh();
    return true;
}
