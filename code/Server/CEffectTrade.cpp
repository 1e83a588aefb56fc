/*
 * Carries a trade between two players in two separate effects. The proposal leaves the map alone
 * and only sends the terms to the receiver; the answer moves the item or spell against the gold
 * and then reports to the proposer. Both do nothing but return true when one of the two players is
 * not on the map.
 */
#include "Server/CEffectTrade.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/ScenIdTypes.h"
#include "Server/INorMsgSender.h"

bool CEffectProposeTrade::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_proposer) || !GetPlayer(&map, m_receiver)) return true;
    CCmdProposeTradeMsg proposal;
    proposal.from = m_proposer;
    proposal.to = m_receiver;
    proposal.traded = m_offered;
    proposal.holder = m_second;
    proposal.price = m_gold;
    proposal.AddParty(m_proposer);
    proposal.AddParty(m_receiver);
    sender.SendTo(proposal, m_receiver, true);
    return true;
}

bool CEffectAcceptTrade::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_proposer) || !GetPlayer(&map, m_answering)) return true;
    bool moved = false;
    if (m_accepted) {
        // An offered id of another type leaves `moved` false, so the proposer is told of a refusal
        // even when the receiver said yes.
        if (m_offered.GetType() == kIdTypeItem)
            moved = ApplyTradeItemForGold(&map, m_proposer, m_answering, m_offered, m_holder, m_gold);
        else if (m_offered.GetType() == kIdTypeSpell)
            moved = ApplyTradeSpellForGold(&map, m_proposer, m_answering, m_offered, m_gold);
    }
    CCmdTradeAcceptMsg answer;
    answer.from = m_proposer;
    answer.to = m_answering;
    answer.traded = m_offered;
    answer.accepted = moved;
    answer.AddParty(m_proposer);
    answer.AddParty(m_answering);
    sender.SendTo(answer, m_proposer, true);
    return true;
}
