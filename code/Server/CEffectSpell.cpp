#include "Server/CEffectSpell.h"

#include "Protocol/CmdMapMsgs.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/PlayerVisitors.h"
#include "Server/INorMsgSender.h"

bool CEffectGiveSpell::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const CNorPlayer* player = ::GetPlayer(&map, m_player);
    if (!player) return true;
    VisitorPlayerAddKnownSpell(m_player, m_spell, player->GetResearchTurn().Get(), &map, kVisitorApply);
    CCmdGiveSpellMsg given;
    given.spells.insert(m_spell);
    given.fromCapital = false;
    sender.SendTo(given, m_player, true);
    return true;
}
