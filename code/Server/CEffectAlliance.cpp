/*
 * Carries alliance proposals and changes between two players: the rules alter the relation on the
 * map, and a message naming both parties tells the other player. A proposal only sends its message
 * and leaves the map alone. Both effects answer true even when one of the players does not exist,
 * in which case nothing is changed or sent.
 */
#include "Server/CEffectAlliance.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "Rules/DiplomacyRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioInfo.h"
#include "Server/INorMsgSender.h"

#include <cstdint>

namespace {

void AllianceAnswer(INorMsgSender& sender, const CNorvastID& proposer, const CNorvastID& answering,
                    bool accepted, bool byEvent) {
    CCmdAcceptAllianceMsg answer;
    answer.from = proposer;
    answer.to = answering;
    answer.accepted = accepted;
    answer.byEvent = byEvent;
    answer.AddParty(proposer);
    answer.AddParty(answering);
    sender.SendTo(answer, proposer, true);
}

} // namespace

bool CEffectProposeAlliance::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_proposer) || !GetPlayer(&map, m_receiver)) return true;
    CCmdProposeAllianceMsg proposal;
    proposal.from = m_proposer;
    proposal.to = m_receiver;
    proposal.AddParty(m_proposer);
    proposal.AddParty(m_receiver);
    sender.SendTo(proposal, m_receiver, true);
    return true;
}

bool CEffectChangeAlliance::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_a) || !GetPlayer(&map, m_b)) return true;
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const int32_t turn = info ? info->GetCurrentTurn().Get() : 0;
    if (m_make) {
        const bool made = ApplyAcceptAlliance(&map, m_a, m_b, turn);
        // A is the one answering, so B stands as the proposer and receives the message, which also
        // tells whether the rules agreed.
        AllianceAnswer(sender, m_b, m_a, made, m_quiet);
    } else if (AreAllied(&map, m_a, m_b)) {
        ApplyBreakAlliance(&map, m_a, m_b, turn);
        CCmdBreakAllianceMsg broken;
        broken.from = m_a;
        broken.to = m_b;
        broken.AddParty(m_a);
        broken.AddParty(m_b);
        sender.SendTo(broken, m_b, true);
    } else if (!m_quiet) {
        // A quiet refusal does not get here: it leaves the relation untouched and sends nothing.
        RefuseAllianceRelation(&map, m_a, m_b);
        AllianceAnswer(sender, m_b, m_a, false, false);
    }
    return true;
}
