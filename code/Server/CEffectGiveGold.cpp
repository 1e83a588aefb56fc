/*
 * Adds gold to a receiver, either from nowhere or as a gift through the diplomacy rule. A missing
 * receiver ends it before any message; the gift message goes only to the receiver, and only after
 * the transfer succeeded.
 */
#include "Server/CEffectGiveGold.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/INorMsgSender.h"

bool CEffectGiveGold::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_receiver)) return true;
    if (m_source.IsEmpty()) {
        AddGold(&map, m_receiver, m_amount);
        sender.SendRefresh();
        return true;
    }
    if (!ApplyGiveGold(&map, m_source, m_receiver, m_amount)) {
        sender.SendRefresh();
        return true;
    }
    CCmdGiveGoldMsg gift;
    gift.from = m_source;
    gift.to = m_receiver;
    gift.gold = m_amount;
    gift.AddParty(m_source);
    gift.AddParty(m_receiver);
    sender.SendTo(gift, m_receiver, true);
    return true;
}
