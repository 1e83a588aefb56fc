/*
 * Grows a town through the city rule in the name of its current owner, then announces it; an id
 * that is not a village sends nothing.
 */
#include "Server/CEffectGrowCity.h"

#include "Protocol/CmdMapMsgs.h"
#include "Rules/CityRules.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "Server/INorMsgSender.h"

bool CEffectGrowCity::Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList&) {
    const auto* town = dynamic_cast<const CNorVillage*>(map.FindObject(m_town));
    if (!town) return true;
    ApplyGrowCity(&map, town->GetOwner(), m_town);
    CCmdCityGrowMsg grow;
    grow.city = m_town;
    sender.SendCommand(grow, true);
    return true;
}
