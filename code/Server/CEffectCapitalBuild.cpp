/*
 * Leaves the building decision to ApplyCapitalBuild and sends a refresh whatever it decides; a
 * missing player changes nothing.
 */
#include "Server/CEffectCapitalBuild.h"

#include "Rules/CityRules.h"
#include "ScenLib/CNorPlayer.h"
#include "Server/INorMsgSender.h"

bool CEffectCapitalBuild::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    if (!GetPlayer(&map, m_player)) return true;
    ApplyCapitalBuild(&map, m_player, m_building, m_free);
    sender.SendRefresh();
    return true;
}
