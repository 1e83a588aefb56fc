/*
 * Delivers event texts: a popup goes to one player and is logged first, while a new objective is
 * stored in the scenario and sent to everybody.
 */
#include "Server/CEffectPopup.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/InfoVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectPopup::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    // The entry takes the player's next sequence number and the current turn, or -1 without
    // scenario info. It keeps the event and effect number, not the text, and a missing log does
    // not hold back the popup.
    if (CNorQuestLog* log = GetQuestLogForChange(&map))
        log->AddEntry(m_player, log->GetNextSequenceNumber(m_player),
                      info ? info->GetCurrentTurn().Get() : -1, 0, m_event, m_number);
    CCmdPopupMsg popup;
    popup.text = m_content.text;
    popup.image = m_content.image;
    popup.image2 = m_content.image2;
    popup.music = m_content.music;
    popup.sound = m_content.sound;
    popup.leftSide = m_content.leftSide;
    sender.SendTo(popup, m_player, true);
    return true;
}

bool CEffectObjective::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    VisitorInfoObjective(m_text.c_str(), &map, kVisitorApply);
    CCmdChangeObjectiveMsg changed;
    changed.objective = m_text;
    sender.SendCommand(changed, true);
    return true;
}
