/*
 * Turns a spy change into one visitor call on the map plus word to the clients: an addition only
 * asks for a refresh, a removal sends a command naming both players.
 */
#include "Server/CEffectSpy.h"

#include "Protocol/CmdPlayerMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectSpy::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    // With either player absent the effect does nothing, yet still returns true.
    if (!GetPlayer(&map, m_spying) || !GetPlayer(&map, m_spied)) return true;
    if (m_add) {
        VisitorPlayerAddSpy(m_spying, m_spied, &map, kVisitorApply);
        sender.SendRefresh();
        return true;
    }
    VisitorPlayerDelSpy(m_spying, m_spied, &map, kVisitorApply);
    CCmdDiscoverSpyMsg discovered;
    discovered.spyOwner = m_spying;
    discovered.spiedOn = m_spied;
    sender.SendCommand(discovered, true);
    return true;
}
