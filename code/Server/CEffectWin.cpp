/*
 * Passes the winner to the sender and returns its answer, leaving the map untouched.
 */
#include "Server/CEffectWin.h"

#include "Server/INorMsgSender.h"

bool CEffectWin::Apply(INorvastObjectMap&, INorMsgSender& sender, EffectTriggerList&) {
    return sender.ScenarioWon(m_winner);
}
